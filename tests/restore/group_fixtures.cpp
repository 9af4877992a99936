/*
 * Builds fixture pictures for the metadata-group tests and flattens what the external readers
 * report about them. WriteGroupsFixture copies one corpus JPEG and writes the Fixture values into
 * its Exif, XMP and IPTC, often the same value in several places. WriteEditorsExport makes an
 * edited copy carrying an editor's own IPTC keyword and caption and an XMP label. Exiv2Keys and
 * EveryReadersView turn what Exiv2Values and ExiftoolValues return into a list of keys or into
 * key=value lines.
 */
#include "restore/group_fixtures.h"

#include <gtest/gtest.h>

#include "exif/iptc/iptc_data.h"
#include "exif/model/exif_data.h"
#include "exif/tiff/tag_ids.h"
#include "restore/picture_fixtures.h"
#include "support/test_support.h"

namespace lumivo::test {

namespace {

// Sets one XMP property as text. The prefix is given only when the schema has none yet, so an
// existing prefix is kept.
void AddProperty(TXMPPacket& packet, const std::string& uri, const std::string& prefix, const std::string& name,
                 const std::string& value) {
    TXMPSchema* schema = packet.FindOrAddSchema(uri);
    if (schema->NamespaceInfo().Prefix().empty()) schema->NamespaceInfo().SetPrefix(prefix);
    schema->FindOrAddProperty(name)->WriteValue(value);
}

}  // namespace

void WriteGroupsFixture(const std::filesystem::path& file) {
    // overwrite_existing lets a fixture be written to a path that already holds a file.
    std::filesystem::copy_file(Corpus("jpeg/DSCN0010.jpg"), file, std::filesystem::copy_options::overwrite_existing);
    TExifData data;
    // An ASSERT in a void helper leaves only this function, so a caller must check HasFatalFailure
    // to stop.
    ASSERT_TRUE(data.LoadFromGraphic(file.string()));
    // The rest of the fixture assumes the sample already holds a maker note and a thumbnail.
    ASSERT_TRUE(data.HasMakerNote());
    ASSERT_TRUE(data.HasThumbnail());
    // The typed setters mirror into the packet what they mirror (dc:creator, dc:rights).
    data.SetBodySerialNumber(FixtureBodySerial);
    data.SetLensSerialNumber(FixtureLensSerial);
    data.SetCameraOwnerName(FixtureOwner);
    data.SetAuthor(FixtureArtist);
    // ttArtist in the general section is also set directly, so that tag holds FixtureArtist.
    data.GetSection(esGeneral).SetStringValue(ttArtist, FixtureArtist);
    data.SetCopyright(FixtureCopyright);
    TXMPPacket& packet = data.XMPPacket();
    // The same facts are repeated across namespaces: the body serial under aux and exifEX, and the
    // city under photoshop and Iptc4xmpCore.
    AddProperty(packet, "http://ns.adobe.com/exif/1.0/", "exif", "GPSLatitude", "43,28.04683N");
    AddProperty(packet, "http://ns.adobe.com/exif/1.0/", "exif", "FNumber", "28/10");
    AddProperty(packet, "http://ns.adobe.com/exif/1.0/aux/", "aux", "SerialNumber", FixtureBodySerial);
    AddProperty(packet, "http://ns.adobe.com/exif/1.0/aux/", "aux", "OwnerName", FixtureOwner);
    AddProperty(packet, "http://cipa.jp/exif/1.0/", "exifEX", "BodySerialNumber", FixtureBodySerial);
    AddProperty(packet, "http://cipa.jp/exif/1.0/", "exifEX", "LensSerialNumber", FixtureLensSerial);
    AddProperty(packet, "http://ns.adobe.com/photoshop/1.0/", "photoshop", "City", FixtureCity);
    AddProperty(packet, "http://ns.adobe.com/photoshop/1.0/", "photoshop", "Credit", FixtureByline);
    AddProperty(packet, "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/", "Iptc4xmpCore", "Location", FixtureCity);
    AddProperty(packet, "http://ns.adobe.com/xap/1.0/", "xmp", "Rating", "4");
    // The owner's names as an editor writes them: arrays with one item.
    TXMPSchema* dc = packet.FindOrAddSchema(xsDublinCore);
    TXMPProperty* creator = dc->FindOrAddProperty("creator");
    // creator becomes an ordered array with one unnamed item. rights below becomes an alternative
    // array whose one item is x-default.
    creator->SetKind(xpSeqArray);
    creator->AddSubProperty("")->WriteValue(FixtureArtist);
    TXMPProperty* rights = dc->FindOrAddProperty("rights");
    rights->SetKind(xpAltArray);
    rights->AddSubProperty("x-default")->WriteValue(FixtureCopyright);
    // Exif and XMP are saved first. The IPTC built below is then saved into the same file by a
    // separate SaveToGraphic.
    data.SaveToGraphic(file.string());

    TIPTCData iptc;
    iptc.SetBylines({FixtureByline});
    iptc.SetCopyrightNotice(FixtureCopyright);
    iptc.SetKeywords({FixtureKeyword});
    iptc.SetCity(FixtureCity);
    iptc.SaveToGraphic(file.string());
}

void WriteEditorsExport(const std::filesystem::path& source, const std::filesystem::path& edit) {
    // The edit starts as EditedCopy of the source. It then gets its own IPTC keyword and caption
    // and an XMP label, each saved into it in turn.
    WriteFile(edit, EditedCopy(source));
    TIPTCData iptc;
    iptc.SetKeywords({"editor-keyword"});
    iptc.SetCaptionOrAbstract("Editor caption");
    iptc.SaveToGraphic(edit.string());
    TXMPPacket packet;
    packet.UpdateProperty(xsXMPBasic, "Label", "editor-label");
    packet.SaveToGraphic(edit.string());
}

std::vector<std::string> Exiv2Keys(const std::filesystem::path& file) {
    std::vector<std::string> keys;
    // Keys only, in the order Exiv2Values returns them.
    for (const TReadValue& value : Exiv2Values(file)) keys.push_back(value.key);
    return keys;
}

std::string EveryReadersView(const std::filesystem::path& file) {
    std::string view;
    // Both readers' values go into one string, Exiv2Values first, one key=value per line.
    for (const TReadValue& value : Exiv2Values(file)) view += value.key + "=" + value.value + "\n";
    for (const TReadValue& value : ExiftoolValues(file)) view += value.key + "=" + value.value + "\n";
    return view;
}

}  // namespace lumivo::test
