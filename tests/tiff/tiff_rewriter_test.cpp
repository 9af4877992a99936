/*
 * Exercises RebuildTiffStream, which reads a TIFF structure and writes it out again in a fresh
 * layout. An optional ITiffRewriteCallback steers it by adding tags, filtering old ones, adding
 * sub-directories or ignoring directories, and Rebuild runs it between memory streams. TDescriber
 * renders a structure as offset-free text so a rebuilt file can be compared with its source;
 * ExpectSound checks that every directory loads cleanly, that IDs ascend and that image blocks lie
 * inside the file. The tests cover image data carried over or dropped, tag order, even alignment,
 * maker notes kept in place, the simple callback, damaged inputs, real files checked against
 * exiv2, and camera raw detection.
 */
#include "exif/tiff/tiff_rewriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "exif/base/exif_exceptions.h"
#include "exif/tiff/tag_ids.h"
#include "support/raw_fixtures.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"
#include "support/tiff_layout.h"

namespace lumivo {
namespace {

using test::BuildTiff;
using test::Bytes;
using test::StreamOf;
using test::TTiffDir;
using test::TTiffEntry;

constexpr TTiffTagID ttNewSubfileType = 254;

// The written bytes together with what RebuildTiffStream reported about the run.
struct TRebuilt {
    Bytes bytes;
    TTiffRebuildResult result;
};

// The writer must leave the output positioned at its end; the result is then read back with
// ContentOf.
TRebuilt Rebuild(const Bytes& input, ITiffRewriteCallback* callback = nullptr) {
    auto in = StreamOf(input);
    TMemoryStream out;
    TRebuilt rebuilt;
    rebuilt.result = RebuildTiffStream(*in, out, callback);
    EXPECT_EQ(out.Position(), out.Size());
    rebuilt.bytes = test::ContentOf(out);
    return rebuilt;
}

// Reads a 32-bit value at a byte position in the given byte order: the bytes 08 00 00 00 give 8
// little-endian.
uint32_t Get32(const Bytes& b, size_t at, bool big) {
    return big ? uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]
               : uint32_t(b[at + 3]) << 24 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 1]) << 8 | b[at];
}

// Appends data to a built structure and answers its offset.
uint32_t Append(Bytes& file, const Bytes& data) {
    auto at = static_cast<uint32_t>(file.size());
    file.insert(file.end(), data.begin(), data.end());
    // The returned offset is the old file size, where the data now starts.
    return at;
}

// Reads an offset or count array as host-order numbers: SHORT values two bytes apart, every other
// type four bytes apart. The buffer holds at least 4 bytes, room for a value kept in the entry
// even when DataSize is smaller; a single SHORT has a DataSize of 2.
std::vector<uint32_t> LongWords(ITiffParser& parser, const TTiffTagInfo& info) {
    std::vector<uint8_t> raw(static_cast<size_t>(std::max(info.DataSize(), 4)));
    parser.ReadTagData(info, raw.data());
    std::vector<uint32_t> values;
    for (int32_t i = 0; i < info.ElementCount; ++i) {
        if (info.DataType == tdShort) {
            uint16_t w;
            std::memcpy(&w, raw.data() + 2 * i, 2);
            values.push_back(w);
        } else {
            uint32_t v;
            std::memcpy(&v, raw.data() + 4 * i, 4);
            values.push_back(v);
        }
    }
    return values;
}

// The IDs that lead to sub-directories, in the types that can hold an offset; such an ID with
// another type is described as plain data.
bool IsPointer(const TTiffTagInfo& t) {
    bool pointerID =
        t.ID == ttExifOffset || t.ID == ttGPSOffset || t.ID == ttInteropOffset || t.ID == ttSubIFDs;
    return pointerID && (t.DataType == tdLong || t.DataType == tdIfd || t.DataType == tdSLong);
}

// A structure as its tags and picture data read: one line per tag, in ID order, sub-directories
// described where they are pointed to, image offsets replaced by the bytes they lead to. Offsets
// themselves never appear, so a rewritten structure describes as its source does. Image data that
// does not lie in the file is described as absent together with its tags.
class TDescriber {
public:
    // FStream is declared before FParser, so it is built first and the parser is opened on a
    // stream that already exists.
    explicit TDescriber(const Bytes& bytes) : FStream(StreamOf(bytes)), FParser(OpenTiffParser(*FStream)) {}

    // One heading per chain directory, followed by its tags indented by two spaces.
    std::string Describe() {
        std::ostringstream out;
        auto chain = FParser->GetEnumerator();
        while (chain.MoveNext()) {
            auto dir = chain.Current();
            out << "directory " << dir->DirIndex() << "\n";
            DescribeDirectory(*dir, "  ", out, 0);
        }
        return out.str();
    }

private:
    // depth counts sub-directory levels; reaching 8 is reported as a failure.
    void DescribeDirectory(IFoundTiffDirectory& dir, const std::string& indent, std::ostream& out,
                           int depth) {
        EXPECT_LT(depth, 8);
        // A sorted copy, so the text does not depend on the stored entry order; stable_sort keeps
        // repeated IDs in stored order.
        auto infos = *dir.TagInfo();
        std::stable_sort(infos.begin(), infos.end(), [](auto& a, auto& b) { return a.ID < b.ID; });
        auto find = [&](TTiffTagID id) -> const TTiffTagInfo* {
            for (auto& t : infos)
                if (t.ID == id) return &t;
            return nullptr;
        };
        for (auto& t : infos) {
            // Malformed entries are left out of the description.
            if (!t.IsWellFormed()) continue;
            // Byte counts appear only through the offsets they belong to.
            if (t.ID == ttStripByteCounts || t.ID == ttTileByteCounts ||
                t.ID == ttJPEGInterchangeFormatLength)
                continue;
            // An offset tag becomes one line for the data it leads to: block count, total size and
            // a hash of the bytes. Moving the blocks leaves the line unchanged; changing a single
            // byte does not.
            if (t.ID == ttStripOffsets || t.ID == ttTileOffsets || t.ID == ttJPEGInterchangeFormat) {
                TTiffTagID countsID = t.ID == ttStripOffsets  ? ttStripByteCounts
                                      : t.ID == ttTileOffsets ? ttTileByteCounts
                                                              : ttJPEGInterchangeFormatLength;
                const TTiffTagInfo* counts = find(countsID);
                // Offsets without their counts are left out.
                if (counts == nullptr) continue;
                auto offsets = LongWords(*FParser, t);
                auto sizes = LongWords(*FParser, *counts);
                Bytes data;
                // The data is shown only when both arrays have the same length and each block ends
                // inside the stream.
                bool inside = offsets.size() == sizes.size();
                for (size_t i = 0; inside && i < offsets.size(); ++i) {
                    // Summed in 64 bits: 0xFFFFFFF0 + 16 would wrap to 0 in 32.
                    uint64_t end = uint64_t(offsets[i]) + sizes[i];
                    inside = end <= uint64_t(FStream->Size());
                    if (inside)
                        data.insert(data.end(), FStream->Memory() + offsets[i], FStream->Memory() + end);
                }
                if (!inside) continue;
                out << indent << "image " << t.ID << " blocks " << offsets.size() << " bytes " << data.size()
                    << " hash " << std::hash<std::string>{}(std::string(data.begin(), data.end())) << "\n";
                continue;
            }
            out << indent << t.ID << " type " << t.DataType << " count " << t.ElementCount;
            // For a pointer, each offset is read as a directory from the stream's start and
            // described one level deeper, with two more spaces of indent.
            if (IsPointer(t)) {
                out << " ->\n";
                for (uint32_t offset : LongWords(*FParser, t)) {
                    auto sub = ReadTiffDirectoryAt(*FStream, FParser->Endianness(), 0, offset, 0);
                    DescribeDirectory(*sub, indent + "  ", out, depth + 1);
                }
                continue;
            }
            // Four extra bytes, as in LongWords, for values kept in the entry; only DataSize bytes
            // are printed.
            std::vector<uint8_t> data(static_cast<size_t>(t.DataSize()) + 4);
            FParser->ReadTagData(t, data.data());
            out << " data";
            for (int32_t i = 0; i < t.DataSize(); ++i) out << ' ' << int(data[size_t(i)]);
            out << "\n";
        }
    }

    std::unique_ptr<TMemoryStream> FStream;
    std::shared_ptr<ITiffParser> FParser;
};

std::string Describe(const Bytes& bytes) {
    return TDescriber(bytes).Describe();
}

// Whether the structure is sound: every directory reads without load errors, and every image
// block lies inside the file.
void ExpectSound(const Bytes& bytes) {
    auto stream = StreamOf(bytes);
    auto parser = OpenTiffParser(*stream);
    // A std::function, so the lambda can call itself for sub-directories; ASSERT_LT stops any
    // branch deeper than 20 levels.
    std::function<void(IFoundTiffDirectory&, int)> check = [&](IFoundTiffDirectory& dir, int depth) {
        ASSERT_LT(depth, 20);
        EXPECT_TRUE(dir.LoadErrors().IsEmpty()) << "directory " << dir.DirIndex();
        const auto& infos = *dir.TagInfo();
        // Strictly ascending, so both unsorted and repeated IDs fail.
        for (size_t i = 1; i < infos.size(); ++i) EXPECT_LT(infos[i - 1].ID, infos[i].ID);
        for (auto& t : infos) {
            if (IsPointer(t)) {
                for (uint32_t offset : LongWords(*parser, t)) {
                    auto sub = ReadTiffDirectoryAt(*stream, parser->Endianness(), 0, offset, 0);
                    check(*sub, depth + 1);
                }
            }
        }
        // For each pair of offsets and counts, unlike Describe, offsets without counts or arrays
        // of different lengths fail here.
        for (auto [o, c] :
             {std::pair{ttStripOffsets, ttStripByteCounts}, std::pair{ttTileOffsets, ttTileByteCounts},
              std::pair{ttJPEGInterchangeFormat, ttJPEGInterchangeFormatLength}}) {
            auto offsets = std::find_if(infos.begin(), infos.end(), [&](auto& t) { return t.ID == o; });
            auto counts = std::find_if(infos.begin(), infos.end(), [&](auto& t) { return t.ID == c; });
            if (offsets == infos.end()) continue;
            ASSERT_NE(counts, infos.end());
            auto a = LongWords(*parser, *offsets);
            auto b = LongWords(*parser, *counts);
            ASSERT_EQ(a.size(), b.size());
            // Each block must end within the file; the sum is taken in 64 bits.
            for (size_t i = 0; i < a.size(); ++i) EXPECT_LE(uint64_t(a[i]) + b[i], bytes.size());
        }
    };
    auto chain = parser->GetEnumerator();
    int directories = 0;
    while (chain.MoveNext()) {
        // Every chain directory is checked from depth 0.
        check(*chain.Current(), 0);
        ++directories;
    }
}

// ---- Callbacks for the tests

struct TRecordingCallback : ITiffRewriteCallback {
    std::function<void(TTiffDirectoryRewriter&)> onAdd;
    std::vector<TTiffTagID> filtered;
    std::vector<TTiffTagID> drop;
    TTiffDirectoryRewriter* last = nullptr;
    void AddTagsToWrite(TTiffDirectoryRewriter& rewriter) override {
        last = &rewriter;
        if (onAdd) onAdd(rewriter);
    }
    void FilterOldTag(ITiffDirectory&, TTiffTagID tagID, uint16_t, bool& rewrite) override {
        filtered.push_back(tagID);
        if (std::find(drop.begin(), drop.end(), tagID) != drop.end()) rewrite = false;
    }
};

// Lists the tags of directory index of the chain as (ID, host-order data).
std::vector<std::pair<TTiffTagID, Bytes>> TagsOf(const Bytes& bytes, int index = 0) {
    auto stream = StreamOf(bytes);
    auto parser = OpenTiffParser(*stream);
    auto chain = parser->GetEnumerator();
    for (int i = 0; chain.MoveNext(); ++i) {
        if (i != index) continue;
        std::vector<std::pair<TTiffTagID, Bytes>> tags;
        for (auto& t : *chain.Current()->TagInfo()) {
            // One buffer per tag, of exactly its data size.
            Bytes data(static_cast<size_t>(t.DataSize()));
            parser->ReadTagData(t, data.data());
            tags.emplace_back(t.ID, data);
        }
        return tags;
    }
    // An index past the end of the chain gives an empty list.
    return {};
}

std::vector<TTiffTagID> IDsOf(const Bytes& bytes, int index = 0) {
    std::vector<TTiffTagID> ids;
    for (auto& [id, data] : TagsOf(bytes, index)) ids.push_back(id);
    return ids;
}

// 13 bytes, an odd length, which the alignment tests rely on.
const Bytes StripData = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

// A one-directory picture with one strip at the end of the file.
Bytes OneStrip(uint32_t stripOffsetOverride = 0, bool big = false) {
    // The strip offset entry is written empty and patched below, once the strip's place is known.
    Bytes file = BuildTiff(big, {TTiffDir{{{256, tdShort, 1, test::Shorts({13})},
                                           {257, tdShort, 1, test::Shorts({1})},
                                           {273, tdLong, 1, {}, -1, 0u},
                                           {279, tdLong, 1, test::Longs({13})},
                                           {305, tdAscii, 9, test::Ascii("software")}}}});
    uint32_t at = Append(file, StripData);
    // An override of 0 means the strip's real place; any other value points the strip elsewhere.
    uint32_t value = stripOffsetOverride != 0 ? stripOffsetOverride : at;
    // Patches the value field of the third entry, 273, at 8 + 2 + 2 * 12 + 8 = 42, in the file's
    // byte order.
    for (int i = 0; i < 4; ++i)
        file[8 + 2 + 12 * 2 + 8 + size_t(i)] = uint8_t(big ? value >> (24 - 8 * i) : value >> (8 * i));
    return file;
}

TEST(TiffRewriter, OneStripIsCopiedAfterTheDirectoryData) {
    for (bool big : {false, true}) {
        Bytes input = OneStrip(0, big);
        auto rebuilt = Rebuild(input);
        const Bytes& out = rebuilt.bytes;
        // The first directory starts at 8.
        EXPECT_EQ(Get32(out, 4, big), 8u);
        // 5 entries: the directory ends at 8 + 66, then the 9 text bytes and a zero byte that
        // keeps the strip at an even offset, then the strip.
        uint32_t stripAt = 8 + 2 + 12 * 5 + 4 + 9 + 1;
        EXPECT_EQ(Get32(out, 8 + 2 + 12 * 2 + 8, big), stripAt);
        // The strip ends the output.
        ASSERT_EQ(out.size(), stripAt + StripData.size());
        EXPECT_TRUE(std::equal(StripData.begin(), StripData.end(), out.begin() + stripAt));
        // The description compares tags and the strip's bytes, not where they lie.
        EXPECT_EQ(Describe(out), Describe(input));
        EXPECT_FALSE(rebuilt.result.ImageDataDropped);
        EXPECT_EQ(rebuilt.result.DirectoriesWritten, 1);
    }
}

// Image data that cannot be carried over is left out with the tags that point to it: written as
// it was, its offsets would point anywhere in the new layout.
struct TImageCase {
    const char* name;
    std::function<Bytes()> input;
};

class UnusableImageData : public testing::TestWithParam<TImageCase> {};

// Both strip tags are dropped together, other tags such as Software stay, and the output is still
// sound.
TEST_P(UnusableImageData, LeavesOutTheImageTags) {
    Bytes input = GetParam().input();
    auto rebuilt = Rebuild(input);
    EXPECT_TRUE(rebuilt.result.ImageDataDropped);
    auto ids = IDsOf(rebuilt.bytes);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ttStripOffsets), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ttStripByteCounts), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ttSoftware), 1);
    ExpectSound(rebuilt.bytes);
}

// Two strips in 32 bytes of value 7 appended after the structure. The first starts at that area
// with firstSize bytes, and the second lies secondOffsetDelta bytes later with 8. TwoStrips(16, 8)
// makes them overlap, and TwoStrips(8, 8) puts them end to end.
Bytes TwoStrips(uint32_t firstSize, uint32_t secondOffsetDelta) {
    Bytes file = BuildTiff(false, {TTiffDir{{{256, tdShort, 1, test::Shorts({13})},
                                             {273, tdLong, 2, test::Longs({0, 0})},
                                             {279, tdLong, 2, test::Longs({firstSize, 8})},
                                             {305, tdAscii, 9, test::Ascii("software")}}}});
    uint32_t at = Append(file, Bytes(32, 7));
    // Patch the offsets array: it lies where the builder put the out-of-line data of 273.
    uint32_t array = Get32(file, 8 + 2 + 12 * 1 + 8, false);
    uint32_t second = at + secondOffsetDelta;
    for (int i = 0; i < 4; ++i) {
        // Written little-endian, matching the false passed to BuildTiff.
        file[array + size_t(i)] = uint8_t(at >> (8 * i));
        file[array + 4 + size_t(i)] = uint8_t(second >> (8 * i));
    }
    return file;
}

// OneStrip(4) points the strip into the header and 100000 past the end. Cutting 3 bytes leaves the
// 13-byte strip reaching past the end. A first count of 0xFFFFFFF0 reaches past any file, and
// NoByteCounts has offsets without counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableImageData,
    testing::Values(TImageCase{"OffsetInsideTheHeader", [] { return OneStrip(4); }},
                    TImageCase{"OffsetPastTheEnd", [] { return OneStrip(100000); }},
                    TImageCase{"BlockReachingPastTheEnd",
                               [] {
                                   Bytes file = OneStrip();
                                   file.resize(file.size() - 3);
                                   return file;
                               }},
                    TImageCase{"OverlappingStrips", [] { return TwoStrips(16, 8); }},
                    TImageCase{"CountsOutOfRange", [] { return TwoStrips(0xFFFFFFF0u, 16); }},
                    TImageCase{"NoByteCounts",
                               [] {
                                   return BuildTiff(false,
                                                    {TTiffDir{{{273, tdLong, 1, test::Longs({8})},
                                                               {305, tdAscii, 9, test::Ascii("software")}}}});
                               }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(TiffRewriter, AdjacentStripsAreCopiedInOrder) {
    Bytes input = TwoStrips(8, 8);
    auto rebuilt = Rebuild(input);
    // End-to-end strips are kept, with their bytes and order unchanged.
    EXPECT_FALSE(rebuilt.result.ImageDataDropped);
    EXPECT_EQ(Describe(rebuilt.bytes), Describe(input));
    ExpectSound(rebuilt.bytes);
}

TEST(TiffRewriter, TilesAndTheSecondDirectorysThumbnailKeepTheirBytes) {
    // Two tiles in the main directory, a JPEG thumbnail in the second; the data lies behind the
    // directories in an order of its own, and an added block moves everything.
    std::vector<TTiffDir> dirs = {{{{ttImageWidth, tdShort, 1, test::Shorts({32})},
                                    {ttTileOffsets, tdLong, 2, test::Longs({0, 0})},
                                    {ttTileByteCounts, tdLong, 2, test::Longs({6, 5})}}},
                                  {{{ttJPEGInterchangeFormat, tdLong, 1, {}, -1, 0u},
                                    {ttJPEGInterchangeFormatLength, tdLong, 1, test::Longs({4})}}}};
    Bytes file = BuildTiff(false, dirs);
    // Thumbnail, second tile, then first tile: the order in the file differs from the order in the
    // tile array.
    uint32_t thumbnail = Append(file, {0xFF, 0xD8, 0xFF, 0xD9});
    uint32_t secondTile = Append(file, {21, 22, 23, 24, 25});
    uint32_t firstTile = Append(file, {11, 12, 13, 14, 15, 16});
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(value >> (8 * i));
    };
    // The tile offsets array, found through the value field of the second entry as in TwoStrips.
    uint32_t tileArray = Get32(file, 8 + 2 + 12 * 1 + 8, false);
    put32(tileArray, firstTile);
    put32(tileArray + 4, secondTile);
    // The thumbnail offset is the value field of directory 1's first entry: the directory's start
    // + 2 for the count + 8.
    put32(test::TiffDirOffset(dirs, 1) + 2 + 8, thumbnail);

    test::TFixedSource block(Bytes(100, 0x55));
    TRecordingCallback callback;
    callback.onAdd = [&](TTiffDirectoryRewriter& r) {
        // Only the main directory gets the 100-byte block.
        if (r.Source()->DirIndex() == 0) r.AddTag(ttXMP, &block, tdUndefined);
    };
    auto rebuilt = Rebuild(file, &callback);
    EXPECT_FALSE(rebuilt.result.ImageDataDropped);
    EXPECT_EQ(rebuilt.result.DirectoriesWritten, 2);
    std::string before = Describe(file), after = Describe(rebuilt.bytes);
    // Tiles of 6 and 5 bytes make 11.
    EXPECT_NE(before.find("image 324 blocks 2 bytes 11"), std::string::npos) << before;
    EXPECT_NE(before.find("image 513 blocks 1 bytes 4"), std::string::npos) << before;
    // The same tiles and thumbnail, byte for byte, beside the added block.
    std::string added = "  700 type 7 count 100 data";
    for (int i = 0; i < 100; ++i) added += " 85";
    // The added line lands at the end of directory 0, because 700 is larger than every ID there;
    // everything else, tiles and thumbnail included, reads as before.
    EXPECT_EQ(after, before.substr(0, before.find("directory 1")) + added + "\n" +
                         before.substr(before.find("directory 1")));
    ExpectSound(rebuilt.bytes);
}

TEST(TiffRewriter, ShortStripTagsBecomeLongToMatchTheirData) {
    Bytes file =
        BuildTiff(false, {TTiffDir{{{273, tdShort, 1, {}, -1, 0u}, {279, tdShort, 1, test::Shorts({13})}}}});
    uint32_t at = Append(file, StripData);
    // Patches the first entry's SHORT value at 8 + 2 + 8 = 18, little-endian.
    file[8 + 2 + 8] = uint8_t(at);
    file[8 + 2 + 9] = uint8_t(at >> 8);
    auto rebuilt = Rebuild(file);
    auto stream = StreamOf(rebuilt.bytes);
    auto parser = OpenTiffParser(*stream);
    auto chain = parser->GetEnumerator();
    ASSERT_TRUE(chain.MoveNext());
    // Both strip tags come out as LONG.
    for (auto& t : *chain.Current()->TagInfo()) EXPECT_EQ(t.DataType, tdLong) << t.ID;
    // The description prints no type for image tags, so the type change leaves it equal.
    EXPECT_EQ(Describe(rebuilt.bytes), Describe(file));
}

TEST(TiffRewriter, TagsComeOutInAscendingOrder) {
    Bytes input = BuildTiff(false, {TTiffDir{{{305, tdAscii, 4, test::Ascii("abc")},
                                              {256, tdShort, 1, test::Shorts({5})},
                                              {282, tdRational, 1, test::Rationals({{72, 1}})},
                                              {257, tdShort, 1, test::Shorts({6})}}}});
    auto rebuilt = Rebuild(input);
    // The output is in ascending ID order although the input was not.
    EXPECT_EQ(IDsOf(rebuilt.bytes), (std::vector<TTiffTagID>{256, 257, 282, 305}));
    EXPECT_EQ(Describe(rebuilt.bytes), Describe(input));
}

TEST(TiffRewriter, EveryDirectoryIgnoredLeavesAnEmptyHeader) {
    TRecordingCallback callback;
    callback.onAdd = [](TTiffDirectoryRewriter& r) { r.IgnoreDirectory(); };
    Bytes input = BuildTiff(true, {TTiffDir{{{256, tdShort, 1, test::Shorts({5})}}},
                                   TTiffDir{{{256, tdShort, 1, test::Shorts({6})}}}});
    auto rebuilt = Rebuild(input, &callback);
    // Only a big-endian header remains, with a first-directory offset of 0.
    EXPECT_EQ(rebuilt.bytes, (Bytes{'M', 'M', 0, 42, 0, 0, 0, 0}));
    EXPECT_EQ(rebuilt.result.DirectoriesWritten, 0);
}

TEST(TiffRewriter, IgnoredDirectoryLeavesTheChain) {
    TRecordingCallback callback;
    int seen = 0;
    callback.onAdd = [&](TTiffDirectoryRewriter& r) {
        // The second AddTagsToWrite call, for the chain's second directory, ignores it.
        if (seen++ == 1) r.IgnoreDirectory();
    };
    Bytes input = BuildTiff(false, {TTiffDir{{{256, tdShort, 1, test::Shorts({5})}}},
                                    TTiffDir{{{256, tdShort, 1, test::Shorts({6})}}},
                                    TTiffDir{{{256, tdShort, 1, test::Shorts({7})}}}});
    auto rebuilt = Rebuild(input, &callback);
    EXPECT_EQ(rebuilt.result.DirectoriesWritten, 2);
    // The third directory, holding 7, is now the chain's second.
    EXPECT_EQ(TagsOf(rebuilt.bytes, 1).at(0).second, test::Shorts({7}));
}

TEST(TiffRewriter, AddedTagReplacesTheOldOneWithoutAskingTheFilter) {
    TRecordingCallback callback;
    test::TFixedSource packet(test::BytesOf("<new packet/>"));
    callback.onAdd = [&](TTiffDirectoryRewriter& r) {
        if (r.Source()->DirIndex() == 0) r.AddTag(ttXMP, &packet, tdUndefined);
    };
    Bytes input = BuildTiff(false, {TTiffDir{{{256, tdShort, 1, test::Shorts({5})},
                                              {ttXMP, tdByte, 5, test::BytesOf("<old>")},
                                              {305, tdAscii, 4, test::Ascii("abc")}}}});
    auto rebuilt = Rebuild(input, &callback);
    // FilterOldTag is asked about 256 and 305, but not about the XMP tag the callback replaced.
    EXPECT_EQ(callback.filtered, (std::vector<TTiffTagID>{256, 305}));
    auto tags = TagsOf(rebuilt.bytes);
    ASSERT_EQ(tags.size(), 3u);
    // In ID order: 256, 305, then 700.
    EXPECT_EQ(tags[2].first, ttXMP);
    EXPECT_EQ(tags[2].second, test::BytesOf("<new packet/>"));
}

TEST(TiffRewriter, FilterDropsOldTags) {
    TRecordingCallback callback;
    callback.drop = {305};
    Bytes input = BuildTiff(
        false, {TTiffDir{{{256, tdShort, 1, test::Shorts({5})}, {305, tdAscii, 4, test::Ascii("abc")}}}});
    auto rebuilt = Rebuild(input, &callback);
    // drop keeps 305 out of the output.
    EXPECT_EQ(IDsOf(rebuilt.bytes), (std::vector<TTiffTagID>{256}));
}

TEST(TiffRewriter, AddingOutsideAddTagsToWriteIsRefused) {
    // Stores the rewriter during AddTagsToWrite and then, from FilterOldTag, tries each way of
    // adding: by source, by tag object and as a sub-directory. Each must throw EInvalidOperation,
    // and the rewriter's Count stays 0.
    struct TLateCallback : ITiffRewriteCallback {
        TTiffDirectoryRewriter* rewriter = nullptr;
        std::vector<std::string> messages;
        int countAfter = -1;
        void AddTagsToWrite(TTiffDirectoryRewriter& r) override { rewriter = &r; }
        void FilterOldTag(ITiffDirectory&, TTiffTagID, uint16_t, bool&) override {
            // Lives until the additions below have run.
            test::TFixedSource source(test::BytesOf("x"));
            std::vector<std::function<void()>> additions = {
                [&] { rewriter->AddTag(ttXMP, &source, tdUndefined); },
                [&] { rewriter->AddTag(std::make_shared<TFoundTiffTag>(ttXMP, tdUndefined, &source)); },
                [&] {
                    rewriter->AddSubDirectory(ttExifOffset, static_cast<ITiffDirectory*>(nullptr), nullptr);
                },
            };
            for (auto& add : additions) {
                try {
                    add();
                    messages.push_back("no exception");
                } catch (const EInvalidOperation& e) {
                    messages.push_back(e.Message());
                }
            }
            countAfter = rewriter->Count();
        }
    } callback;
    Rebuild(BuildTiff(false, {TTiffDir{{{256, tdShort, 1, test::Shorts({5})}}}}), &callback);
    EXPECT_EQ(callback.messages, std::vector<std::string>(3, "Tags can only be added during AddTagsToWrite"));
    EXPECT_EQ(callback.countAfter, 0);
}

TEST(TiffRewriter, AddingAnIDTwiceRaisesTagAlreadyExists) {
    TRecordingCallback callback;
    std::string message;
    callback.onAdd = [&](TTiffDirectoryRewriter& r) {
        r.AddTag(700, nullptr, tdByte);
        try {
            // Refused although the type differs: the ID alone decides.
            r.AddTag(700, nullptr, tdShort);
        } catch (const ETagAlreadyExists& e) {
            message = e.Message();
        }
    };
    Rebuild(BuildTiff(false, {TTiffDir{{{256, tdShort, 1, test::Shorts({5})}}}}), &callback);
    // The message is compared word for word.
    EXPECT_EQ(message, "Tag with ID of \"700\" already exists in section");
}

// A sub-directory made by the callback from added tags only.
TEST(TiffRewriter, CallbackAddsASubDirectory) {
    // A GPS sub-directory made from nothing. In the main directory's pass the callback adds a GPS
    // pointer with no source directory and itself as the sub's callback; in the sub's pass
    // Source() is null, and it adds the version tag.
    struct TGPSCallback : ITiffRewriteCallback {
        test::TFixedSource version{Bytes{2, 3, 0, 0}};
        void AddTagsToWrite(TTiffDirectoryRewriter& r) override {
            if (r.Source() == nullptr) {
                r.AddTag(ttGPSVersionID, &version, tdByte);
            } else if (r.Source()->DirIndex() == 0) {
                r.AddSubDirectory(ttGPSOffset, static_cast<ITiffDirectory*>(nullptr), this);
            }
        }
        void FilterOldTag(ITiffDirectory&, TTiffTagID, uint16_t, bool&) override {}
    } callback;
    Bytes input = BuildTiff(false, {TTiffDir{{{256, tdShort, 1, test::Shorts({5})}}}});
    auto rebuilt = Rebuild(input, &callback);
    // The sub holds only the added tag; 256 prints as 5 0, a little-endian SHORT.
    EXPECT_EQ(Describe(rebuilt.bytes),
              "directory 0\n  256 type 3 count 1 data 5 0\n  34853 type 4 count 1 ->\n"
              "    0 type 1 count 4 data 2 3 0 0\n");
    ExpectSound(rebuilt.bytes);
}

// A main directory with a width and an Exif pointer to directory 1, which is built off the chain.
Bytes WithExifDirectory(std::vector<TTiffEntry> exifEntries) {
    return BuildTiff(false,
                     {TTiffDir{{{256, tdShort, 1, test::Shorts({5})}, {ttExifOffset, tdLong, 1, {}, 1}}},
                      TTiffDir{std::move(exifEntries), false}});
}

TEST(TiffRewriter, IgnoredSubDirectoryDropsItsPointer) {
    TRecordingCallback callback;
    callback.onAdd = [](TTiffDirectoryRewriter& r) {
        // A sub-directory's DirIndex is its pointer's ID, so this picks out the Exif pass.
        if (r.Source()->DirIndex() == ttExifOffset) r.IgnoreDirectory();
    };
    auto rebuilt =
        Rebuild(WithExifDirectory({{ttExposureTime, tdRational, 1, test::Rationals({{1, 60}})}}), &callback);
    // Ignoring the sub-directory also drops the pointer to it.
    EXPECT_EQ(IDsOf(rebuilt.bytes), (std::vector<TTiffTagID>{256}));
}

TEST(TiffRewriter, SubDirectoriesAreRewrittenWithTheCallback) {
    TRecordingCallback callback;
    // The callback also runs for sub-directories, so FNumber is dropped inside the Exif directory.
    callback.drop = {ttFNumber};
    Bytes input = WithExifDirectory({{ttExposureTime, tdRational, 1, test::Rationals({{1, 60}})},
                                     {ttFNumber, tdRational, 1, test::Rationals({{28, 10}})}});
    auto rebuilt = Rebuild(input, &callback);
    std::string description = Describe(rebuilt.bytes);
    // ExposureTime is still there and FNumber is gone.
    EXPECT_NE(description.find("33434 type 5 count 1"), std::string::npos);
    EXPECT_EQ(description.find("33437"), std::string::npos);
    ExpectSound(rebuilt.bytes);
}

// The maker note keeps its place; the offset schema moves it by the schema's value.
struct TMakerNoteCase {
    const char* name;
    // The offset schema value, added to the Exif directory as an SLONG when set.
    std::optional<int32_t> schema;
    uint32_t expectedAt;
    // Whether the offset schema tag is still in the output.
    bool schemaWritten;
};

class PinnedMakerNote : public testing::TestWithParam<TMakerNoteCase> {};

TEST_P(PinnedMakerNote, KeepsItsOffset) {
    const auto& c = GetParam();
    Bytes note(100);
    // A pattern of i * 7, so a shifted or partly overwritten note shows.
    for (size_t i = 0; i < note.size(); ++i) note[i] = uint8_t(i * 7);
    std::vector<TTiffEntry> exif = {{ttExposureTime, tdRational, 1, test::Rationals({{1, 60}})},
                                    {ttMakerNote, tdUndefined, 100, {}, -1, 2000u}};
    if (c.schema) exif.push_back({ttOffsetSchema, tdSLong, 1, test::Longs({uint32_t(*c.schema)})});
    Bytes input = WithExifDirectory(exif);
    // The structure must end before 1000, so the note at 2000 lies clear of it.
    ASSERT_LT(input.size(), 1000u);
    // Zeros up to 2000, then the note, then 40 zeros: 2140 bytes in all.
    input.resize(2000);
    input.insert(input.end(), note.begin(), note.end());
    input.insert(input.end(), 40, 0);
    auto rebuilt = Rebuild(input);
    const Bytes& out = rebuilt.bytes;
    ASSERT_GE(out.size(), c.expectedAt + note.size());
    EXPECT_TRUE(std::equal(note.begin(), note.end(), out.begin() + c.expectedAt));
    std::string description = Describe(out);
    EXPECT_EQ(description.find("59933") != std::string::npos, c.schemaWritten);
    // Nothing else was placed over the note: the description reads it back unchanged.
    EXPECT_EQ(description.find("37500 type 7 count 100") != std::string::npos, true);
    auto stream = StreamOf(out);
    auto parser = OpenTiffParser(*stream);
    auto chain = parser->GetEnumerator();
    ASSERT_TRUE(chain.MoveNext());
    std::shared_ptr<ITiffTag> pointer;
    ASSERT_TRUE(chain.Current()->LookupTag(ttExifOffset, pointer));
    std::shared_ptr<IFoundTiffDirectory> exifDir;
    ASSERT_TRUE(parser->OpenSubDirectory(*pointer, exifDir));
    for (auto& t : *exifDir->TagInfo()) {
        if (t.ID == ttMakerNote) {
            // The offset pointing to the note must be expectedAt.
            EXPECT_EQ(t.DataOffset, c.expectedAt);
        } else if (t.ID == ttExposureTime) {
            // Other data is placed before the note.
            EXPECT_LT(t.DataOffset, c.expectedAt);
        }
    }
    ExpectSound(out);
}

// A schema of 16 moves the note to 2000 - 16 = 1984, and -16 moves it to 2016. With -1000 its old
// place, 3000, lies past the 2140-byte input. With 100000 the place would be negative.
INSTANTIATE_TEST_SUITE_P(Cases, PinnedMakerNote,
                         testing::Values(TMakerNoteCase{"AtItsOldOffset", std::nullopt, 2000, false},
                                         // The schema says how far the note moved from where its
                                         // offsets were made for: it goes back there.
                                         TMakerNoteCase{"MovedBackByAPositiveSchema", 16, 1984, false},
                                         TMakerNoteCase{"MovedBackByANegativeSchema", -16, 2016, false},
                                         // Its old place lies beyond the input: the note stays and
                                         // keeps its schema.
                                         TMakerNoteCase{"OldPlaceBeyondTheInputKeepsTheSchema", -1000, 2000,
                                                        true},
                                         TMakerNoteCase{"SchemaBeforeTheHeaderIgnored", 100000, 2000, true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(TiffRewriter, AllocationsAfterTheMakerNoteStartAtItsEnd) {
    // An added block no longer fits before the maker note at 60, so it goes after the note's end.
    Bytes input = WithExifDirectory({{ttMakerNote, tdUndefined, 8, {}, -1, 60u}});
    ASSERT_LE(input.size(), 60u);
    // Padded to 80 bytes, so the note lies inside the file.
    input.resize(80);
    for (int i = 0; i < 8; ++i) input[60 + size_t(i)] = uint8_t(0xA0 + i);
    test::TFixedSource block(Bytes(100, 0x55));
    TRecordingCallback callback;
    callback.onAdd = [&](TTiffDirectoryRewriter& r) {
        if (r.Source()->DirIndex() == 0) r.AddTag(ttXMP, &block, tdUndefined);
    };
    auto rebuilt = Rebuild(input, &callback);
    const Bytes& out = rebuilt.bytes;
    ASSERT_GE(out.size(), 68u);
    EXPECT_EQ(Bytes(out.begin() + 60, out.begin() + 68),
              (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}));
    // The main directory takes 8 to 50; the gap before the note stays zero.
    EXPECT_EQ(Bytes(out.begin() + 50, out.begin() + 60), Bytes(10, 0));
    auto stream = StreamOf(out);
    auto parser = OpenTiffParser(*stream);
    auto chain = parser->GetEnumerator();
    ASSERT_TRUE(chain.MoveNext());
    auto info = *chain.Current()->TagInfo();
    // In ID order: 256, the XMP at 700, then the Exif pointer.
    ASSERT_EQ(info.size(), 3u);
    // The XMP block starts at 68, right after the note's end.
    EXPECT_EQ(info[1].DataOffset, 68u);
    // The Exif directory follows the 100-byte block: 68 + 100 = 168.
    EXPECT_EQ(LongWords(*parser, info[2]).at(0), 168u);
    ExpectSound(out);
}

TEST(TiffRewriter, DirectoriesValuesAndImageDataStartAtEvenOffsets) {
    struct TCase {
        const char* name;
        std::function<Bytes()> input;
        // An odd-length block the callback adds to the main directory, when not empty.
        Bytes added;
    };
    const TCase cases[] = {
        {"odd text before an odd strip", [] { return OneStrip(); }, {}},
        {"odd text before an odd strip, big-endian", [] { return OneStrip(0, true); }, {}},
        {"odd values in the Exif and GPS directories and a second directory",
         [] {
             // Pointers to indexes 2 (Exif), 3 (GPS) and, inside Exif, 4 (interop) reach three
             // directories built off the chain, while directory 1 stays in the chain as a second
             // page. Texts of 7, 5, 11 and 7 bytes and a 9-byte comment give odd sizes in several
             // directories.
             Bytes file =
                 BuildTiff(false, {TTiffDir{{{ttImageWidth, tdShort, 1, test::Shorts({13})},
                                             {ttImageLength, tdShort, 1, test::Shorts({1})},
                                             {ttMake, tdAscii, 7, test::Ascii("Maker1")},
                                             {ttStripOffsets, tdLong, 1, {}, -1, 8u},
                                             {ttStripByteCounts, tdLong, 1, test::Longs({7})},
                                             {ttExifOffset, tdLong, 1, {}, 2},
                                             {ttGPSOffset, tdLong, 1, {}, 3}}},
                                   TTiffDir{{{ttImageDescription, tdAscii, 5, test::Ascii("abcd")},
                                             {ttSoftware, tdAscii, 11, test::Ascii("0123456789")}}},
                                   TTiffDir{{{ttUserComment, tdUndefined, 9, Bytes(9, 'u')},
                                             {ttExposureTime, tdRational, 1, test::Rationals({{1, 60}})},
                                             {ttInteropOffset, tdLong, 1, {}, 4}},
                                            false},
                                   TTiffDir{{{ttGPSMapDatum, tdAscii, 7, test::Ascii("WGS-84")}}, false},
                                   TTiffDir{{{ttInteropIndex, tdAscii, 5, test::Ascii("R98x")}}, false}});
             return file;
         },
         {}},
        {"an odd block added by a callback", [] { return OneStrip(); }, Bytes(101, 0x55)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes input = c.input();
        test::TFixedSource block(c.added);
        TRecordingCallback callback;
        callback.onAdd = [&](TTiffDirectoryRewriter& r) {
            // A block is added only in the case that has one.
            if (!c.added.empty() && r.Source()->DirIndex() == 0) r.AddTag(ttXMP, &block, tdUndefined);
        };
        const Bytes out = Rebuild(input, &callback).bytes;
        EXPECT_EQ(test::OddParts(out), std::vector<std::string>{});
        int oddValues = 0;
        for (const test::TPlacedPart& part : test::PlacedParts(out)) {
            // Each odd-sized part must be followed by a zero byte, unless it ends the file.
            if (part.Size % 2 == 0) continue;
            ++oddValues;
            // The byte after it keeps what follows even, unless nothing follows.
            if (part.Offset + part.Size < out.size()) {
                EXPECT_EQ(out[part.Offset + part.Size], 0) << part.What;
            }
        }
        // At least one odd part must exist, so the padding rule was really exercised.
        EXPECT_GT(oddValues, 0);
        auto stream = StreamOf(out);
        auto parser = OpenTiffParser(*stream);
        auto chain = parser->GetEnumerator();
        ASSERT_TRUE(chain.MoveNext());
        for (const TTiffTagInfo& info : *chain.Current()->TagInfo())
            if (info.ID == ttStripOffsets) {
                // The strip's new offset must be even.
                EXPECT_EQ(LongWords(*parser, info).at(0) % 2, 0u);
            }
        // An added block changes the description, so only the unchanged cases are compared.
        if (c.added.empty()) {
            EXPECT_EQ(Describe(out), Describe(input));
        }
        ExpectSound(out);
    }
}

TEST(TiffRewriter, WhatFollowsAnOddLengthMakerNoteStartsEven) {
    // The note at 60 ends at 69; the added block no longer fits before it and starts at 70.
    Bytes input = WithExifDirectory({{ttMakerNote, tdUndefined, 9, {}, -1, 60u}});
    ASSERT_LE(input.size(), 60u);
    input.resize(80);
    for (int i = 0; i < 9; ++i) input[60 + size_t(i)] = uint8_t(0xA0 + i);
    test::TFixedSource block(Bytes(100, 0x55));
    TRecordingCallback callback;
    callback.onAdd = [&](TTiffDirectoryRewriter& r) {
        if (r.Source()->DirIndex() == 0) r.AddTag(ttXMP, &block, tdUndefined);
    };
    const Bytes out = Rebuild(input, &callback).bytes;
    ASSERT_GE(out.size(), 70u);
    EXPECT_EQ(Bytes(out.begin() + 60, out.begin() + 69),
              (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8}));
    // The padding byte after the 9-byte note.
    EXPECT_EQ(out[69], 0);
    EXPECT_EQ(test::OddParts(out), std::vector<std::string>{});
    bool placed = false;
    for (const test::TPlacedPart& part : test::PlacedParts(out)) {
        // Only the added XMP part is checked: it must start at 70.
        if (part.Tag != ttXMP) continue;
        placed = true;
        EXPECT_EQ(part.Offset, 70u);
    }
    EXPECT_TRUE(placed);
    ExpectSound(out);
}

// ---- The simple callback

TEST(TiffRewriter, SimpleCallbackLeavesABlockItsOwnerCouldNotHaveRead) {
    Bytes input = BuildTiff(
        false,
        {TTiffDir{{{256, tdShort, 1, test::Shorts({5})}, {ttXMP, tdByte, 8, test::BytesOf("not xmp!")}}}});
    test::TFixedSource owner({});
    // The predicate accepts the old block only if it reads as XMP. "not xmp!" does not, and the
    // tag stays in the output.
    TSimpleTiffRewriteCallbackImpl callback(owner, ttXMP, [](ITiffTag& tag) { return tag.IsXMPBlock(true); });
    auto rebuilt = Rebuild(input, &callback);
    EXPECT_EQ(IDsOf(rebuilt.bytes, 0), (std::vector<TTiffTagID>{256, ttXMP}));
}

TEST(TiffRewriter, SourceWithoutAReadableDirectoryIsRefused) {
    // The first directory's offset points past the end: nothing to rewrite, and nothing written.
    Bytes input = {'I', 'I', 0x2A, 0, 0xF0, 0xFF, 0xFF, 0x7F};
    input.resize(108, 0);
    auto in = test::StreamOf(input);
    TMemoryStream out;
    EXPECT_THROW(RebuildTiffStream(*in, out, nullptr), EInvalidTiffData);
    // Nothing is written before the refusal.
    EXPECT_EQ(out.Size(), 0);
}

TEST(TiffRewriter, SimpleCallbackReplacesOrRemovesTheBlock) {
    Bytes input = BuildTiff(
        false, {TTiffDir{{{256, tdShort, 1, test::Shorts({5})},
                          {ttXMP, tdByte, 5, test::BytesOf("<old>")},
                          {ttExifOffset, tdLong, 1, {}, 2}}},
                TTiffDir{{{256, tdShort, 1, test::Shorts({6})}, {ttXMP, tdByte, 3, test::BytesOf("abc")}}},
                TTiffDir{{{ttXMP, tdByte, 3, test::BytesOf("sub")},
                          {ttExposureTime, tdRational, 1, test::Rationals({{1, 60}})},
                          {ttFNumber, tdRational, 1, test::Rationals({{28, 10}})}},
                         false}});
    struct TCase {
        Bytes packet;
        std::vector<TTiffTagID> mainIDs;
    };
    // A non-empty packet replaces the main directory's XMP; an empty one removes it.
    for (const auto& c :
         {TCase{test::BytesOf("<x:xmpmeta/>"), {256, ttXMP, ttExifOffset}}, TCase{{}, {256, ttExifOffset}}}) {
        test::TFixedSource owner(c.packet);
        TSimpleTiffRewriteCallbackImpl callback(owner, ttXMP);
        EXPECT_EQ(&callback.Owner(), &owner);
        auto rebuilt = Rebuild(input, &callback);
        auto main = TagsOf(rebuilt.bytes, 0);
        EXPECT_EQ(IDsOf(rebuilt.bytes, 0), c.mainIDs);
        if (!c.packet.empty()) {
            // main[1] is the XMP in ID order: 256, 700, then the Exif pointer.
            EXPECT_EQ(main[1].second, c.packet);
        }
        // Only the main directory's block is the owner's: later pages and sub-directories keep theirs.
        EXPECT_EQ(IDsOf(rebuilt.bytes, 1), (std::vector<TTiffTagID>{256, ttXMP}));
        // Four spaces of indent mark the Exif sub-directory, whose XMP keeps its "sub" bytes.
        EXPECT_NE(Describe(rebuilt.bytes).find("    700 type 1 count 3 data 115 117 98"), std::string::npos);
    }
}

// ---- Damaged and hostile inputs

struct TDamageCase {
    const char* name;
    std::function<Bytes()> input;
    // The directories the rebuilt structure is expected to hold; -1 when the rebuild must refuse.
    int directories;
};

class DamagedInput : public testing::TestWithParam<TDamageCase> {};

TEST_P(DamagedInput, EndsCleanlyWithASoundOutputOrAnError) {
    Bytes input = GetParam().input();
    // A refusal must throw EInvalidTiffData with a message and write nothing.
    if (GetParam().directories < 0) {
        auto in = StreamOf(input);
        TMemoryStream out;
        try {
            RebuildTiffStream(*in, out, nullptr);
            FAIL() << "no exception";
        } catch (const EInvalidTiffData& e) {
            EXPECT_FALSE(e.Message().empty());
        }
        EXPECT_EQ(out.Size(), 0);
        return;
    }
    auto rebuilt = Rebuild(input);
    // Otherwise the expected number of chain directories is written, and the output is sound.
    EXPECT_EQ(rebuilt.result.DirectoriesWritten, GetParam().directories);
    ExpectSound(rebuilt.bytes);
}

// A chain of length directories whose last points back to the first, at 8; Looping(1) points at
// itself.
Bytes Looping(int length) {
    std::vector<TTiffDir> dirs;
    for (int i = 0; i < length; ++i)
        dirs.push_back(TTiffDir{{{256, tdShort, 1, test::Shorts({uint16_t(i)})}}});
    dirs.back().nextOffset = 8;
    return BuildTiff(false, dirs);
}

// The Exif sub-directory holds Exif and GPS pointers to target: 1 is itself, and 0 is the main
// directory.
Bytes SelfPointing(int target) {
    return BuildTiff(false,
                     {TTiffDir{{{256, tdShort, 1, test::Shorts({5})}, {ttExifOffset, tdLong, 1, {}, 1}}},
                      TTiffDir{{{ttExposureTime, tdRational, 1, test::Rationals({{1, 60}})},
                                {ttExifOffset, tdLong, 1, {}, target},
                                {ttGPSOffset, tdLong, 1, {}, target}},
                               false}});
}

// A chain of Exif pointers depth levels deep, with only the first directory in the chain, ending
// at a directory without a pointer.
Bytes DeepNesting(int depth) {
    std::vector<TTiffDir> dirs;
    for (int i = 0; i < depth; ++i) {
        TTiffDir d{{{256, tdShort, 1, test::Shorts({uint16_t(i)})}, {ttExifOffset, tdLong, 1, {}, i + 1}},
                   i == 0};
        dirs.push_back(d);
    }
    dirs.push_back(TTiffDir{{{256, tdShort, 1, test::Shorts({9})}}, false});
    return BuildTiff(false, dirs);
}

// Many pointers at the same large region: every reading of it would multiply the input.
Bytes ManyPointersToOneBlock() {
    std::vector<TTiffEntry> entries;
    // 400 entries of 3000 bytes each, all at offset 8: 1,200,000 bytes of values read from a file
    // of a few thousand bytes.
    for (uint16_t id = 1000; id < 1400; ++id) entries.push_back({id, tdUndefined, 3000, {}, -1, 8u});
    Bytes file = BuildTiff(false, {TTiffDir{entries}});
    // At least 3100 bytes, so each block from 8 to 3008 lies inside the file.
    file.resize(std::max<size_t>(file.size(), 3100));
    return file;
}

// NestingTooDeep passes only if the output nests fewer than 20 levels, the bound ExpectSound
// asserts. FirstOffsetInsideTheHeader points the first directory at offset 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedInput,
    testing::Values(
        TDamageCase{"ChainLoopsToItself", [] { return Looping(1); }, 1},
        TDamageCase{"ChainLoopsBack", [] { return Looping(3); }, 3},
        TDamageCase{"SubDirectoryPointsToItself", [] { return SelfPointing(1); }, 1},
        TDamageCase{"SubDirectoryPointsToItsParent", [] { return SelfPointing(0); }, 1},
        TDamageCase{"NestingTooDeep", [] { return DeepNesting(40); }, 1},
        TDamageCase{
            "EntryCountOutOfRange",
            [] {
                TTiffDir d{{{256, tdShort, 1, test::Shorts({5})}, {257, tdShort, 1, test::Shorts({6})}}};
                // A count of 100 for two entries.
                d.countField = 100;
                return BuildTiff(false, {d});
            },
            1},
        TDamageCase{"NextOffsetPastTheEnd",
                    [] {
                        TTiffDir d{{{256, tdShort, 1, test::Shorts({5})}}};
                        // A next offset of 0x7FFFFFF0, past the end.
                        d.nextOffset = 0x7FFFFFF0;
                        return BuildTiff(false, {d});
                    },
                    1},
        TDamageCase{"DataOffsetPastTheEnd",
                    [] {
                        return BuildTiff(false, {TTiffDir{{{256, tdShort, 1, test::Shorts({5})},
                                                           {305, tdAscii, 40, {}, -1, 0x10000u}}}});
                    },
                    1},
        TDamageCase{"FirstOffsetInsideTheHeader", [] { return Bytes{'I', 'I', 42, 0, 2, 0, 0, 0}; }, -1},
        TDamageCase{"DataReusedBeyondAnySoundFile", ManyPointersToOneBlock, -1},
        TDamageCase{"NotATiff", [] { return test::BytesOf("not a tiff file"); }, -1}),
    [](const auto& param) { return std::string(param.param.name); });

// Random damage to real files: every outcome is a clean error or a sound structure.
TEST(TiffRewriter, RandomlyDamagedFilesEndCleanly) {
    // A fixed seed gives the same damage on every run.
    std::mt19937 random(1361);
    for (const char* name : {"tiff/Picoawards.tiff", "raw/IMG_1361.dng"}) {
        Bytes original = test::ReadFile(test::CorpusDir() / name);
        // Damage is aimed at the directories, which lie in the first and last few kilobytes.
        std::uniform_int_distribution<size_t> where(0, original.size() - 1);
        int sound = 0;
        for (int round = 0; round < 60; ++round) {
            Bytes damaged = original;
            // Eight bytes are changed anywhere in the file.
            for (int k = 0; k < 8; ++k) damaged[where(random)] = uint8_t(random());
            try {
                // Any exception other than EInvalidTiffData fails the test, and a rebuild that
                // succeeds must be sound.
                auto rebuilt = Rebuild(damaged);
                ExpectSound(rebuilt.bytes);
                ++sound;
            } catch (const EInvalidTiffData&) {
            }
        }
        // At least one damaged copy must still rebuild.
        EXPECT_GT(sound, 0) << name;
    }
}

// ---- Real files

class CorpusRoundTrip : public testing::TestWithParam<const char*> {};

// Runs the exiv2 command-line tool on the file for a fixed set of keys and returns its standard
// output, with errors discarded. It gives an empty string when the pipe cannot be opened.
std::string Exiv2Tags(const std::filesystem::path& file) {
    std::string command =
        "exiv2 -pa -K Exif.Image.Make -K Exif.Image.Model -K Exif.Image.ImageWidth "
        "-K Exif.Image.Software -K Exif.Image.XMLPacket -K Exif.Photo.ExposureTime "
        "-K Exif.Photo.FNumber -K Exif.GPSInfo.GPSLatitude -K Exif.Image.BitsPerSample "
        "-K Exif.Image.DateTime -K Exif.Photo.ISOSpeedRatings -K Exif.Image.Compression '" +
        file.string() + "' 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

TEST_P(CorpusRoundTrip, KeepsEveryTagAndThePictureData) {
    Bytes input = test::ReadFile(test::CorpusDir() / GetParam());
    auto rebuilt = Rebuild(input);
    EXPECT_EQ(Describe(rebuilt.bytes), Describe(input));
    ExpectSound(rebuilt.bytes);
    // A second rebuild changes nothing any more: the layout is a function of the content.
    EXPECT_EQ(Rebuild(rebuilt.bytes).bytes, rebuilt.bytes);

    // An independent reader finds the same tags.
    test::TScratchDir scratch;
    // Written to disk so the external tool can read it.
    test::WriteFile(scratch / "out.tif", rebuilt.bytes);
    std::string expected = Exiv2Tags(test::CorpusDir() / GetParam());
    // An empty listing would make the comparison pass trivially, for example when the tool is
    // missing.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Exiv2Tags(scratch / "out.tif"), expected);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip,
                         testing::Values("tiff/Arbitro.tiff", "tiff/Picoawards.tiff", "raw/IMG_1361.dng"));

TEST(TiffRewriter, TruncatedRawKeepsItsMetadataAndDropsTheMissingPictures) {
    // The sample is cut after its metadata: its strips and tiles lie past the end of the file.
    Bytes input = test::ReadFile(test::CorpusDir() / "raw/IMG_1361.dng");
    auto rebuilt = Rebuild(input);
    EXPECT_TRUE(rebuilt.result.ImageDataDropped);
    std::string description = Describe(rebuilt.bytes);
    // The 1268-byte maker note survives, and so does 330 with two entries, still described as a
    // pointer.
    EXPECT_NE(description.find("37500 type 7 count 1268"), std::string::npos);
    EXPECT_NE(description.find("330 type 4 count 2 ->"), std::string::npos);
}

TEST(TiffRewriter, CorpusPicturesAreCarriedOver) {
    for (const char* name : {"tiff/Arbitro.tiff", "tiff/Picoawards.tiff"}) {
        Bytes input = test::ReadFile(test::CorpusDir() / name);
        auto rebuilt = Rebuild(input);
        EXPECT_FALSE(rebuilt.result.ImageDataDropped) << name;
        // The strips of both samples come through.
        EXPECT_NE(Describe(rebuilt.bytes).find("image 273"), std::string::npos) << name;
    }
}

// ---- Camera raws

Bytes Cr2Start() {
    // Canon's header: the TIFF header, "CR", version 2.0 and the raw directory's offset.
    Bytes file = {'I', 'I', 42, 0, 16, 0, 0, 0, 'C', 'R', 2, 0, 0, 0, 0, 0};
    // Two zero bytes of count and four of next offset make an empty directory at 16.
    file.insert(file.end(), 6, 0);  // an empty directory
    return file;
}

Bytes WithSubImage(std::vector<TTiffEntry> subImage) {
    // The main directory's SubIFDs pointer leads to directory 1, which is built off the chain.
    return BuildTiff(false, {{{{ttImageWidth, tdShort, 1, test::Shorts({8})}, {ttSubIFDs, tdLong, 1, {}, 1}}},
                             {std::move(subImage), false}});
}

Bytes MainDirectory(uint16_t photometric) {
    return BuildTiff(false, {{{{ttImageWidth, tdShort, 1, test::Shorts({8})},
                               {ttPhotometricInterpretation, tdShort, 1, test::Shorts({photometric})}}}});
}

class CameraRaw : public testing::TestWithParam<std::tuple<test::TNamedBytes, bool>> {};

TEST_P(CameraRaw, IsToldByItsContentAndTheStreamStaysWhereItWas) {
    const auto& [file, raw] = GetParam();
    auto stream = StreamOf(file.bytes);
    EXPECT_EQ(IsCameraRawTiff(*stream), raw);
    // The check must put the stream back at 0.
    EXPECT_EQ(stream->Position(), 0);
}

TEST(CameraRaw, RawsWithHeadersOfTheirOwnAreRefusedAsTargets) {
    for (std::string_view signature : {test::RW2Signature, test::ORFSignature, test::ORFSignatureS,
                                       test::ORFBigEndianSignature}) {
        auto stream = StreamOf(test::CameraRawWithMagic(signature));
        // Each signature throws ECameraRawTarget and leaves the stream at 0. A plain TIFF is
        // rewritable, and bytes that are no TIFF give false.
        EXPECT_THROW(IsRewritableTiff(*stream), ECameraRawTarget) << signature;
        EXPECT_EQ(stream->Position(), 0);
    }
    EXPECT_TRUE(IsRewritableTiff(*StreamOf(MainDirectory(2))));
    EXPECT_FALSE(IsRewritableTiff(*StreamOf(test::BytesOf("IIUX not a raw"))));
}

Bytes FirstBytes(Bytes bytes, size_t count) {
    bytes.resize(count);
    return bytes;
}

Bytes DngSample() {
    return test::ReadFile(test::CorpusDir() / "raw/IMG_1361.dng");
}

// A maker note or an ordinary sub-image does not make a raw. A DNG version tag alone, Canon's
// header, or the listed photometric and compression values in the main directory, a sub-image or
// the second directory do. A sub-image pointer past the end, and a DNG cut to 12 bytes, do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraRaw,
    testing::Values(
        std::tuple{test::TNamedBytes{"PlainRGB", MainDirectory(2)}, false},
        std::tuple{test::TNamedBytes{
                       "MakerNoteOfACameraInAnOrdinaryTiff",
                       BuildTiff(false, {{{{ttImageWidth, tdShort, 1, test::Shorts({8})},
                                           {ttExifOffset, tdLong, 1, {}, 1}}},
                                         {{{ttMakerNote, tdUndefined, 4, test::BytesOf("NOTE")}}, false}})},
                   false},
        std::tuple{test::TNamedBytes{"DngSample", DngSample()}, true},
        std::tuple{test::TNamedBytes{"DngVersionAlone",
                                     BuildTiff(false, {{{{ttDNGVersion, tdByte, 4, Bytes{1, 4, 0, 0}}}}})},
                   true},
        std::tuple{test::TNamedBytes{"CanonHeader", Cr2Start()}, true},
        std::tuple{test::TNamedBytes{"ColourFilterArrayInTheMainDirectory", MainDirectory(32803)}, true},
        std::tuple{test::TNamedBytes{
                       "LinearRawInASubImage",
                       WithSubImage({{ttPhotometricInterpretation, tdShort, 1, test::Shorts({34892})}})},
                   true},
        std::tuple{test::TNamedBytes{"NikonCompressionInASubImage",
                                     WithSubImage({{ttCompression, tdShort, 1, test::Shorts({34713})}})},
                   true},
        std::tuple{
            test::TNamedBytes{"OrdinarySubImage",
                              WithSubImage({{ttCompression, tdShort, 1, test::Shorts({1})},
                                            {ttPhotometricInterpretation, tdShort, 1, test::Shorts({2})}})},
            false},
        std::tuple{
            test::TNamedBytes{"PentaxCompressionInTheSecondDirectory",
                              BuildTiff(false, {{{{ttImageWidth, tdShort, 1, test::Shorts({8})}}},
                                                {{{ttCompression, tdShort, 1, test::Shorts({65535})}}}})},
            true},
        std::tuple{test::TNamedBytes{"SubImagePointingNowhere",
                                     BuildTiff(false, {{{{ttImageWidth, tdShort, 1, test::Shorts({8})},
                                                         {ttSubIFDs, tdLong, 1, {}, -1, 0xFFFFFF00u}}}})},
                   false},
        std::tuple{test::TNamedBytes{"CutShortDng", FirstBytes(DngSample(), 12)}, false},
        std::tuple{test::TNamedBytes{"PanasonicRW2", test::CameraRawWithMagic(test::RW2Signature)}, true},
        std::tuple{test::TNamedBytes{"OlympusORF", test::CameraRawWithMagic(test::ORFSignature)}, true},
        std::tuple{test::TNamedBytes{"OlympusORFBigEndian", test::CameraRawWithMagic(test::ORFBigEndianSignature)},
                   true},
        // The header alone says so; nothing behind it needs to be read.
        std::tuple{test::TNamedBytes{"OlympusHeaderAlone", test::BytesOf("IIRS")}, true},
        std::tuple{test::TNamedBytes{"NoTiffAtAll", test::BytesOf("not a picture")}, false}),
    [](const auto& param) { return std::string(std::get<0>(param.param).name); });

}  // namespace
}  // namespace lumivo
