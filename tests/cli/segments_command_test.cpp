// Runs lumivo-cli as a script would and reads what it prints.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <tuple>

#include "support/cli_runner.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::RunCli;
using test::TRun;

// Every corpus JPEG must walk end to end: the first segment starts at offset 2, right after the
// two-byte SOI, and the last one is EOI (0xD9), whose two bytes end exactly at the file size. The
// loop checks this for each file, and SCOPED_TRACE names the file in any failure.
TEST(SegmentsCommand, DescribesEverySampleInJSON) {
    for (const auto& path : test::CorpusJpegs()) {
        SCOPED_TRACE(path.filename().string());
        TRun run = RunCli({"segments", "--json", path.string()});
        EXPECT_EQ(run.status, 0);
        // parse throws on output that is not JSON, so a crash or a stray line of text fails the
        // test here rather than at a later EXPECT.
        auto json = nlohmann::json::parse(run.out);
        EXPECT_EQ(json["file"], path.string());
        EXPECT_TRUE(json["error"].is_null());
        const auto& segments = json["segments"];
        ASSERT_FALSE(segments.empty());
        EXPECT_EQ(segments.front()["offset"], 2);
        EXPECT_EQ(segments.back()["marker"], 0xD9);
        // EOI is a bare two-byte marker, so its offset plus 2 must equal the file length; any
        // bytes after EOI would break this equality.
        EXPECT_EQ(segments.back()["offset"].get<int64_t>() + 2,
                  static_cast<int64_t>(std::filesystem::file_size(path)));
        for (const auto& s : segments) {
            // The check runs both ways: a resources key on any other kind fails, and so does a
            // photoshop segment without one.
            EXPECT_EQ(s.contains("resources"), s["kind"] == "photoshop");
        }
    }
}

// exiv2's view of a JPEG's header: address, marker code and length field, up to the first SOS.
std::vector<std::tuple<int64_t, int, int64_t>> Exiv2Structure(const std::filesystem::path& file) {
    // Each tuple is (offset, marker code, length field), kept in the order exiv2 prints its lines.
    std::vector<std::tuple<int64_t, int, int64_t>> found;
    // exiv2 -pS prints one line per marker. Lines that do not read as address, bar, marker and
    // name, such as its headings, are skipped below.
    std::istringstream lines(test::RunCommand("exiv2 -pS " + test::ShellQuote(file.string())).out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int64_t address;
        std::string bar, marker, name, bar2;
        int64_t length = 0;
        // rfind with position 0 tests only whether the marker text begins with "0xff". A line
        // whose third field is anything else is not a marker line and is skipped.
        if (!(fields >> address >> bar >> marker >> name) || marker.rfind("0xff", 0) != 0) continue;
        // The hex digits after "0xff" are the marker code, so "0xffe1" gives 0xE1.
        int code = std::stoi(marker.substr(4), nullptr, 16);
        if (code == 0xD8) continue;  // SOI is not a segment of the walk
        // length stays 0 when no number follows the second bar, as Exiv2Structure expects for SOS.
        fields >> bar2 >> length;
        found.emplace_back(address, code, length);
    }
    return found;
}

// Offset, marker and length field of each segment up to and including the first SOS must match
// exiv2. The test fails outright when exiv2 is not installed.
TEST(SegmentsCommand, AgreesWithExiv2OnTheHeaderSegments) {
    // command -v exits non-zero when exiv2 is absent, so ASSERT ends the test before any file is
    // checked.
    ASSERT_EQ(test::RunCommand("command -v exiv2").status, 0) << "exiv2 is needed as the outside checker";
    for (const auto& path : test::CorpusJpegs()) {
        SCOPED_TRACE(path.filename().string());
        auto json = nlohmann::json::parse(RunCli({"segments", "--json", path.string()}).out);
        // JSON size counts the marker's two bytes, while the JPEG length field counts itself and
        // the payload. For APP0 with 14 payload bytes, size is 18 and the length field is 16.
        std::vector<std::tuple<int64_t, int, int64_t>> ours;
        for (const auto& s : json["segments"]) {
            int marker = s["marker"];
            // exiv2 gives the length field, which SOS also has; it does not list what follows the scan.
            ours.emplace_back(s["offset"].get<int64_t>(), marker,
                              marker == 0xDA ? 0 : s["size"].get<int64_t>() - 2);
            // The walk goes on past SOS to EOI, but exiv2's list ends at the scan. Stopping right
            // after SOS is pushed keeps both vectors the same length.
            if (marker == 0xDA) break;
        }
        // Vector equality checks order and count together, so a missing, extra or reordered
        // segment fails.
        EXPECT_EQ(ours, Exiv2Structure(path));
    }
}

// exiv2's names of the markers it lists, up to the first SOS.
std::vector<std::pair<int, std::string>> Exiv2MarkerNames(const std::filesystem::path& file) {
    // Pairs of marker code and exiv2's name in print order. SOI is dropped, as in Exiv2Structure.
    std::vector<std::pair<int, std::string>> names;
    std::istringstream lines(test::RunCommand("exiv2 -pS " + test::ShellQuote(file.string())).out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int64_t address;
        std::string bar, marker, name;
        // Same line filter as Exiv2Structure: only lines whose third field starts with "0xff".
        if (!(fields >> address >> bar >> marker >> name) || marker.rfind("0xff", 0) != 0) continue;
        int code = std::stoi(marker.substr(4), nullptr, 16);
        if (code != 0xD8) names.emplace_back(code, name);
    }
    return names;
}

// Marker names up to the first SOS must match exiv2's. EOI lies beyond exiv2's list, so its name
// is checked on its own.
TEST(SegmentsCommand, NamesTheMarkersAsExiv2Does) {
    ASSERT_EQ(test::RunCommand("command -v exiv2").status, 0) << "exiv2 is needed as the outside checker";
    for (const auto& path : test::CorpusJpegs()) {
        SCOPED_TRACE(path.filename().string());
        auto json = nlohmann::json::parse(RunCli({"segments", "--json", path.string()}).out);
        std::vector<std::pair<int, std::string>> ours;
        for (const auto& s : json["segments"]) {
            ours.emplace_back(s["marker"].get<int>(), s["name"].get<std::string>());
            // Break only after SOS is pushed, because exiv2 lists SOS too.
            if (s["marker"] == 0xDA) break;
        }
        EXPECT_EQ(ours, Exiv2MarkerNames(path));
        // back() is the segment after the scan, which exiv2 does not list.
        EXPECT_EQ(json["segments"].back()["name"], "EOI");
    }
}

// Segments of every naming rule, and of codes the standard reserves.
TEST(SegmentsCommand, NamesEveryMarkerAndNullsWhatItDoesNotKnow) {
    test::TScratchDir dir;
    // One segment per naming rule: APPn, DHT, SOFn, DQT, DRI, JPGn and COM, plus code 0x02, which
    // has no name. The expected list ends with SOS and EOI, which the segment list given to Jpeg
    // does not hold.
    test::WriteFile(dir / "a.jpg", test::Jpeg({test::Segment(0xE0, test::Bytes(14, 0)),
                                               test::Segment(0xEF, {1}),
                                               test::Segment(0xC4, {1}),
                                               test::Segment(0xC2, {1}),
                                               test::Segment(0xCF, {1}),
                                               test::Segment(0xDB, {1}),
                                               test::Segment(0xDD, {0, 0}),
                                               test::Segment(0xF0, {1}),
                                               test::Segment(0xFE, {1}),
                                               test::Segment(0x02, {1})}));
    auto json = nlohmann::json::parse(RunCli({"segments", "--json", (dir / "a.jpg").string()}).out);
    nlohmann::json names = nlohmann::json::array(), kinds = nlohmann::json::array();
    for (const auto& s : json["segments"]) {
        names.push_back(s["name"]);
        kinds.push_back(s["kind"]);
    }
    // Names line up one to one with the Segment calls in order; code 0x02 comes back as null, not
    // as a made-up name.
    EXPECT_EQ(names, nlohmann::json::parse(R"(["APP0", "APP15", "DHT", "SOF2", "SOF15", "DQT", "DRI",
                                                "JPG0", "COM", null, "SOS", "EOI"])"));
    // A kind it does not know is null, as in the text it is "-".
    for (const auto& kind : kinds) EXPECT_TRUE(kind.is_null()) << kind;
    // APP0 here is not photoshop, so its object has no resources key and holds exactly five keys.
    EXPECT_EQ(json["segments"][0].size(), 5u);
}

// The corpus file's photoshop segment must list resource 1005 first, named, sized and marked
// clean.
TEST(SegmentsCommand, ListsPhotoshopResourcesWithNamesSizesAndState) {
    TRun run = RunCli({"segments", "--json", (test::CorpusDir() / "jpeg" / "nikon-e950.jpg").string()});
    ASSERT_EQ(run.status, 0);
    auto json = nlohmann::json::parse(run.out);
    nlohmann::json photoshop;
    for (const auto& s : json["segments"]) {
        // Later matches overwrite earlier ones, so with several photoshop segments the last one is
        // checked.
        if (s["kind"] == "photoshop") photoshop = s;
    }
    // is_null means no segment of kind photoshop was found at all.
    ASSERT_FALSE(photoshop.is_null());
    EXPECT_EQ(photoshop["marker"], 0xED);
    const auto& first = photoshop["resources"][0];
    EXPECT_EQ(first["id"], 1005);
    EXPECT_EQ(first["name"], "Resolution");
    EXPECT_EQ(first["size"], 16);
    EXPECT_EQ(first["clean"], true);
}

// Photoshop splits resources across segments at any byte: each block is listed whole under the
// segment where it begins.
TEST(SegmentsCommand, ListsResourcesSplitAcrossSegmentsWhole) {
    const test::Bytes iim = test::IIMDataset(2, 25, "alpha");
    // resources.bytes is the whole resource stream; pathOffset and iptcOffset are where the path
    // and IPTC blocks begin in it.
    const test::TPathAndIPTCResources resources = test::PathAndIPTCResources(iim);
    test::TScratchDir dir;
    test::WriteFile(dir / "split.jpg",
                    test::Jpeg({test::SplitPhotoshopApp13(
                        resources.bytes, {resources.pathOffset + 1000, resources.iptcOffset + 20})}));
    TRun run = RunCli({"segments", "--json", (dir / "split.jpg").string()});
    ASSERT_EQ(run.status, 0);
    const auto parsed = nlohmann::json::parse(run.out);
    nlohmann::json listed = nlohmann::json::array();
    for (const auto& s : parsed["segments"]) {
        // Each APP13 segment contributes a [kind, resources] pair, so both the kind and the block
        // list of each piece are compared.
        if (s["marker"] == 0xED) listed.push_back(nlohmann::json::array({s["kind"], s["resources"]}));
    }
    // Builds the expected JSON for one resource; every one of them here is clean.
    auto resource = [](int id, const char* name, size_t size) {
        return nlohmann::json{{"id", id}, {"name", name}, {"size", size}, {"clean", true}};
    };
    using nlohmann::json;
    // The path block (2000, 3978 bytes) is listed whole under the first segment even though it
    // runs into the second. The second segment starts mid-block, yet it is still photoshop and
    // lists only the IPTC block that begins in it, at full iim.size(). The third segment lists
    // only 1034.
    EXPECT_EQ(
        listed,
        json::array({json::array({"photoshop", {resource(1005, "", 16), resource(2000, "Path 1", 3978)}}),
                     json::array({"photoshop", {resource(1028, "", iim.size())}}),
                     json::array({"photoshop", {resource(1034, "", 1)}})}));
}

// Text lines give the offset in decimal, the marker in hex, the size in decimal and the kind or
// "-". APP0 sits at 2 with size 18, so APP1 starts at 20. APP1 has size 20, so APP13 starts at 40.
// APP13 has 28 payload bytes and size 32, so SOS starts at 72. SOS has size 10, and EOI sits at
// 87, after 5 bytes of scan data.
TEST(SegmentsCommand, PrintsALinePerSegmentAsText) {
    test::TScratchDir dir;
    test::Bytes file = test::Jpeg(
        {test::Segment(0xE0, test::Bytes(14, 0)), test::Segment(0xE1, test::ExifPayload()),
         test::Segment(0xED, test::Concat({test::BytesOf(std::string_view("Photoshop 3.0\0", 14)),
                                           {'8', 'B', 'I', 'M', 0x04, 0x04, 0x01, 'A', 0, 0, 0, 1, 7, 0}}))});
    // The 8BIM block has id 0x0404 (1028) and the one-character name "A", which with its length
    // byte is already even. A four-byte size of 1 follows, then the data byte 7 and one pad byte.
    test::WriteFile(dir / "a.jpg", file);
    TRun run = RunCli({"segments", (dir / "a.jpg").string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "2 E0 18 -\n"
              "20 E1 20 exif\n"
              "40 ED 32 photoshop\n"
              "    1028 \"A\" 1 clean\n"
              "72 DA 10 -\n"
              "87 D9 2 -\n");
}

// SOI and a full Exif APP1 are followed by a DQT whose length field claims 0x40 bytes while only
// one follows. The walk fails at the DQT, exits 1, still lists the complete APP1, and does not
// list the cut DQT.
TEST(SegmentsCommand, KeepsWhatWasFoundWhenTheWalkFails) {
    test::TScratchDir dir;
    test::Bytes file =
        test::Concat({{0xFF, 0xD8}, test::Segment(0xE1, test::ExifPayload()), {0xFF, 0xDB, 0x00, 0x40, 1}});
    test::WriteFile(dir / "cut.jpg", file);
    TRun run = RunCli({"segments", "--json", (dir / "cut.jpg").string()});
    EXPECT_EQ(run.status, 1);
    auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["segments"].size(), 1u);
    EXPECT_EQ(json["segments"][0]["kind"], "exif");
    EXPECT_TRUE(json["error"].is_string());
}

// A missing file, a TIFF and a text file each exit 1 with a string error in the JSON. Only the
// last two have fixed messages.
TEST(SegmentsCommand, ReportsUnreadableAndForeignFiles) {
    test::TScratchDir dir;
    TRun missing = RunCli({"segments", "--json", (dir / "missing.jpg").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(nlohmann::json::parse(missing.out)["error"].is_string());
    TRun tiff = RunCli({"segments", "--json", (test::CorpusDir() / "tiff" / "Arbitro.tiff").string()});
    EXPECT_EQ(tiff.status, 1);
    EXPECT_EQ(nlohmann::json::parse(tiff.out)["error"], "not a JPEG file (format: TIFF); segments reads JPEG files only");
    test::WriteFile(dir / "notes.txt", test::BytesOf("hello"));
    TRun unknown = RunCli({"segments", "--json", (dir / "notes.txt").string()});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(nlohmann::json::parse(unknown.out)["error"], "JPEG header is not valid");
}

// Usage errors exit 2: no arguments, no file, an unknown option or an unknown command. --help
// exits 0 and mentions segments.
TEST(SegmentsCommand, UsageErrorsExitWithTwo) {
    EXPECT_EQ(RunCli({}).status, 2);
    EXPECT_EQ(RunCli({"segments"}).status, 2);
    EXPECT_EQ(RunCli({"segments", "--bogus", "x.jpg"}).status, 2);
    EXPECT_EQ(RunCli({"nonsense"}).status, 2);
    TRun help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("segments"), std::string::npos);
}

}  // namespace
}  // namespace lumivo
