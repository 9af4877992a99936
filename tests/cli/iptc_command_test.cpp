// Runs lumivo-cli iptc as a script would, and checks that restore and write carry IPTC data, with
// exiv2 as the outside reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "exif/base/jpeg_header_parser.h"
#include "exif/iptc/iptc_data.h"
#include "restore/picture_fixtures.h"
#include "support/cli_runner.h"
#include "support/exiv2_iptc.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using test::Bytes;
using test::IIMDataset;
using test::TIPTCDataset;

// Asks the shell whether exiv2 is on the PATH with command -v, which ends with status 0 only when
// the program is found. The exiv2 comparisons below skip, or drop out, when it is not.
bool HaveExiv2() {
    return test::RunCommand("command -v exiv2").status == 0;
}

// Turns the datasets array of the --json output into record, dataset and value triples, then hands
// them to test::InDatasetOrder before they are compared with exiv2's list.
std::vector<TIPTCDataset> DatasetsOf(const json& result) {
    std::vector<TIPTCDataset> datasets;
    for (const auto& d : result["datasets"])
        datasets.push_back({d["record"].get<int>(), d["dataset"].get<int>(), d["value"].get<std::string>()});
    return test::InDatasetOrder(std::move(datasets));
}

// Runs iptc --json on one file and parses its standard output. A non-zero status is recorded with
// the EXPECT, which does not stop the test, so the callers' field checks still run.
json Iptc(const fs::path& file) {
    test::TRun run = test::RunCli({"iptc", "--json", file.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    return json::parse(run.out);
}

// Every corpus JPEG, plus one PSD and two TIFF files, must list the same datasets exiv2 reads. The
// utf8 flag must follow whether dataset 1:90 holds the UTF-8 marker.
TEST(IptcCommand, ReadsTheSamplesAsExiv2Does) {
    if (!HaveExiv2()) GTEST_SKIP() << "exiv2 is not installed";
    std::vector<fs::path> files = test::CorpusJpegs();
    for (const char* other : {"psd/exiv2-photoshop.psd", "tiff/Arbitro.tiff", "tiff/Picoawards.tiff"})
        files.push_back(test::CorpusDir() / other);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        json result = Iptc(file);
        EXPECT_EQ(result["file"], file.string());
        EXPECT_TRUE(result["error"].is_null());
        const std::vector<TIPTCDataset> datasets = DatasetsOf(result);
        EXPECT_EQ(datasets, test::Exiv2IPTCDatasets(file).value());
        // The UTF-8 marker is the envelope's coded character set.
        bool marked = false;
        for (const auto& d : datasets)
            marked = marked || (d.record == 1 && d.dataset == 90 && d.value == "\x1B%G");
        // The flag is checked only for files that yielded datasets. For a file without any, the
        // test makes no claim about utf8.
        if (!datasets.empty()) {
            EXPECT_EQ(result["utf8"], marked);
        }
    }
}

// Builds a JPEG whose APP13 Photoshop segment holds a hand-made IIM stream. It then checks the
// typed properties derived from it, exiv2's view of the same file and the plain text listing.
TEST(IptcCommand, PrintsTheTypedPropertiesOfAFileMadeForIt) {
    test::TScratchDir dir;
    const fs::path file = dir / "made.jpg";
    // The values below are chosen for the properties checks. 2:10 "3" must read as Urgency ipHigh.
    // 2:55 "20130501" with 2:60 "140327+0200" must give DateTimeCreated 2013-05-01T14:03:27, with
    // no offset kept. 2:80 "Anna" and 2:85 "Fotografin" must form one byline pair. 2:42 "02" must
    // read as ActionAdvised iaObjectReplace. The second entry is given as raw bytes rather than
    // through IIMDataset, and RecordVersion 4 is expected from it.
    Bytes iim =
        test::Concat({IIMDataset(1, 90, "\x1B%G"), Bytes{0x1C, 2, 0, 0, 2, 0, 4}, IIMDataset(2, 10, "3"),
                      IIMDataset(2, 25, "Berg"), IIMDataset(2, 25, "Schnee"), IIMDataset(2, 55, "20130501"),
                      IIMDataset(2, 60, "140327+0200"), IIMDataset(2, 80, "Anna"),
                      IIMDataset(2, 85, "Fotografin"), IIMDataset(2, 90, "Zürich"), IIMDataset(2, 42, "02")});
    test::WriteFile(file, test::Jpeg({test::PhotoshopApp13({test::AdobeBlock(AdobeIPTCBlockID, iim)})}));

    json result = Iptc(file);
    EXPECT_EQ(result["utf8"], true);
    const json& p = result["properties"];
    EXPECT_EQ(p["RecordVersion"], 4);
    EXPECT_EQ(p["Urgency"], "ipHigh");
    EXPECT_EQ(p["Keywords"], json({"Berg", "Schnee"}));
    EXPECT_EQ(p["DateCreated"], "2013-05-01");
    EXPECT_EQ(p["DateTimeCreated"], "2013-05-01T14:03:27");
    EXPECT_EQ(p["BylineDetails"], json::array({json::array({"Anna", "Fotografin"})}));
    EXPECT_EQ(p["PSCreator"], "Anna");
    EXPECT_EQ(p["City"], "Zürich");
    EXPECT_EQ(p["ActionAdvised"], "iaObjectReplace");
    // Properties whose datasets the stream lacks must read as null.
    for (const char* missing : {"ModelVersion", "Destination", "EnvelopePriority", "DateSent", "Contacts"})
        EXPECT_TRUE(p[missing].is_null()) << missing;
    // Optional here: the property checks above need no outside reader, so only this comparison
    // depends on exiv2.
    if (HaveExiv2()) {
        EXPECT_EQ(DatasetsOf(result), test::Exiv2IPTCDatasets(file).value());
    }

    // Without --json, each dataset prints as a "record:dataset value" line and each property as a
    // "Name: value" line, with the repeated keywords joined by "; ".
    test::TRun text = test::RunCli({"iptc", file.string()});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("2:25 Berg\n2:25 Schnee\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Keywords: Berg; Schnee\n"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("Destination:"), std::string::npos) << "missing properties are left out";
}

// A text file and a path that does not exist must both end with status 1. Both must still print a
// JSON document that carries an error string.
TEST(IptcCommand, FailsClearlyOnWhatItCannotRead) {
    test::TScratchDir dir;
    const fs::path text = dir / "notes.txt";
    test::WriteFile(text, test::BytesOf("just words"));
    for (const fs::path& file : {text, dir / "absent.jpg"}) {
        SCOPED_TRACE(file.string());
        test::TRun run = test::RunCli({"iptc", "--json", file.string()});
        EXPECT_EQ(run.status, 1);
        json result = json::parse(run.out);
        EXPECT_TRUE(result["error"].is_string());
        // empty() is true for a null value as well as for an empty array, so either form passes.
        EXPECT_TRUE(result["datasets"].empty());
    }
}

// Carrying IPTC data in restore and write.

const std::shared_ptr<IAdobeResBlock> Resolution = test::AdobeBlock(1005, Bytes(16, 7));

// An edited copy of a photo that has IPTC data and a resource of its own in a Photoshop segment.
Bytes EditWithOwnIPTC(const fs::path& photo) {
    // Inserts a new APP13 segment right after the first two bytes, the JPEG start-of-image marker.
    // The copy then carries a Photoshop segment with resource 1005 followed by an IPTC resource
    // that holds the single keyword "own".
    Bytes edited = test::EditedCopy(photo);
    Bytes app13 =
        test::PhotoshopApp13({Resolution, test::AdobeBlock(AdobeIPTCBlockID, IIMDataset(2, 25, "own"))});
    edited.insert(edited.begin() + 2, app13.begin(), app13.end());
    return edited;
}

// Collects the type IDs of the Photoshop resource blocks in the APP13 segments, in the order the
// library's own segment scanner returns them. exiv2 plays no part in this.
std::vector<uint16_t> PhotoshopResources(const fs::path& file) {
    auto stream = test::StreamOf(test::ReadFile(file));
    std::vector<uint16_t> ids;
    for (const auto& segment : ScanJPEGSegments(*stream, {jmAPP13})) {
        for (const auto& block : segment->GetEnumerator()) ids.push_back(block->TypeID());
    }
    return ids;
}

// Restore must replace the destination's own IPTC with the source's and keep resource 1005 ahead
// of the IPTC block. Run a second time, it must give identical bytes. With --no-iptc it must leave
// the single keyword "own" in place.
TEST(IptcCarry, RestoreCarriesTheSourcesDatasetsAndKeepsTheOtherResources) {
    if (!HaveExiv2()) GTEST_SKIP() << "exiv2 is not installed";
    test::TScratchDir dir;
    const fs::path source = test::CorpusDir() / "jpeg/BlueSquare.jpg";
    const fs::path carried = dir / "carried.jpg", kept = dir / "kept.jpg";
    test::WriteFile(carried, EditWithOwnIPTC(test::CorpusDir() / "jpeg/DSCN0010.jpg"));
    // kept starts as a byte copy of carried before any restore, so the --no-iptc run begins from
    // the same file.
    test::WriteFile(kept, test::ReadFile(carried));

    test::TRun run = test::RunCli({"restore", "--quiet", source.string(), carried.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(test::Exiv2IPTCDatasets(carried).value(), test::Exiv2IPTCDatasets(source).value());
    // The carried data takes the place of the destination's own; the resources keep their order.
    EXPECT_EQ(PhotoshopResources(carried), (std::vector<uint16_t>{1005, AdobeIPTCBlockID}));
    // Snapshot for the idempotence check: a second restore over an already restored file must not
    // add or reorder anything.
    const Bytes once = test::ReadFile(carried);
    ASSERT_EQ(test::RunCli({"restore", "--quiet", source.string(), carried.string()}).status, 0);
    EXPECT_EQ(test::ReadFile(carried), once) << "restoring twice gives the same bytes";

    ASSERT_EQ(test::RunCli({"restore", "--quiet", "--no-iptc", source.string(), kept.string()}).status, 0);
    EXPECT_EQ(test::Exiv2IPTCDatasets(kept).value(), (std::vector<TIPTCDataset>{{2, 25, "own"}}));
}

// A source without IPTC data, Canon_40D.jpg, must leave unchanged both the edited JPEG's own
// keyword and the IPTC a TIFF was given.
TEST(IptcCarry, ASourceWithoutIPTCDataLeavesTheDestinationsOwn) {
    if (!HaveExiv2()) GTEST_SKIP() << "exiv2 is not installed";
    test::TScratchDir dir;
    const fs::path edited = dir / "edited.jpg";
    test::WriteFile(edited, EditWithOwnIPTC(test::CorpusDir() / "jpeg/DSCN0010.jpg"));
    const fs::path tiff = dir / "picture.tiff";
    fs::copy_file(test::CorpusDir() / "tiff/Arbitro.tiff", tiff);
    // The TIFF first gets IPTC of its own by a write from BlueSquare.jpg. It is checked to be
    // non-empty, so the later comparison has something to lose.
    ASSERT_EQ(
        test::RunCli({"write", (test::CorpusDir() / "jpeg/BlueSquare.jpg").string(), tiff.string()}).status,
        0);
    ASSERT_FALSE(test::Exiv2IPTCDatasets(tiff).value().empty());

    const fs::path source = test::CorpusDir() / "jpeg/Canon_40D.jpg";
    ASSERT_EQ(test::RunCli({"restore", "--quiet", source.string(), edited.string()}).status, 0);
    EXPECT_EQ(test::Exiv2IPTCDatasets(edited).value(), (std::vector<TIPTCDataset>{{2, 25, "own"}}));
    // Snapshot taken after the first write, so the write from Canon_40D below is compared against
    // the IPTC the TIFF already held.
    const std::vector<TIPTCDataset> tiffIPTC = test::Exiv2IPTCDatasets(tiff).value();
    ASSERT_EQ(test::RunCli({"write", source.string(), tiff.string()}).status, 0);
    EXPECT_EQ(test::Exiv2IPTCDatasets(tiff).value(), tiffIPTC);
}

// Targets of every format with IPTC data of their own, and a TIFF source whose IPTC data sits in
// the same main directory as its Exif tags.
TEST(IptcCarry, WriteCarriesIntoEveryFormatAndNoIptcLeavesEachTargetsOwn) {
    if (!HaveExiv2()) GTEST_SKIP() << "exiv2 is not installed";
    test::TScratchDir dir;
    const fs::path source = dir / "source.tiff";
    fs::copy_file(test::CorpusDir() / "tiff/Arbitro.tiff", source);
    // source.tiff gets BlueSquare's IPTC by a write. That IPTC then sits in the same main
    // directory as the Exif tags, as the comment above the test states.
    ASSERT_EQ(
        test::RunCli({"write", (test::CorpusDir() / "jpeg/BlueSquare.jpg").string(), source.string()}).status,
        0);
    const std::vector<TIPTCDataset> sourceIPTC = test::Exiv2IPTCDatasets(source).value();
    ASSERT_FALSE(sourceIPTC.empty());

    // Three targets, each with IPTC of its own: the edited JPEG with keyword "own", the corpus PSD
    // as it is, and a TIFF given IPTC by a write from no_exif.jpg.
    std::vector<fs::path> targets = {dir / "edited.jpg", dir / "photoshop.psd", dir / "picture.tiff"};
    test::WriteFile(targets[0], EditWithOwnIPTC(test::CorpusDir() / "jpeg/DSCN0010.jpg"));
    fs::copy_file(test::CorpusDir() / "psd/exiv2-photoshop.psd", targets[1]);
    fs::copy_file(test::CorpusDir() / "tiff/Picoawards.tiff", targets[2]);
    ASSERT_EQ(test::RunCli({"write", (test::CorpusDir() / "jpeg/no_exif.jpg").string(), targets[2].string()})
                  .status,
              0);
    std::vector<std::vector<TIPTCDataset>> own;
    for (const auto& target : targets) {
        own.push_back(test::Exiv2IPTCDatasets(target).value());
        ASSERT_FALSE(own.back().empty()) << target;
        // Each target's own datasets must differ from the source's. Otherwise the --no-iptc check
        // and the carry check could not tell the two outcomes apart.
        ASSERT_NE(own.back(), sourceIPTC) << target;
    }

    // One write call covers all targets. --no-iptc sits at index 1 of args, which the erase
    // further down relies on.
    std::vector<std::string> args = {"write", "--no-iptc", source.string()};
    for (const auto& target : targets) args.push_back(target.string());
    ASSERT_EQ(test::RunCli(args).status, 0);
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(targets[i].filename().string());
        EXPECT_EQ(test::Exiv2IPTCDatasets(targets[i]).value(), own[i]);
    }

    // Erasing index 1 drops --no-iptc, so the same command repeats with carrying on, over targets
    // that still hold their own data.
    args.erase(args.begin() + 1);
    ASSERT_EQ(test::RunCli(args).status, 0);
    for (const auto& target : targets) {
        SCOPED_TRACE(target.filename().string());
        EXPECT_EQ(test::Exiv2IPTCDatasets(target).value(), sourceIPTC);
        // Rereads each target through the library's own TIPTCData as well as through exiv2. The
        // expected keywords are those source.tiff holds after the write from BlueSquare.jpg.
        TIPTCData reread;
        ASSERT_TRUE(reread.LoadFromGraphic(target.string()));
        EXPECT_EQ(reread.Keywords(),
                  (TIPTCStringArray{"XMP", "Blue Square", "test file", "Photoshop", ".jpg"}));
    }
}

}  // namespace
}  // namespace lumivo
