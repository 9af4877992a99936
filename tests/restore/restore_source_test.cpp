// A restore's source holds only what its metadata is read from, up to a cap, and every load from
// it gives what a load of the file gives.
#include "exif/restore/restore_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "exif/iptc/iptc_data.h"
#include "exif/model/exif_section.h"
#include "exif/platform/file_stream.h"
#include "exif/platform/memory_stream.h"
#include "restore/picture_fixtures.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TScratchDir;

// The size 4 << 30 is 4294967296 bytes, one more than the largest 32-bit unsigned value, so a file
// resized to it is longer than any 32-bit length can express. The bytes resize_file adds past the
// old end read back as zeros.
constexpr int64_t FourGiB = int64_t{4} << 30;

// Every tag as loaded, section by section, and the thumbnail's bytes.
std::string Fingerprint(TExifData& data) {
    // Two loads give equal text only if every section lists the same tags in the same order, each
    // with the same ID, data type, element count and raw value bytes, followed by the same
    // thumbnail bytes.
    std::string text;
    // Walks every integer from esGeneral through esMakerNote and casts it back to a section kind,
    // so every kind in that range is printed, even when it has no tags.
    for (int k = esGeneral; k <= esMakerNote; ++k) {
        text += "section " + std::to_string(k) + "\n";
        for (TExifTag* tag : data[static_cast<TExifSectionKind>(k)].Tags()) {
            text += std::to_string(tag->ID()) + " " + std::to_string(tag->DataType()) + " " +
                    std::to_string(tag->ElementCount()) + " ";
            text.append(reinterpret_cast<const char*>(tag->DataBytes()), static_cast<size_t>(tag->DataSize()));
            text += "\n";
        }
    }
    if (data.HasThumbnail()) {
        TMemoryStream thumbnail;
        // The thumbnail is saved into a memory stream and its bytes appended last, so a thumbnail
        // that differs by a single byte changes the fingerprint.
        data.Thumbnail().SaveToStream(thumbnail);
        text.append(reinterpret_cast<const char*>(thumbnail.Memory()), static_cast<size_t>(thumbnail.Size()));
    }
    return text;
}

std::string FingerprintOfFile(const fs::path& file) {
    TExifData data;
    // EXPECT rather than ASSERT: a failed load is reported, and the empty data it leaves is still
    // fingerprinted, so the comparison in the caller also shows the difference.
    EXPECT_TRUE(data.LoadFromGraphic(file.string())) << file;
    return Fingerprint(data);
}

std::string FingerprintFrom(const TRestoreSource& source) {
    TExifData data;
    EXPECT_TRUE(source.LoadInto(data));
    return Fingerprint(data);
}

Bytes IPTCOfFile(const fs::path& file) {
    // Reads the IPTC bytes straight from the file, opened read-only with other writers shut out,
    // as the reference for what the source keeps.
    TFileStream stream(file.string(), fmOpenRead | fmShareDenyWrite);
    return ReadIPTCBytes(stream);
}

// A sample that fails to load or loads without tags must make the constructor throw
// ERestoreSourceError. Any other sample must load the same fingerprint and the same IPTC bytes as
// its file, and hold no more than the file's size plus one THeldPages::PageSize, which lets the
// held total round up by less than a page.
TEST(RestoreSource, EverySampleLoadsAsItsFileDoesAndHoldsNoMoreThanTheFile) {
    for (const fs::path& file : test::RestoreSources()) {
        SCOPED_TRACE(file.string());
        TExifData direct;
        if (!direct.LoadFromGraphic(file.string()) || direct.Empty()) {
            EXPECT_THROW(TRestoreSource(file.string(), true), ERestoreSourceError);
            continue;
        }
        const TRestoreSource source(file.string(), true);
        EXPECT_EQ(FingerprintFrom(source), FingerprintOfFile(file));
        const Bytes iptc = IPTCOfFile(file);
        EXPECT_EQ(Bytes(source.IPTC().begin(), source.IPTC().end()), iptc);
        EXPECT_LE(source.HeldBytes(), static_cast<int64_t>(fs::file_size(file)) + THeldPages::PageSize);
    }
}

// A small JPEG is extended to 4 GiB of zeros; the source must still read its tags and pixel size
// while holding fewer bytes than the unextended JPEG itself, so neither the zeros nor the whole
// picture are read.
TEST(RestoreSource, AJpegFollowedByAHugeHoleHoldsOnlyItsHead) {
    TScratchDir dir;
    const fs::path photo = test::CorpusDir() / "jpeg/35-empty.jpg";
    const fs::path sparse = dir / "sparse.jpg";
    fs::copy_file(photo, sparse);
    fs::resize_file(sparse, FourGiB);

    const TRestoreSource source(sparse.string(), true);

    EXPECT_LT(source.HeldBytes(), static_cast<int64_t>(fs::file_size(photo)));
    EXPECT_EQ(FingerprintFrom(source), FingerprintOfFile(photo));
    ASSERT_TRUE(source.PixelSize());
}

// A zero-length file grown to 4 GiB holds only zeros; it must fail with exactly the message given
// for any file without Exif data. FAIL is reached only if the constructor returns.
TEST(RestoreSource, ASparseFileWithoutPictureFailsAsAnyFileWithoutExifData) {
    TScratchDir dir;
    const fs::path empty = dir / "empty.jpg";
    test::WriteFile(empty, {});
    fs::resize_file(empty, FourGiB);
    try {
        TRestoreSource source(empty.string(), true);
        FAIL() << "loaded";
    } catch (const ERestoreSourceError& e) {
        EXPECT_EQ(e.Message(), "no Exif data in " + empty.string());
    }
}

// The third constructor argument caps the bytes held. needed is what an uncapped load holds, so a
// cap of exactly needed must load. For needed - 1, and for 4096, the load must throw a message
// naming the file and the cap: with a cap of 4096 the message says "more than the 4096 bytes".
TEST(RestoreSource, MetadataBeyondTheCapIsRefusedNamingFileAndCap) {
    const fs::path photo = test::CorpusDir() / "jpeg/DSCN0010.jpg";
    const int64_t needed = TRestoreSource(photo.string(), true).HeldBytes();
    EXPECT_NO_THROW(TRestoreSource(photo.string(), true, needed));
    for (int64_t cap : {needed - 1, int64_t{4096}}) {
        try {
            TRestoreSource source(photo.string(), true, cap);
            FAIL() << "loaded with a cap of " << cap;
        } catch (const ERestoreSourceError& e) {
            EXPECT_EQ(e.Message(), "cannot load " + photo.string() + ": its metadata needs more than the " +
                                       std::to_string(cap) + " bytes one source may hold");
        }
    }
}

}  // namespace
}  // namespace lumivo
