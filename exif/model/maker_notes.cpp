/*
 * Describes each recognised maker-note format by a class record: a name, a header check, a factory
 * and a byte-order/offset adjustment. It also keeps a registry of these records, which starts with
 * ten formats and to which callers can add or remove others. A header check decides whether a
 * note's bytes or the container's Make text fit a format, and reports how many header bytes
 * precede the directory. MakerNoteLayoutOf turns the check and adjustment into a layout of base,
 * directory and value-offset shift. TExifMakerNote::Parse uses that layout to load the note's
 * directory into its section, retrying in the other byte order when the first load looks wrong.
 */
#include "exif/model/maker_notes.h"

#include <algorithm>
#include <cstring>

#include "exif/base/exif_exceptions.h"
#include "exif/model/custom_exif_data.h"
#include "exif/model/exif_section.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_parser.h"

namespace lumivo {

namespace {

// Reads a string from the general section of the data that holds the note's section; empty when
// the tag has no section or the section has no owner.
std::string ContainerText(TExifTag& tag, TTiffTagID id) {
    TExifSection* section = tag.Section();
    if (section == nullptr || section->Owner() == nullptr) return {};
    return section->Owner()->GetSection(esGeneral).GetStringValue(id);
}

// The data is longer than moreThan bytes (never fewer than the signature) and begins with the
// signature; the directory follows after size bytes.
bool HeaderIs(TExifTag& tag, std::string_view signature, size_t moreThan, int size, int& headerSize) {
    // Length is checked before memcmp, so the comparison never reads past the data. E.g.
    // NikonType3Header needs more than 18 bytes although its signature is 7, and reports an
    // 18-byte header.
    if (static_cast<size_t>(tag.DataSize()) <= std::max(moreThan, signature.size()) ||
        std::memcmp(tag.DataBytes(), signature.data(), signature.size()) != 0) {
        return false;
    }
    headerSize = size;
    return true;
}

// Header check of the unrecognised class, so that class never passes a header test.
bool Never(TExifTag&, int&) {
    return false;
}

// Accepts any note and puts its directory at the first byte.
bool Always(TExifTag&, int& headerSize) {
    headerSize = 0;
    return true;
}

template <const char* Make, bool Prefix = false>
bool MakeIs(TExifTag& tag, int& headerSize) {
    std::string make = ContainerText(tag, ttMake);
    headerSize = 0;
    // With Prefix the make need only begin with the text, e.g. any make starting with NIKON;
    // otherwise the whole make must equal it.
    return Prefix ? make.rfind(Make, 0) == 0 : make == Make;
}

constexpr char Canon[] = "Canon", Casio[] = "CASIO", KonicaMinolta[] = "KONICA MINOLTA", Nikon[] = "NIKON";

bool Casio2Header(TExifTag& tag, int& h) {
    return HeaderIs(tag, std::string_view("QVC\0\0\0", 6), 6, 6, h);
}
bool PanasonicHeader(TExifTag& tag, int& h) {
    return HeaderIs(tag, std::string_view("Panasonic\0\0\0", 12), 12, 12, h);
}
bool PentaxHeader(TExifTag& tag, int& h) {
    return HeaderIs(tag, std::string_view("AOC\0", 4), 4, 4, h);
}
bool NikonType1Header(TExifTag& tag, int& h) {
    return HeaderIs(tag, std::string_view("Nikon\0\1\0", 8), 8, 8, h);
}
bool NikonType3Header(TExifTag& tag, int& h) {
    return HeaderIs(tag, std::string_view("Nikon\0\2", 7), 18, 18, h);
}
bool SonyHeader(TExifTag& tag, int& h) {
    // The signature is 8 bytes, but the data must exceed 12 bytes and the directory starts after
    // 12.
    return HeaderIs(tag, "SONY DSC", 12, 12, h);
}

// A class whose object adds nothing to the base.
class TMakerNoteOf : public TExifMakerNote {
public:
    TMakerNoteOf(TExifSection& section, TExifMakerNoteClass cls) : TExifMakerNote(section), FClass(cls) {}
    TExifMakerNoteClass Class() const override { return FClass; }

private:
    TExifMakerNoteClass FClass;
};

void NoAdjustment(TExifTag&, TEndianness&, TExifDataOffsetsType&) {}
void LittleEndian(TExifTag&, TEndianness& e, TExifDataOffsetsType&) {
    e = SmallEndian;
}
void SonyOrder(TExifTag& tag, TEndianness& e, TExifDataOffsetsType&) {
    // Only the exact model text DSLR-A100 gives big-endian; every other Sony note is read
    // little-endian.
    e = ContainerText(tag, ttModel) == "DSLR-A100" ? BigEndian : SmallEndian;
}
// The note carries a TIFF header of its own after "Nikon" 00 02 and four more bytes.
void NikonType3Format(TExifTag& tag, TEndianness& e, TExifDataOffsetsType& offsetsType) {
    const uint8_t* d = tag.DataBytes();
    // Bytes 10 and 11 are the byte-order mark of the embedded TIFF header. Reading them relies on
    // the header check having already required more than 18 bytes.
    e = d[10] == 'M' && d[11] == 'M' ? BigEndian : SmallEndian;
    offsetsType = doFromIFDStart;
}

template <const TExifMakerNoteClassInfo* Info>
std::unique_ptr<TExifMakerNote> Make(TExifSection& section) {
    // The Info pointer becomes the object's class, and Parse loads the note at once, so a note
    // whose header fails throws from here.
    auto note = std::make_unique<TMakerNoteOf>(section, Info);
    note->Parse();
    return note;
}

// The unrecognised note leaves its section alone.
class TUnrecognized : public TExifMakerNote {
public:
    explicit TUnrecognized(TExifSection& section) : TExifMakerNote(section) {}
    TExifMakerNoteClass Class() const override { return &TUnrecognizedMakerNote; }
};

std::unique_ptr<TExifMakerNote> MakeUnrecognized(TExifSection& section) {
    // Built without Parse, so it never throws for a bad header.
    return std::make_unique<TUnrecognized>(section);
}

// Declared ahead of the records that name it; defined below them.
std::unique_ptr<TExifMakerNote> MakeNikonType3(TExifSection& section);

}  // namespace

const TExifMakerNoteClassInfo TUnrecognizedMakerNote = {"Unrecognized", Never, MakeUnrecognized,
                                                        NoAdjustment};
// Not in the registry; it matches any note and expects no header.
const TExifMakerNoteClassInfo THeaderlessMakerNote = {"Headerless", Always, Make<&THeaderlessMakerNote>,
                                                      NoAdjustment};
const TExifMakerNoteClassInfo TCanonMakerNote = {"Canon", MakeIs<Canon>, Make<&TCanonMakerNote>,
                                                 LittleEndian};
const TExifMakerNoteClassInfo TCasioMakerNote = {"Casio", MakeIs<Casio>, Make<&TCasioMakerNote>,
                                                 NoAdjustment};
const TExifMakerNoteClassInfo TKonicaMinoltaMakerNote = {"KonicaMinolta", MakeIs<KonicaMinolta>,
                                                         Make<&TKonicaMinoltaMakerNote>, NoAdjustment};
const TExifMakerNoteClassInfo TNikonType2MakerNote = {"NikonType2", MakeIs<Nikon, true>,
                                                      Make<&TNikonType2MakerNote>, NoAdjustment};
const TExifMakerNoteClassInfo TCasio2MakerNote = {"Casio2", Casio2Header, Make<&TCasio2MakerNote>,
                                                  NoAdjustment};
const TExifMakerNoteClassInfo TPanasonicMakerNote = {"Panasonic", PanasonicHeader, Make<&TPanasonicMakerNote>,
                                                     LittleEndian};
const TExifMakerNoteClassInfo TPentaxMakerNote = {"Pentax", PentaxHeader, Make<&TPentaxMakerNote>,
                                                  NoAdjustment};
const TExifMakerNoteClassInfo TNikonType1MakerNote = {"NikonType1", NikonType1Header,
                                                      Make<&TNikonType1MakerNote>, NoAdjustment};
const TExifMakerNoteClassInfo TNikonType3MakerNote = {"NikonType3", NikonType3Header, MakeNikonType3,
                                                      NikonType3Format};
const TExifMakerNoteClassInfo TSonyMakerNote = {"Sony", SonyHeader, Make<&TSonyMakerNote>, SonyOrder};

namespace {

std::unique_ptr<TExifMakerNote> MakeNikonType3(TExifSection& section) {
    auto note = std::make_unique<TNikonType3MakerNoteObject>(section);
    note->Parse();
    return note;
}

}  // namespace

std::string TNikonType3MakerNoteObject::Text(uint16_t id) const {
    // Empty when the note has no tag of that ID.
    TExifTag* tag = Tags().Find(id);
    return tag != nullptr ? tag->AsString() : std::string();
}

TTiffLongWordFraction TNikonType3MakerNoteObject::Fraction(uint16_t id) const {
    return Tags().GetFractionValue(id, 0);
}

bool TExifMakerNote::FormatIsOK(TExifMakerNoteClass makerNoteClass, TExifTag& sourceTag) {
    int headerSize = 0;
    // The note must be UNDEFINED with at least two elements before the class's own header check
    // runs.
    return sourceTag.DataType() == tdUndefined && sourceTag.ElementCount() >= 2 &&
           makerNoteClass->CheckHeader(sourceTag, headerSize);
}

bool MakerNoteLayoutOf(TExifMakerNoteClass makerNoteClass, TExifTag& note, TMakerNoteLayout& layout) {
    TExifSection* details = note.Section();
    TCustomExifData* owner = details != nullptr ? details->Owner() : nullptr;
    int headerSize = 0;
    if (owner == nullptr || !makerNoteClass->CheckHeader(note, headerSize)) return false;
    // Defaults before AdjustFormat: offsets counted from the start of the Exif data, in the
    // owner's byte order. The class may change either.
    layout.OffsetsType = doFromExifStart;
    layout.Endianness = owner->Endianness();
    makerNoteClass->AdjustFormat(note, layout.Endianness, layout.OffsetsType);
    int64_t original = note.OriginalDataOffset64();
    int64_t schema = details->GetLongIntValue(ttOffsetSchema, 0, 0);
    switch (layout.OffsetsType) {
        case doFromExifStart:
            // Base -original maps TIFF-relative offsets into the note's bytes. With the note at
            // TIFF offset 1000 and an 8-byte header, Base is -1000 and the directory at 1008 lands
            // on note byte 8.
            layout.Base = -original, layout.Directory = headerSize + original, layout.Internal = schema;
            return true;
        case doFromMakerNoteStart:
            // Offsets count from the note's first byte, so the directory sits right after the
            // header.
            layout.Base = 0, layout.Directory = headerSize, layout.Internal = schema;
            return true;
        case doFromIFDStart:
            // The base moves past the header to the directory, and the -8 shift makes value
            // offsets count from 8 bytes earlier. With an 18-byte header they count from byte 10,
            // where NikonType3 keeps its byte-order mark.
            layout.Base = headerSize, layout.Directory = 0, layout.Internal = -8;
            return true;
        // An offsets type not listed here yields no layout.
        default:
            return false;
    }
}

void TExifMakerNote::Parse() {
    TExifSection& section = *FTags;
    TCustomExifData* owner = section.Owner();
    TExifTag* tag = owner != nullptr ? owner->GetSection(esDetails).Find(ttMakerNote) : nullptr;
    int headerSize = 0;
    // Throws when the details section has no maker note or this class rejects its header.
    if (tag == nullptr || !Class()->CheckHeader(*tag, headerSize)) throw EInvalidMakerNoteFormat();
    TMakerNoteLayout layout;
    bool parsed = MakerNoteLayoutOf(Class(), *tag, layout);
    // Stored even when no layout results, so both fields reflect the class's adjustment either
    // way.
    FDataOffsetsType = layout.OffsetsType;
    FEndianness = layout.Endianness;
    if (!parsed) return;
    TUserMemoryStream data(tag->DataBytes(), tag->DataSize());
    auto load = [&] {
        auto directory =
            ReadTiffDirectoryAt(data, FEndianness, layout.Base, layout.Directory, layout.Internal);
        section.LoadFromDirectory(*directory, false);
    };
    load();
    TMetadataLoadErrors errors = section.LoadErrors();
    // Retries in the other byte order when nothing loaded, or when fewer than three tags loaded
    // with errors other than a bad offset, e.g. two tags and one non-offset error.
    if (section.Count() == 0 || (section.Count() < 3 && !errors.IsEmpty() && !errors.Contains(leBadOffset))) {
        FEndianness = FEndianness == BigEndian ? SmallEndian : BigEndian;
        load();
        // The retry keeps its tags only when it loads without errors; an empty outcome is marked
        // as a bad offset.
        if (!section.LoadErrors().IsEmpty()) section.Clear();
        if (section.Count() == 0) section.SetLoadErrors({leBadOffset});
    }
}

std::vector<TExifMakerNoteClass>& MakerNoteRegistry() {
    // Function-local static, so the list is built on first use whatever the initialisation order
    // across files.
    static std::vector<TExifMakerNoteClass> registry = {
        &TCasioMakerNote,     &TKonicaMinoltaMakerNote, &TNikonType2MakerNote, &TCanonMakerNote,
        &TPentaxMakerNote,    &TSonyMakerNote,          &TNikonType1MakerNote, &TNikonType3MakerNote,
        &TPanasonicMakerNote, &TCasio2MakerNote,
    };
    return registry;
}

void RegisterMakerNoteType(TExifMakerNoteClass makerNoteClass, TMakerNoteTypePriority priority) {
    if (makerNoteClass == nullptr) return;
    // Removing first means a class is never listed twice, and re-registering moves it.
    UnregisterMakerNoteType(makerNoteClass);
    auto& registry = MakerNoteRegistry();
    if (priority == mtTestForLast) {
        // mtTestForLast puts the class at the front; any other priority appends it.
        registry.insert(registry.begin(), makerNoteClass);
    } else {
        registry.push_back(makerNoteClass);
    }
}

void RegisterMakerNoteTypes(const std::vector<TExifMakerNoteClass>& classes,
                            TMakerNoteTypePriority priority) {
    for (auto cls : classes) RegisterMakerNoteType(cls, priority);
}

void UnregisterMakerNoteType(TExifMakerNoteClass makerNoteClass) {
    auto& registry = MakerNoteRegistry();
    // Removes every occurrence; an unlisted class leaves the registry unchanged.
    registry.erase(std::remove(registry.begin(), registry.end(), makerNoteClass), registry.end());
}

}  // namespace lumivo
