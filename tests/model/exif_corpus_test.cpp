// Sections loaded from the Exif blocks of real pictures, whole and damaged.
#include <gtest/gtest.h>

#include <random>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/model/exif_section.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::Bytes;

// The TIFF structure of a picture's first Exif segment.
Bytes ExifBlockOf(const std::filesystem::path& file) {
    // The whole picture is read into memory and only APP1 segments are asked for, so every other
    // marker is passed over before the Exif check runs.
    auto stream = test::StreamOf(test::ReadFile(file));
    for (const auto& segment : ScanJPEGSegments(*stream, {jmAPP1})) {
        // Only the first segment that passes IsExifBlock is used. A picture without one returns an
        // empty result, which the test takes as a reason to skip that file.
        if (segment->IsExifBlock(true)) {
            const uint8_t* p = segment->Data().Memory();
            // The first six bytes of the segment data are the Exif signature. Dropping them leaves
            // the TIFF structure starting at offset zero.
            return Bytes(p + 6, p + segment->Data().Size());
        }
    }
    return {};
}

// Loads every directory and sub-directory into sections and reads every tag as text.
int LoadAndRead(const Bytes& block) {
    auto stream = test::StreamOf(block);
    int tags = 0;
    try {
        auto parser = OpenTiffParser(*stream);
        for (const auto& directory : parser->GetEnumerator()) {
            // Directory index 0 becomes the general section and every later directory in the chain
            // becomes a thumbnail section, whatever it holds.
            TExifSection section(nullptr, directory->DirIndex() == 0 ? esGeneral : esThumbnail);
            section.LoadFromDirectory(*directory, false);
            for (TExifTag* tag : section.Tags()) {
                tag->AsString();
                ++tags;
                std::shared_ptr<IFoundTiffDirectory> sub;
                // Every tag is offered to OpenSubDirectory. Only one that points to a
                // sub-directory yields a second section, loaded as esDetails. Directories below
                // that level are not followed.
                if (parser->OpenSubDirectory(*tag, sub)) {
                    TExifSection subSection(nullptr, esDetails);
                    subSection.LoadFromDirectory(*sub, false);
                    for (TExifTag* subTag : subSection.Tags()) {
                        subTag->AsString();
                        ++tags;
                    }
                }
            }
        }
    } catch (const EInvalidTiffData&) {
    }
    // After EInvalidTiffData the count reached so far is returned, so a damaged block reports the
    // tags read before the fault. Any other exception leaves the function and fails the test.
    return tags;
}

TEST(ExifCorpus, SectionsLoadFromRealAndDamagedExifBlocks) {
    // A fixed seed gives the same damage on every run, so a failure can be reproduced.
    std::mt19937 random(4242);
    for (const auto& file : test::CorpusJpegs()) {
        SCOPED_TRACE(file.filename().string());
        Bytes block = ExifBlockOf(file);
        if (block.empty()) continue;
        // Only the whole block must yield at least one tag. The damaged loads below pass as long
        // as they neither crash nor throw anything but EInvalidTiffData.
        EXPECT_GT(LoadAndRead(block), 0);
        for (int round = 0; round < 100; ++round) {
            Bytes damaged = block;
            // Changes are confined to the first 2048 bytes, or the whole block if it is shorter,
            // so the eight random writes land near the TIFF header.
            size_t area = std::min<size_t>(damaged.size(), 2048);
            for (int k = 0; k < 8; ++k) damaged[random() % area] = static_cast<uint8_t>(random());
            LoadAndRead(damaged);
            // The block is also cut to a random length from 0 to size − 1, so reads run past the
            // end. For example, a 5000-byte block may be cut to 37 bytes. The modulo is safe
            // because empty blocks were skipped above.
            LoadAndRead(
                Bytes(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(random() % block.size())));
        }
    }
}

}  // namespace
}  // namespace lumivo
