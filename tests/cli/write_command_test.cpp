// Runs lumivo-cli write as a script would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "exif/model/exif_data.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_parser.h"
#include "restore/picture_fixtures.h"
#include "support/cli_runner.h"
#include "support/exiftool_check.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using test::Bytes;

using ::lumivo::test::Corpus;

// The vector is taken by value, so putting the command word in front does not change the caller's
// list.
test::TRun RunWrite(std::vector<std::string> args) {
    args.insert(args.begin(), "write");
    return test::RunCli(args);
}

// The model is read back with the library's own loader; a failed load is recorded and the test
// goes on.
std::string ModelIn(const fs::path& file) {
    TExifData data;
    EXPECT_TRUE(data.LoadFromGraphic(file.string()));
    return data.CameraModel();
}

// One source is written into a JPEG made from a ramp picture and a Photoshop file copied from the
// corpus.
TEST(WriteCommand, SavesIntoJpegAndPhotoshopTargets) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", layered = dir / "layered.psd";
    test::WriteFile(photo, test::EncodePicture(test::Ramps(64, 48)));
    test::WriteFile(layered, test::ReadFile(Corpus("psd/exiv2-photoshop.psd")));
    const std::string source = Corpus("jpeg/Nikon_COOLPIX_P1.jpg").string();

    test::TRun run = RunWrite({"--json", source, photo.string(), layered.string()});

    EXPECT_EQ(run.status, 0);
    // With --json the output is a single object: the source, one result per target in argument
    // order, each with ok and a null error, and a null top-level error.
    EXPECT_EQ(json::parse(run.out), (json{{"source", source},
                                          {"results",
                                           {{{"file", photo.string()}, {"ok", true}, {"error", nullptr}},
                                            {{"file", layered.string()}, {"ok", true}, {"error", nullptr}}}},
                                          {"error", nullptr}}));
    EXPECT_EQ(ModelIn(photo), "COOLPIX P1");
    EXPECT_EQ(ModelIn(layered), "COOLPIX P1");
}

TEST(WriteCommand, OneFailedTargetGivesStatusOneAndItsReason) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg", text = dir / "notes.txt";
    test::WriteFile(photo, test::EncodePicture(test::Ramps(64, 48)));
    test::WriteFile(text, test::BytesOf("plain text\n"));
    const std::string source = Corpus("jpeg/Nikon_COOLPIX_P1.jpg").string();

    // The text target comes first. It fails with its reason and status 1, and the JPEG after it is
    // still written.
    test::TRun json_run = RunWrite({"--json", source, text.string(), photo.string()});
    EXPECT_EQ(json_run.status, 1);
    json result = json::parse(json_run.out);
    EXPECT_TRUE(result["error"].is_null());
    EXPECT_EQ(result["results"][0],
              (json{{"file", text.string()}, {"ok", false}, {"error", "Unsupported graphic format"}}));
    EXPECT_EQ(result["results"][1]["ok"], true);
    // The failed target keeps its bytes.
    EXPECT_EQ(test::ReadFile(text), test::BytesOf("plain text\n"));

    // The plain output has one line per target, in the order given, each ending in "written" or
    // "failed:" and the reason.
    test::TRun text_run = RunWrite({source, photo.string(), text.string()});
    EXPECT_EQ(text_run.status, 1);
    EXPECT_EQ(text_run.out,
              photo.string() + ": written\n" + text.string() + ": failed: Unsupported graphic format\n");
}

TEST(WriteCommand, RefusesASourceWithoutExifData) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg";
    const Bytes content = test::EncodePicture(test::Ramps(64, 48));
    test::WriteFile(photo, content);
    // An XMP packet alone is no Exif data; written, it would take the target's Exif data away.
    const std::string source = Corpus("jpeg/image01137.jpg").string();

    // A source without Exif data fails the whole run: the results list stays empty, the error
    // names the source, and the target keeps its bytes.
    test::TRun run = RunWrite({"--json", source, photo.string()});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(json::parse(run.out),
              (json{{"source", source}, {"results", json::array()}, {"error", "no Exif data in " + source}}));
    EXPECT_EQ(test::ReadFile(photo), content);
}

TEST(WriteCommand, WrongUsageGivesStatusTwoAndTouchesNothing) {
    test::TScratchDir dir;
    const fs::path photo = dir / "photo.jpg";
    const Bytes content = test::EncodePicture(test::Ramps(64, 48));
    test::WriteFile(photo, content);
    const std::string source = Corpus("jpeg/Canon_40D.jpg").string(), target = photo.string();
    // write has none of restore's options.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {source}, {"--jobs", "2", source, target}, {"--orientation", "keep", source, target}}) {
        // The trace shows the first argument, or nothing for the empty case.
        EXPECT_EQ(RunWrite(args).status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(test::ReadFile(photo), content);
    }
}

// The lines exiv2 prints for the keys with the given prefix; of a pointer to a directory only its
// key, since the directory moves.
std::vector<std::string> Exiv2Lines(const fs::path& file, const std::string& prefix) {
    // exiv2 -pa prints one line per tag, beginning with its key. rfind(prefix, 0) == 0 is a
    // starts-with test, and the key runs up to the first space.
    test::TRun run = test::RunCommand("exiv2 -pa " + test::ShellQuote(file.string()));
    std::vector<std::string> lines;
    std::istringstream text(run.out);
    for (std::string line; std::getline(text, line);) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::string key = line.substr(0, line.find(' '));
        // The value of Exif.Photo.InteroperabilityTag is the offset of the Iop directory, which
        // differs between source and target, so only the key is kept for comparison.
        lines.push_back(key == "Exif.Photo.InteroperabilityTag" ? key : line);
    }
    return lines;
}

// The raw XMP packet text as exiv2 prints it, so two files can be compared byte for byte.
std::string Exiv2Packet(const fs::path& file) {
    return test::RunCommand("exiv2 -px " + test::ShellQuote(file.string())).out;
}

// The bytes of every strip of the main chain's directories, where the file's offsets say.
std::vector<Bytes> Strips(const Bytes& file) {
    std::vector<Bytes> strips;
    auto stream = test::StreamOf(file);
    auto parser = OpenTiffParser(*stream);
    auto directories = parser->GetEnumerator();
    // SHORT values are read two bytes each and every other type four bytes each, from a buffer
    // sized to the tag's full data.
    auto values = [&](const TTiffTagInfo& info) {
        Bytes buffer(static_cast<size_t>(info.DataSize()));
        parser->ReadTagData(info, buffer.data());
        std::vector<uint32_t> out;
        for (int32_t i = 0; i < info.ElementCount; ++i) {
            if (info.DataType == tdShort) {
                uint16_t value;
                std::memcpy(&value, buffer.data() + 2 * i, 2);
                out.push_back(value);
            } else {
                uint32_t value;
                std::memcpy(&value, buffer.data() + 4 * i, 4);
                out.push_back(value);
            }
        }
        return out;
    };
    while (directories.MoveNext()) {
        std::vector<uint32_t> offsets, counts;
        for (const auto& info : *directories.Current()->TagInfo()) {
            if (info.ID == ttStripOffsets) offsets = values(info);
            if (info.ID == ttStripByteCounts) counts = values(info);
        }
        for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i) {
            // Widening to 64 bits keeps offset plus count from wrapping. A strip at 8 with 100
            // bytes in a 50-byte file reaches 108, which is past the end, so the rest of that
            // directory's strips are skipped.
            if (uint64_t{offsets[i]} + counts[i] > file.size()) break;
            strips.emplace_back(file.begin() + offsets[i], file.begin() + offsets[i] + counts[i]);
        }
    }
    return strips;
}

TEST(WriteCommand, SavesIntoATiffTargetAsExiv2ReadsIt) {
    // This test is skipped, not failed, when exiv2 is missing, unlike the time-shift tests, which
    // require it.
    if (test::RunCommand("command -v exiv2").status != 0) GTEST_SKIP() << "exiv2 is not installed";
    test::TScratchDir dir;
    const fs::path target = dir / "picture.tiff";
    const Bytes original = test::ReadFile(Corpus("tiff/Picoawards.tiff"));
    test::WriteFile(target, original);
    const fs::path source = Corpus("jpeg/DSCN0010.jpg");

    test::TRun run = RunWrite({source.string(), target.string()});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, target.string() + ": written\n");
    // For each group the target must list exactly the source's lines in the same order, and the
    // group must not be empty in the source, so an empty comparison cannot pass.
    for (const char* prefix : {"Exif.Photo.", "Exif.GPSInfo.", "Exif.Iop."}) {
        const std::vector<std::string> expected = Exiv2Lines(source, prefix);
        EXPECT_FALSE(expected.empty()) << prefix;
        std::vector<std::string> written = Exiv2Lines(target, prefix);
        ASSERT_EQ(written.size(), expected.size()) << prefix;
        for (size_t i = 0; i < written.size(); ++i) {
            // For the maker note the type and count must read Undefined 3308, and the bytes from
            // the first "  78 " in the source's line onward must match the target's at the same
            // place.
            if (expected[i].rfind("Exif.Photo.MakerNote ", 0) == 0) {
                // The camera declared the note 10 bytes shorter than its last entries reach; the
                // copy carries them, and its count says so.
                std::istringstream fields(written[i]);
                std::string key, type, count;
                fields >> key >> type >> count;
                EXPECT_EQ(type + " " + count, "Undefined 3308");
                const std::string bytes = expected[i].substr(expected[i].find("  78 "));
                EXPECT_EQ(written[i].substr(written[i].find("  78 "), bytes.size()), bytes);
                continue;
            }
            EXPECT_EQ(written[i], expected[i]) << prefix;
        }
    }
    const std::string packet = Exiv2Packet(source);
    EXPECT_FALSE(packet.empty());
    // The XMP packet travels unchanged.
    EXPECT_EQ(Exiv2Packet(target), packet);
    // The picture data of the original TIFF must sit byte for byte in the target's strips; an
    // empty list would make this comparison pass by default.
    const std::vector<Bytes> strips = Strips(original);
    ASSERT_FALSE(strips.empty());
    EXPECT_EQ(Strips(test::ReadFile(target)), strips);
    // The decoded picture, as an independent reader sees it: tiffcmp names each scanline that
    // differs (its exit status does not tell). The metadata tags differ on purpose.
    if (test::RunCommand("command -v tiffcmp").status == 0) {
        // stderr is merged into stdout and piped through cat, so only the text is checked.
        // "canline" matches both "Scanline" and "scanline".
        test::TRun compared =
            test::RunCommand("tiffcmp -t " + test::ShellQuote(Corpus("tiff/Picoawards.tiff").string()) + " " +
                             test::ShellQuote(target.string()) + " 2>&1 | cat");
        EXPECT_EQ(compared.out.find("canline"), std::string::npos) << compared.out;
        EXPECT_EQ(compared.out.find("SamplesPerPixel"), std::string::npos) << compared.out;
    }
}

// The rules of the TIFF format for tags a JPEG source holds or lacks: the source's content, checked
// there against the rules of JPEG files.
bool TiffRuleForTheSourcesTags(const std::string& warning) {
    // The first rule may appear anywhere in the warning; a warning must begin with "Missing
    // required ".
    return warning.find("is not allowed in TIFF") != std::string::npos ||
           warning.rfind("Missing required ", 0) == 0;
}

// Warnings that come from elsewhere than the layout, known by source and beginning: maker notes that
// cannot keep their place in the target and say how far they moved in an offset schema (which
// exiftool does not apply), notes whose entries reach beyond their declared count, and the IPTC
// block, which is written as UNDEFINED. Known by name, so that a new one fails instead of passing
// unseen.
const std::vector<std::pair<std::string, std::string>> NotTheLayouts = {
    {"35-empty.jpg", "[minor] Non-standard ExifIFD tag 0xea1d OffsetSchema"},
    {"Konica_Minolta_DiMAGE_Z3.jpg", "[minor] Non-standard ExifIFD tag 0xea1d OffsetSchema"},
    {"Konica_Minolta_DiMAGE_Z3.jpg", "[minor] Possibly incorrect maker notes offsets"},
    {"Konica_Minolta_DiMAGE_Z3.jpg", "[minor] Suspicious MakerNotes offset"},
    {"Nikon_COOLPIX_P1.jpg", "[minor] Bad format ("},
    {"DSCN0010.jpg", "[minor] Bad NikonScanIFD directory"},
    {"", "Non-standard format (undef) for IFD0 0x83bb IPTC-NAA"},
};

// An entry with an empty source name matches every source. The warning only has to begin with the
// entry's text, so "[minor] Bad format (" covers any detail that follows.
bool NotTheLayoutsDoing(const std::string& source, const std::string& warning) {
    return std::any_of(NotTheLayouts.begin(), NotTheLayouts.end(), [&](const auto& known) {
        return (known.first.empty() || known.first == source) && warning.rfind(known.second, 0) == 0;
    });
}

TEST(WriteCommand, TiffTargetsGetNoWarningNeitherTheSourceNorTheTargetHad) {
    if (!test::HaveExiftool()) GTEST_SKIP() << "exiftool is not installed";
    // Counts the successful writes, so the check at the end catches a run where every write was
    // refused and nothing was checked.
    int written = 0;
    for (const char* original : {"tiff/Picoawards.tiff", "tiff/Arbitro.tiff"}) {
        // The target's own warnings are read once from the corpus file and added to each source's
        // warnings, so only warnings neither file had count as new.
        const std::set<std::string> targetWarnings = test::ValidationWarnings(Corpus(original));
        for (const fs::path& source : test::RestoreSources()) {
            SCOPED_TRACE(std::string(original) + " from " + source.filename().string());
            test::TScratchDir dir;
            const fs::path target = dir / "picture.tiff";
            test::WriteFile(target, test::ReadFile(Corpus(original)));
            // Sources without Exif data and camera raws as targets are refused elsewhere.
            if (RunWrite({source.string(), target.string()}).status != 0) continue;
            ++written;
            std::set<std::string> before = test::ValidationWarnings(source);
            before.insert(targetWarnings.begin(), targetWarnings.end());
            std::set<std::string> added = test::NewWarnings(before, test::ValidationWarnings(target));
            // What remains after the TIFF-rule warnings and the known ones are removed must be
            // empty.
            std::erase_if(added, [&](const std::string& warning) {
                return TiffRuleForTheSourcesTags(warning) ||
                       NotTheLayoutsDoing(source.filename().string(), warning);
            });
            EXPECT_EQ(added, std::set<std::string>{});
        }
    }
    EXPECT_GT(written, 0);
}

// A DNG target is refused with status 1 and a reason naming the file, and its bytes stay as they
// were.
TEST(WriteCommand, RefusesACameraRawTargetAndLeavesIt) {
    test::TScratchDir dir;
    const fs::path target = dir / "raw.dng";
    const Bytes original = test::ReadFile(Corpus("raw/IMG_1361.dng"));
    test::WriteFile(target, original);
    const std::string source = Corpus("jpeg/DSCN0010.jpg").string();

    test::TRun run = RunWrite({source, target.string()});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, target.string() + ": failed: " + target.string() +
                           " is a camera raw file; its maker's private structures are not rewritten\n");
    EXPECT_EQ(test::ReadFile(target), original);
}

}  // namespace
}  // namespace lumivo
