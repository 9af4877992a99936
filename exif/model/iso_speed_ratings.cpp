/*
 * Exposes the ISO speed ratings tag in the owner's details section as an indexed list of 16-bit
 * numbers and mirrors it into an XMP sequence property. Reads go through ValidTag, so a tag of any
 * type other than SHORT or SSHORT reads as empty. Assign, SetAsString and SetItem update both the
 * tag and the XMP packet; SetCount changes only the tag.
 */
#include "exif/model/iso_speed_ratings.h"

#include <string>
#include <vector>

#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/tiff/tag_ids.h"

namespace lumivo {

namespace {

constexpr const char* XMPName = "ISOSpeedRatings";

// The tag when it is usable: SHORT or SSHORT.
TExifTag* ValidTag(TCustomExifData& owner) {
    TExifTag* tag = owner.GetSection(esDetails).Find(ttISOSpeedRatings);
    if (tag == nullptr || (tag->DataType() != tdShort && tag->DataType() != tdSShort)) return nullptr;
    return tag;
}

}  // namespace

void TISOSpeedRatings::MirrorStoredList() {
    // One item per number as stored, so that the packet holds what the tag holds.
    std::vector<std::string> items;
    for (int i = 0; i < Count(); ++i) items.push_back(std::to_string(Item(i)));
    FOwner.XMPPacket().UpdateSeqProperty(xsExif, XMPName, items);
}

void TISOSpeedRatings::Clear() {
    FOwner.GetSection(esDetails).Remove(ttISOSpeedRatings);
    FOwner.XMPPacket().RemoveProperty(xsExif, XMPName);
}

void TISOSpeedRatings::Assign(const TISOSpeedRatings* source) {
    // Assigning an object to itself changes nothing.
    if (source == this) return;
    TExifTag* from = source != nullptr ? ValidTag(source->FOwner) : nullptr;
    if (from == nullptr || from->ElementCount() == 0) {
        Clear();
        return;
    }
    // Read word by word, so an SSHORT source is written back as SHORT with the same 16-bit values.
    std::vector<uint16_t> values(static_cast<size_t>(from->ElementCount()));
    for (size_t i = 0; i < values.size(); ++i) values[i] = from->ReadWord(static_cast<int>(i), 0);
    auto count = static_cast<int32_t>(values.size());
    FOwner.GetSection(esDetails)
        .FindOrAdd(ttISOSpeedRatings, tdShort, count)
        ->UpdateData(tdShort, count, values.data());
    MirrorStoredList();
}

std::string TISOSpeedRatings::AsString() const {
    TExifTag* tag = ValidTag(FOwner);
    return tag != nullptr ? tag->AsString() : std::string();
}

void TISOSpeedRatings::SetAsString(std::string_view value) {
    if (value.empty()) {
        Clear();
        return;
    }
    // Created with no elements when absent; the tag's own SetAsString then sets its count and
    // values from the text.
    TExifTag* tag = FOwner.GetSection(esDetails).FindOrAdd(ttISOSpeedRatings, tdShort, 0);
    tag->SetAsString(value);
    MirrorStoredList();
}

int TISOSpeedRatings::Count() const {
    TExifTag* tag = ValidTag(FOwner);
    return tag != nullptr ? tag->ElementCount() : 0;
}

void TISOSpeedRatings::SetCount(int value) {
    if (value <= 0) {
        Clear();
        return;
    }
    // An existing tag keeps its data type, even when that is not SHORT; a new tag is SHORT with
    // value elements. The XMP packet is left as it is.
    TExifTag* tag = FOwner.GetSection(esDetails).Find(ttISOSpeedRatings);
    if (tag != nullptr) {
        tag->SetElementCount(value);
    } else {
        FOwner.GetSection(esDetails).FindOrAdd(ttISOSpeedRatings, tdShort, value);
    }
}

uint16_t TISOSpeedRatings::Item(int index) const {
    TExifTag* tag = ValidTag(FOwner);
    return tag != nullptr ? tag->ReadWord(index, 0) : 0;
}

void TISOSpeedRatings::SetItem(int index, uint16_t value) {
    // Count comes from ValidTag, so a tag of an unusable type rejects every index.
    if (index < 0 || index >= Count()) throw EListError::IndexOutOfBounds(index);
    FOwner.GetSection(esDetails).SetWordValue(ttISOSpeedRatings, index, value);
    TXMPPacket& packet = FOwner.XMPPacket();
    TXMPWritePolicy policy = packet.UpdatePolicy();
    // The packet's policy decides what happens. xwRemove drops the property, xwAlwaysUpdate
    // creates the schema and property when missing, and any other policy only updates ones that
    // already exist.
    if (policy == xwRemove) {
        packet.RemoveProperty(xsExif, XMPName);
        return;
    }
    TXMPSchema* schema =
        policy == xwAlwaysUpdate ? packet.FindOrAddSchema(xsExif) : packet.FindSchema(xsExif);
    if (schema == nullptr) return;
    TXMPProperty* property =
        policy == xwAlwaysUpdate ? schema->FindOrAddProperty(XMPName) : schema->FindProperty(XMPName);
    if (property == nullptr) return;
    property->SetKind(xpSeqArray);
    // Grows the sequence so the index exists, e.g. index 2 in a one-item sequence makes three
    // items; it never shrinks.
    if (property->SubPropertyCount() < index + 1) property->SetSubPropertyCount(index + 1);
    property->GetSubProperty(index)->WriteValue(static_cast<int32_t>(value));
}

}  // namespace lumivo
