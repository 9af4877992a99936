// The segment walk on real pictures, whole and damaged.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;

// What the walk must find in each sample: the kinds of metadata segments present.
const std::map<std::string, std::set<std::string>> ExpectedKinds = {
    {"35-empty.jpg", {"exif"}},
    {"BlueSquare.jpg", {"exif", "xmp", "photoshop"}},
    {"Canon_40D.jpg", {"exif"}},
    {"Canon_DIGITAL_IXUS_400.jpg", {"exif", "xmp"}},
    {"DSCN0010.jpg", {"exif", "xmp"}},
    {"Fujifilm_FinePix6900ZOOM.jpg", {"exif"}},
    {"Kodak_CX7530.jpg", {"exif"}},
    {"Konica_Minolta_DiMAGE_Z3.jpg", {"exif"}},
    {"Nikon_COOLPIX_P1.jpg", {"exif"}},
    {"Panasonic_DMC-FZ30.jpg", {"exif"}},
    {"fujifilm-finepix40i.jpg", {"exif"}},
    {"image01137.jpg", {"xmp"}},
    {"landscape_6.jpg", {"exif"}},
    {"long_description.jpg", {"exif", "xmp"}},
    {"nikon-e950.jpg", {"exif", "photoshop"}},
    {"no_exif.jpg", {"exif", "xmp", "photoshop"}},
};

// For each sample, checks that the walk ends at an EOI in the file's last two bytes and that the
// header segments leave no gaps. It also checks that the kinds of metadata found match
// ExpectedKinds.
TEST(JPEGCorpus, EveryPictureWalksFromSOIToEOI) {
    for (const auto& path : test::CorpusJpegs()) {
        SCOPED_TRACE(path.filename().string());
        Bytes file = test::ReadFile(path);
        auto stream = test::StreamOf(file);
        std::set<std::string> kinds;
        // The first segment follows the two-byte SOI at offset 2.
        int64_t expectedOffset = 2;
        std::shared_ptr<IFoundJPEGSegment> last;
        for (const auto& segment : ScanJPEGSegments(*stream, TJPEGMarkers::All())) {
            // The EOI sits behind the scan data, so it is left out of the gap check.
            if (segment->MarkerNum() != 0xD9) {
                // Header segments follow each other without gaps in these files.
                EXPECT_EQ(segment->Offset(), expectedOffset);
                expectedOffset += segment->TotalSize();
            }
            if (segment->IsExifBlock(true)) kinds.insert("exif");
            if (segment->IsXMPBlock(true)) kinds.insert("xmp");
            // Every Photoshop block inside an APP13 segment must load cleanly, and there must be
            // at least one.
            if (segment->IsAdobeApp13()) {
                kinds.insert("photoshop");
                auto blocks = segment->GetEnumerator();
                int count = 0;
                while (blocks->MoveNext()) {
                    EXPECT_TRUE(blocks->Current()->LoadedCleanly());
                    ++count;
                }
                EXPECT_GT(count, 0);
            }
            last = segment;
        }
        ASSERT_TRUE(last);
        EXPECT_EQ(last->MarkerNum(), 0xD9);
        // The last segment reported must be the EOI, starting two bytes before the end of the
        // file.
        EXPECT_EQ(last->Offset(), static_cast<int64_t>(file.size()) - 2);
        auto expected = ExpectedKinds.find(path.filename().string());
        // Adding a picture to the corpus requires adding its expected kinds as well.
        ASSERT_NE(expected, ExpectedKinds.end()) << "a sample without expectations";
        EXPECT_EQ(kinds, expected->second);
    }
}

// Walks to the end; a damaged file may raise the library's or the stream's errors, nothing else.
void WalkDamaged(const Bytes& bytes) {
    auto stream = test::StreamOf(bytes);
    try {
        // Beyond walking the file, the block tests and the enumeration run the inner parsers over
        // the damaged bytes. Errors of any type other than the two caught here escape and fail the
        // test.
        for (const auto& segment : ScanJPEGSegments(*stream, TJPEGMarkers::All())) {
            segment->IsExifBlock(true);
            segment->IsXMPBlock(true);
            segment->IsIPTCBlock(true);
            auto blocks = segment->GetEnumerator();
            while (blocks->MoveNext()) blocks->Current()->IsIPTCBlock(true);
        }
    } catch (const EVelkExifException&) {
    } catch (const EStreamError&) {
    }
}

TEST(JPEGCorpus, TruncatedAndCorruptedPicturesNeverCrashTheWalk) {
    std::mt19937 random(20261216);
    for (const auto& path : test::CorpusJpegs()) {
        SCOPED_TRACE(path.filename().string());
        Bytes file = test::ReadFile(path);
        // Cut inside the header area, where every byte matters, and at a few places further on.
        size_t header = std::min<size_t>(file.size(), 40000);
        // The step is 1 + cut / 64. It cuts at every byte below 64, then farther apart, for
        // example in steps of 11 from cut 640.
        for (size_t cut = 0; cut < header; cut += 1 + cut / 64) {
            WalkDamaged(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)));
        }
        for (int round = 0; round < 200; ++round) {
            // Each round replaces four random bytes of the header part. The fixed seed repeats the
            // same damage on every run.
            Bytes damaged(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(header));
            for (int k = 0; k < 4; ++k) {
                size_t at = random() % header;
                damaged[at] = static_cast<uint8_t>(random());
            }
            WalkDamaged(damaged);
        }
    }
}

}  // namespace
}  // namespace lumivo
