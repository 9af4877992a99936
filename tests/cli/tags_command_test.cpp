// Runs lumivo-cli tags as a script would, and holds what it lists against exiv2, an independent
// reader of the same files.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "exif/model/exif_section.h"
#include "exif/platform/text.h"
#include "exif/tiff/tag_ids.h"
#include "support/cli_runner.h"
#include "support/raw_fixtures.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

using test::RunCommand;

// One entry of a listing: the TIFF type number, the element count and the value as that reader
// prints it. Comparing two listings field by field is how the tests hold our output against
// exiv2's.
struct TListedTag {
    int type;
    int count;
    std::string value;
};

// (section, tag ID) -> what the reader saw.
using TListing = std::map<std::pair<std::string, int>, TListedTag>;

// Maps exiv2's group column to our section names. Exiv2Listing drops any line whose group is not a
// key here, so exiv2's maker-note groups never enter its listing.
const std::map<std::string, std::string> Exiv2Groups = {{"Image", "general"},
                                                        {"Photo", "details"},
                                                        {"Iop", "interop"},
                                                        {"GPSInfo", "gps"},
                                                        {"Thumbnail", "thumbnail"}};

// TIFF type numbers by exiv2's type names. A line naming a type outside these twelve is dropped,
// just like an unknown group.
const std::map<std::string, int> Exiv2Types = {
    {"Byte", 1},      {"Ascii", 2},  {"Short", 3}, {"Long", 4},       {"Rational", 5}, {"SByte", 6},
    {"Undefined", 7}, {"SShort", 8}, {"SLong", 9}, {"SRational", 10}, {"Float", 11},   {"Double", 12}};

// Parses `exiv2 -pv`. Each line reads as hex id, group, name, type and count, and the rest of the
// line is the value. For example, "0x010f Image Make Ascii 6 Canon" becomes {"general", 271} ->
// {2, 6, "Canon"}. A later line with the same section and ID overwrites an earlier one.
TListing Exiv2Listing(const std::filesystem::path& file) {
    TListing listing;
    std::istringstream lines(RunCommand("exiv2 -pv " + test::ShellQuote(file.string())).out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, group, name, type;
        int count = 0;
        // Header lines, and any line whose fifth field is not a number, fail this extraction and
        // are skipped.
        if (!(fields >> id >> group >> name >> type >> count)) continue;
        auto section = Exiv2Groups.find(group);
        auto typeNumber = Exiv2Types.find(type);
        if (section == Exiv2Groups.end() || typeNumber == Exiv2Types.end()) continue;
        std::string value;
        std::getline(fields, value);
        // Removes the blanks that pad the value column. A value of only blanks gets npos here, and
        // erase(0, npos) then leaves it empty.
        value.erase(0, value.find_first_not_of(' '));
        // Base 16 lets stoi take exiv2's "0x"-prefixed ID as it is printed.
        listing[{section->second, std::stoi(id, nullptr, 16)}] = {typeNumber->second, count, value};
    }
    return listing;
}

// Reads `tags --json`: each member of "sections" holds a "tags" array of id, type, count and
// value. Keys are built the same way as in Exiv2Listing, so the two maps line up entry for entry.
TListing OurListing(const nlohmann::json& json) {
    TListing listing;
    for (const auto& [section, content] : json["sections"].items()) {
        for (const auto& tag : content["tags"]) {
            // The JSON type, count and value convert implicitly into the struct's int, int and
            // string fields. A member missing or of the wrong kind throws instead.
            listing[{section, tag["id"].get<int>()}] = {tag["type"], tag["count"], tag["value"]};
        }
    }
    return listing;
}

// exiv2 prints rationals as n/d always; we leave out a denominator of 1 and print nothing for a
// denominator of 0.
std::string OurFormOfExiv2Rationals(const std::string& printed) {
    // The elements come out joined by commas, with an empty slot where a zero denominator dropped
    // one. For example, "72/1 1/0 3/2" becomes "72,,3/2".
    std::string out;
    std::istringstream elements(printed);
    std::string element;
    bool first = true;
    while (elements >> element) {
        if (!first) out += ',';
        first = false;
        size_t slash = element.find('/');
        std::string denominator = element.substr(slash + 1);
        if (denominator == "1") {
            out += element.substr(0, slash);
        } else if (denominator != "0") {
            out += element;
        }
    }
    return out;
}

// exiv2 prints these Byte tags as raw decimal bytes, while our value is decoded text. This
// re-encodes the text as little-endian UTF-16 code-unit pairs plus a two-byte terminator. For
// example, "Ab" gives "65 0 98 0 0 0".
std::string Utf16Bytes(const std::string& utf8) {
    std::string out;
    for (char16_t unit : Utf8ToUtf16(utf8))
        out += std::to_string(unit & 0xFF) + " " + std::to_string(unit >> 8) + " ";
    return out + "0 0";
}

// Our text of a value in the form exiv2 prints it, where the two forms can be matched.
std::optional<std::string> AsExiv2Prints(const std::string& section, int id, const TListedTag& tag) {
    // Only Byte-typed entries with these five IDs in the main directory hold such text. The same
    // IDs in any other type fall through to the switch.
    if (section == "general" && id >= 0x9C9B && id <= 0x9C9F && tag.type == 1) return Utf16Bytes(tag.value);
    // Types not handled below (SByte, Float, Double and any other) give nullopt, and their values
    // go uncompared.
    switch (tag.type) {
        case 1:
        case 3:
        case 4:
        case 8:
        // Our integer lists are comma-separated and exiv2's are space-separated. For example,
        // "2,2,0,0" becomes "2 2 0 0".
        case 9: {
            std::string spaced = tag.value;
            std::replace(spaced.begin(), spaced.end(), ',', ' ');
            return spaced;
        }
        case 5:
        case 10:
            return tag.value;  // compared in our form, see OurFormOfExiv2Rationals
        case 7: {
            // Up to 16 bytes, exiv2 prints undefined data as plain decimal bytes, which this case
            // can reproduce.
            if (tag.count > 16) return std::nullopt;  // exiv2 interprets long undefined data
            std::string out;
            // Our value is hex text, two digits per byte. For example, "30323230" gives "48 50 50
            // 48". A trailing odd digit is ignored.
            for (size_t i = 0; i + 1 < tag.value.size(); i += 2) {
                if (!out.empty()) out += ' ';
                out += std::to_string(std::stoi(tag.value.substr(i, 2), nullptr, 16));
            }
            return out;
        }
        case 2: {
            // Text stops at the first NUL if there is one, and trailing blanks go. A value of only
            // blanks becomes empty, since npos + 1 wraps to 0.
            std::string text = tag.value.substr(0, tag.value.find('\0'));
            text.erase(text.find_last_not_of(' ') + 1);
            return text;
        }
        default:
            return std::nullopt;
    }
}

// Both directions are checked. Every entry exiv2 lists must appear in ours with the same type,
// count and, where AsExiv2Prints can match the forms, the same value. Every entry of ours, apart
// from 0xEA1C and maker-note entries, must be one exiv2 lists.
TEST(TagsCommand, ListsWhatAnIndependentReaderFinds) {
    ASSERT_EQ(RunCommand("command -v exiv2").status, 0) << "exiv2 is needed as the outside checker";
    std::vector<std::filesystem::path> files = test::CorpusJpegs();
    for (const char* tiff : {"Arbitro.tiff", "Picoawards.tiff"})
        files.push_back(test::CorpusDir() / "tiff" / tiff);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        auto run = test::RunCli({"tags", "--json", file.string()});
        ASSERT_EQ(run.status, 0);
        auto json = nlohmann::json::parse(run.out);
        EXPECT_TRUE(json["error"].is_null());
        bool tiffFile = file.extension() == ".tiff";
        TListing ours = OurListing(json), theirs = Exiv2Listing(file);
        for (const auto& [key, tag] : theirs) {
            SCOPED_TRACE(key.first + " " + std::to_string(key.second));
            // Of a TIFF file's main directory only the Exif tags belong to the Exif data.
            if (tiffFile && key.first == "general" &&
                !IsMainDirectoryExifTag(static_cast<TTiffTagID>(key.second),
                                        static_cast<uint16_t>(tag.type))) {
                EXPECT_FALSE(ours.count(key));
                continue;
            }
            auto found = ours.find(key);
            // An ASSERT here ends the whole test at the first missing tag, since the checks below
            // dereference found.
            ASSERT_NE(found, ours.end());
            // A maker-note entry whose data lies outside the note is not readable from the note alone.
            if (key.first == "makernote" && found->second.count == 0 && found->second.type == 7) continue;
            EXPECT_EQ(found->second.type, tag.type);
            if (key == TListing::key_type{"details", ttMakerNote}) {
                // The note holds the bytes its entries reach behind its declared count too.
                EXPECT_GE(found->second.count, tag.count);
                continue;
            }
            EXPECT_EQ(found->second.count, tag.count);
            if (key.first == "makernote") continue;  // exiv2 interprets maker-note values
            if (auto printed = AsExiv2Prints(key.first, key.second, found->second)) {
                std::string expected = tag.value;
                // exiv2's text is trimmed the same way ours is in AsExiv2Prints, and its rationals
                // are rewritten in our form, so both sides meet in one notation.
                if (tag.type == 2) expected.erase(expected.find_last_not_of(' ') + 1);
                if (tag.type == 5 || tag.type == 10) expected = OurFormOfExiv2Rationals(expected);
                EXPECT_EQ(*printed, expected);
            }
        }
        // The reverse check: anything only we list must be one of the two exempt kinds.
        for (const auto& [key, tag] : ours) {
            if (key.second == 0xEA1C || key.first == "makernote")
                continue;  // exiv2 lists neither padding nor every maker-note tag
            EXPECT_TRUE(theirs.count(key)) << "only we list " << key.first << " " << key.second;
        }
    }
}

// In the text form, a heading opens each section, followed by lines of "0xID Name type count
// value". The 264-byte UserComment shows only its first 60 hex digits, then an ellipsis.
TEST(TagsCommand, PrintsSectionsAndShortensLongValues) {
    auto run = test::RunCli({"tags", (test::CorpusDir() / "jpeg" / "Canon_40D.jpg").string()});
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("[general]\n0x010F Make 2 6 Canon\n"), std::string::npos);
    EXPECT_NE(run.out.find("[gps]\n0x0000 GPSVersionID 1 4 2,2,0,0\n"), std::string::npos);
    EXPECT_NE(run.out.find("0x9286 UserComment 7 264 " + std::string(60, '0') + "…\n"), std::string::npos);
    for (const char* heading : {"[general]", "[details]", "[interop]", "[gps]", "[thumbnail]"}) {
        EXPECT_NE(run.out.find(heading), std::string::npos) << heading;
    }
}

// The JSON names each tag as the text does, null where the text has "-".
TEST(TagsCommand, JsonNamesTheTagsAsTheTextDoes) {
    // A minimal Exif block holding one known tag (Make) and one ID the name table cannot know
    // (0x9999). It is wrapped in an APP1 segment after the six-byte "Exif\0\0" header.
    test::TScratchDir dir;
    test::Bytes tiff = test::BuildTiff(false, {{{{0x010F, tdAscii, 2, test::Ascii("A")},
                                                 {0x9999, tdShort, 1, test::Shorts({7})}}}});
    test::WriteFile(dir / "unknown.jpg",
                    test::Jpeg({test::Segment(
                        0xE1, test::Concat({test::BytesOf(std::string_view("Exif\0\0", 6)), tiff}))}));
    for (const auto& file : {test::CorpusDir() / "jpeg" / "Canon_40D.jpg", dir / "unknown.jpg"}) {
        SCOPED_TRACE(file.filename().string());
        // ordered_json keeps the sections in output order. Plain json would sort them, and the
        // concatenation would then not match the text's order.
        auto json = nlohmann::ordered_json::parse(test::RunCli({"tags", "--json", file.string()}).out);
        std::string fromJson;
        for (const auto& [section, content] : json["sections"].items()) {
            fromJson += "[" + section + "]\n";
            for (const auto& tag : content["tags"]) {
                ASSERT_TRUE(tag.contains("name"));
                fromJson += (tag["name"].is_null() ? "-" : tag["name"].get<std::string>()) + "\n";
            }
        }
        // The text's sections, each tag line reduced to its name.
        std::istringstream lines(test::RunCli({"tags", file.string()}).out);
        std::string line, fromText;
        bool inSections = false;
        while (std::getline(lines, line)) {
            // Reading stops at the first line opening a makernote or thumbnail block, or at the
            // [iptc] heading. The JSON side builds its string from "sections" only.
            if (line.rfind("makernote ", 0) == 0 || line.rfind("thumbnail ", 0) == 0 || line == "[iptc]")
                break;
            // A heading keeps only its bracketed part, so the strings match however the text
            // annotates a heading. Lines before the first heading are skipped.
            if (line[0] == '[') {
                inSections = true;
                fromText += line.substr(0, line.find(']') + 1) + "\n";
            } else if (inSections) {
                std::istringstream fields(line);
                std::string id, name;
                fields >> id >> name;
                fromText += name + "\n";
            }
        }
        EXPECT_EQ(fromJson, fromText);
    }
    auto unknown =
        nlohmann::json::parse(test::RunCli({"tags", "--json", (dir / "unknown.jpg").string()}).out);
    // The same file through the JSON form: the known tag has its name, and the unknown ID has null
    // where the text shows "-".
    EXPECT_EQ(unknown["sections"]["general"]["tags"][0]["name"], "Make");
    EXPECT_TRUE(unknown["sections"]["general"]["tags"][1]["name"].is_null());
}

TEST(TagsCommand, AFileWithoutExifGivesEmptySections) {
    auto run = test::RunCli({"tags", "--json", (test::CorpusDir() / "jpeg" / "image01137.jpg").string()});
    EXPECT_EQ(run.status, 0);
    auto json = nlohmann::json::parse(run.out);
    // All six sections are present even with no Exif data, each with empty tags and loadErrors.
    ASSERT_EQ(json["sections"].size(), 6u);
    for (const auto& [name, section] : json["sections"].items()) {
        EXPECT_TRUE(section["tags"].empty()) << name;
        EXPECT_TRUE(section["loadErrors"].empty()) << name;
    }
    EXPECT_EQ(json["endianness"], "little");
}

// A sidecar holds its packet alone: the Exif values its properties carry are a restore's to take,
// not what the file holds.
TEST(TagsCommand, ASidecarShowsItsPacketAndNoExifData) {
    // The packet's properties would carry Exif values, yet tags reports them nowhere.
    // "metadataInSource" names only xmp.
    const std::string sidecar = (test::CorpusDir() / "xmp" / "BlueSquare.xmp").string();
    auto run = test::RunCli({"tags", "--json", sidecar});
    EXPECT_EQ(run.status, 0);
    auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["format"], "xmp");
    EXPECT_EQ(json["metadataInSource"], nlohmann::json::array({"xmp"}));
    for (const auto& [name, section] : json["sections"].items()) EXPECT_TRUE(section["tags"].empty()) << name;
    EXPECT_TRUE(json["error"].is_null());
}

TEST(TagsCommand, NamesTheRawsReadAsTiffStructures) {
    test::TScratchDir dir;
    for (const auto& [name, signature] :
         {std::pair{"shot.rw2", test::RW2Signature}, std::pair{"shot.orf", test::ORFBigEndianSignature}}) {
        test::WriteFile(dir / name, test::CameraRawWithMagic(signature));
        auto json = nlohmann::json::parse(test::RunCli({"tags", "--json", (dir / name).string()}).out);
        // The format is the file's extension: "shot.rw2".substr(5) is "rw2", and likewise "orf".
        EXPECT_EQ(json["format"], std::string(name).substr(5)) << name;
        EXPECT_EQ(json["metadataInSource"], nlohmann::json::array({"exif"}));
        EXPECT_FALSE(json["makerNote"].is_null());
    }
}

TEST(TagsCommand, FindsTheMakerNoteClassTheDetectionRulesGive) {
    // The file name maps to the maker-note object the command must report. A corpus JPEG missing
    // from this table must report null.
    const std::map<std::string, nlohmann::json> expected = {
        {"35-empty.jpg", {{"class", "Casio2"}, {"endianness", "big"}, {"offsetsType", "fromExifStart"}}},
        {"Canon_DIGITAL_IXUS_400.jpg",
         {{"class", "Canon"}, {"endianness", "little"}, {"offsetsType", "fromExifStart"}}},
        {"DSCN0010.jpg",
         {{"class", "NikonType3"}, {"endianness", "little"}, {"offsetsType", "fromIFDStart"}}},
        {"Nikon_COOLPIX_P1.jpg",
         {{"class", "NikonType3"}, {"endianness", "little"}, {"offsetsType", "fromIFDStart"}}},
        {"nikon-e950.jpg",
         {{"class", "NikonType1"}, {"endianness", "little"}, {"offsetsType", "fromExifStart"}}},
        {"Panasonic_DMC-FZ30.jpg",
         {{"class", "Panasonic"}, {"endianness", "little"}, {"offsetsType", "fromExifStart"}}},
        // Its make is "KONICA MINOLTA " with a blank, so only the headerless layout fits.
        {"Konica_Minolta_DiMAGE_Z3.jpg",
         {{"class", "Headerless"}, {"endianness", "big"}, {"offsetsType", "fromExifStart"}}},
        {"Fujifilm_FinePix6900ZOOM.jpg",
         {{"class", "Unrecognized"}, {"endianness", "little"}, {"offsetsType", "fromExifStart"}}},
        {"fujifilm-finepix40i.jpg",
         {{"class", "Unrecognized"}, {"endianness", "little"}, {"offsetsType", "fromExifStart"}}},
    };
    for (const auto& file : test::CorpusJpegs()) {
        SCOPED_TRACE(file.filename().string());
        auto json = nlohmann::json::parse(test::RunCli({"tags", "--json", file.string()}).out);
        auto want = expected.find(file.filename().string());
        if (want == expected.end()) {
            EXPECT_TRUE(json["makerNote"].is_null());
            continue;
        }
        EXPECT_EQ(json["makerNote"], want->second);
        // A note of an unrecognized class gives no entries, and each recognized one gives at least
        // one.
        bool parsed = want->second["class"] != "Unrecognized";
        EXPECT_EQ(json["sections"]["makernote"]["tags"].empty(), !parsed);
    }
}

TEST(TagsCommand, FindsTheThumbnailExiv2Finds) {
    for (const auto& file : test::CorpusJpegs()) {
        SCOPED_TRACE(file.filename().string());
        auto json = nlohmann::json::parse(test::RunCli({"tags", "--json", file.string()}).out);
        if (json["thumbnail"].is_null()) continue;
        const auto& t = json["thumbnail"];
        // Rebuilds the thumbnail line that `exiv2 -pp` prints. Files where we report no thumbnail
        // are skipped, so only our findings are held against exiv2.
        std::string line = "image/jpeg, " + std::to_string(t["width"].get<int>()) + "x" +
                           std::to_string(t["height"].get<int>()) + " pixels, " +
                           std::to_string(t["bytes"].get<int>()) + " bytes";
        EXPECT_NE(RunCommand("exiv2 -pp " + test::ShellQuote(file.string())).out.find(line),
                  std::string::npos)
            << line;
    }
}

TEST(TagsCommand, TiffFilesKeepOnlyTheirExifTagsAndHaveNoThumbnail) {
    auto json = nlohmann::json::parse(
        test::RunCli({"tags", "--json", (test::CorpusDir() / "tiff" / "Arbitro.tiff").string()}).out);
    EXPECT_EQ(json["format"], "tiff");
    // Its tag 700 holds a packet that starts with <x:xmpmeta, without the xpacket wrapper.
    EXPECT_EQ(json["metadataInSource"], nlohmann::json::array({"exif", "xmp"}));
    // Every main-directory tag we keep for a TIFF passes the same Exif-tag test that the exiv2
    // comparison applies.
    for (const auto& tag : json["sections"]["general"]["tags"]) {
        EXPECT_TRUE(IsMainDirectoryExifTag(tag["id"].get<TTiffTagID>(), tag["type"].get<uint16_t>()))
            << tag["id"];
    }
    EXPECT_TRUE(json["thumbnail"].is_null());
    EXPECT_TRUE(json["makerNote"].is_null());
    EXPECT_TRUE(json["iptc"].is_null());
}

TEST(TagsCommand, ReportsFormatMetadataAndEmbeddedIPTC) {
    test::TScratchDir dir;
    // An Exif block whose IFD0 carries IPTC data in tag 33723.
    test::Bytes iptc = {0x1C, 0x02, 0x19, 0x00, 0x03, 'a', 'b', 'c'};
    // Little-endian TIFF with IFD0 at 8 and one entry: tag 0x83BB (33723), type 7, count 8, offset
    // 26. The next-IFD link is 0, and 8 + 2 + 12 + 4 = 26 is where the IPTC bytes follow.
    test::Bytes tiff = {'I', 'I', 0x2A, 0, 8, 0,  0, 0, 1, 0, 0xBB, 0x83, 7,
                        0,   8,   0,    0, 0, 26, 0, 0, 0, 0, 0,    0,    0};
    tiff.insert(tiff.end(), iptc.begin(), iptc.end());
    test::WriteFile(
        dir / "a.jpg",
        test::Jpeg({test::Segment(0xE1, test::Concat({test::BytesOf(std::string_view("Exif\0\0", 6)), tiff})),
                    test::Segment(0xE1, test::XMPPayload("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"))}));
    auto run = test::RunCli({"tags", "--json", (dir / "a.jpg").string()});
    ASSERT_EQ(run.status, 0);
    auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["format"], "jpeg");
    EXPECT_EQ(json["metadataInSource"], nlohmann::json::array({"exif", "xmp"}));
    // The IPTC bytes are read as the 0x1C marker, record 2, dataset 0x19 = 25, length 3, then
    // "abc".
    EXPECT_EQ(json["iptc"], nlohmann::json::parse(R"([{"record": 2, "dataset": 25, "value": "abc"}])"));
    auto text = test::RunCli({"tags", (dir / "a.jpg").string()});
    EXPECT_NE(text.out.find("[iptc]\n2:25 abc\n"), std::string::npos);
}

TEST(TagsCommand, FollowsGPSAndExifPointersStoredAsSignedLongs) {
    using test::TTiffEntry;
    test::TScratchDir dir;
    // IFD0 holds Make plus the Exif and GPS pointers, typed SLong. The second and third
    // directories hold the exposure-time rational and the GPS version and latitude reference that
    // the test expects to see.
    test::Bytes tiff = test::BuildTiff(
        false,
        {{{{271, tdAscii, 5, test::Ascii("Cam1")}, {34665, tdSLong, 1, {}, 1}, {34853, tdSLong, 1, {}, 2}}},
         {{{33434, tdRational, 1, test::Rationals({{1, 60}})}}, false},
         {{{0, tdByte, 4, {2, 2, 0, 0}}, {1, tdAscii, 2, test::Ascii("N")}}, false}});
    test::WriteFile(dir / "gps.jpg",
                    test::Jpeg({test::Segment(
                        0xE1, test::Concat({test::BytesOf(std::string_view("Exif\0\0", 6)), tiff}))}));
    auto run = test::RunCli({"tags", "--json", (dir / "gps.jpg").string()});
    ASSERT_EQ(run.status, 0);
    auto json = nlohmann::json::parse(run.out);
    std::set<int> gps, details;
    for (const auto& tag : json["sections"]["gps"]["tags"]) gps.insert(tag["id"].get<int>());
    for (const auto& tag : json["sections"]["details"]["tags"]) details.insert(tag["id"].get<int>());
    EXPECT_EQ(gps, (std::set<int>{0, 1}));
    EXPECT_EQ(details, (std::set<int>{33434}));
    // The outside reader finds the same GPS tags.
    auto exiv2 = RunCommand("exiv2 -q -K Exif.GPSInfo.GPSLatitudeRef -Pv " +
                            test::ShellQuote((dir / "gps.jpg").string()));
    EXPECT_EQ(exiv2.out, "N\n");
}

TEST(ThumbnailCommand, WritesTheEmbeddedJPEG) {
    test::TScratchDir dir;
    auto file = test::CorpusDir() / "jpeg" / "Canon_40D.jpg";
    auto run = test::RunCli({"thumbnail", file.string(), (dir / "t.jpg").string()});
    ASSERT_EQ(run.status, 0);
    test::Bytes written = test::ReadFile(dir / "t.jpg");
    // The 1378 bytes written match the size exiv2 reports for this file's thumbnail. The first two
    // bytes are JPEG's start-of-image marker.
    ASSERT_EQ(written.size(), 1378u);
    EXPECT_EQ(written[0], 0xFF);
    EXPECT_EQ(written[1], 0xD8);
    EXPECT_NE(RunCommand("exiv2 -pp " + test::ShellQuote(file.string())).out.find("68x46 pixels, 1378 bytes"),
              std::string::npos);
    auto none = test::RunCli(
        {"thumbnail", (test::CorpusDir() / "jpeg" / "landscape_6.jpg").string(), (dir / "n.jpg").string()});
    // A source without a thumbnail fails with status 1 and leaves no destination file. A missing
    // destination argument fails with status 2.
    EXPECT_EQ(none.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "n.jpg"));
    EXPECT_EQ(test::RunCli({"thumbnail", file.string()}).status, 2);
}

TEST(TagsCommand, ReportsLoadErrorsOfDamagedDirectories) {
    test::TScratchDir dir;
    // A TIFF whose first directory claims 200 entries but holds 2, the second of a bad type.
    test::Bytes tiff = {'M',  'M',  0, 0x2A, 0, 0, 0, 8, 0,   200,        //
                        0x01, 0x0F, 0, 2,    0, 0, 0, 2, 'A', 0,   0, 0,  //
                        0x01, 0x10, 0, 99,   0, 0, 0, 1, 0,   0,   0, 0,  //
                        0,    0,    0, 0};
    test::WriteFile(dir / "bad.tiff", tiff);
    auto run = test::RunCli({"tags", "--json", (dir / "bad.tiff").string()});
    EXPECT_EQ(run.status, 0);
    auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["endianness"], "big");
    // Both faults are reported as load errors, yet the readable Make entry still comes through,
    // with status 0.
    EXPECT_EQ(json["sections"]["general"]["loadErrors"], (nlohmann::json{"leBadTagCount", "leBadTagHeader"}));
    EXPECT_EQ(json["sections"]["general"]["tags"][0]["value"], "A");
}

// Text that is no image gives status 1 with the error in the JSON. A four-byte TIFF header with no
// directory offset and a missing file also give 1. No file argument at all gives 2.
TEST(TagsCommand, ForeignAndMissingFilesFail) {
    test::TScratchDir dir;
    test::WriteFile(dir / "notes.txt", test::BytesOf("hello"));
    auto text = test::RunCli({"tags", "--json", (dir / "notes.txt").string()});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(nlohmann::json::parse(text.out)["error"], "Unsupported graphic format");
    test::WriteFile(dir / "header.tiff", {'I', 'I', 0x2A, 0});
    EXPECT_EQ(test::RunCli({"tags", (dir / "header.tiff").string()}).status, 1);
    EXPECT_EQ(test::RunCli({"tags", (dir / "missing.jpg").string()}).status, 1);
    EXPECT_EQ(test::RunCli({"tags"}).status, 2);
}

}  // namespace
}  // namespace lumivo
