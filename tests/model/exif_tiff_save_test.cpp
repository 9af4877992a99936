// Saving the container and the XMP packet into TIFF files in place: every tag survives a load and
// save, the picture's strips and tiles keep their bytes, and camera raw files are not touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/base/messages.h"
#include "exif/iptc/iptc_data.h"
#include "exif/model/exif_data.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_parser.h"
#include "exif/xmp/xmp_packet.h"
#include "support/shell.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// ASCII tags of the Exif, GPS and interoperability directories.
constexpr TTiffTagID BodySerialNumber = 42033, GPSMapDatum = 18, InteropIndex = 1;

// Lists every entry of the corpus tiff folder and sorts it, because directory_iterator gives no
// fixed order and the test instances should come out the same way on each run.
std::vector<fs::path> CorpusTiffs() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(test::CorpusDir() / "tiff"))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// One tag reduced to plain values, so that two whole loads can be compared with the defaulted ==:
// records match only when section, ID, data type, element count and every data byte agree.
struct TTagRecord {
    TExifSectionKind section;
    TTiffTagID id;
    uint16_t dataType;
    int32_t count;
    Bytes data;
    bool operator==(const TTagRecord&) const = default;
};

// Used by gtest when it prints a mismatched record; the data bytes are left out, so a failure
// names the tag but not its contents.
void PrintTo(const TTagRecord& tag, std::ostream* os) {
    *os << "section " << static_cast<int>(tag.section) << " tag " << tag.id << " type " << tag.dataType
        << " count " << tag.count;
}

// Flattens the general, Exif details, GPS and interoperability sections, in that fixed order, into
// records. The maker note section is not among them, so its tags are not part of this comparison.
std::vector<TTagRecord> TagsOf(TExifData& data) {
    std::vector<TTagRecord> tags;
    for (TExifSectionKind kind : {esGeneral, esDetails, esGPS, esInterop}) {
        for (TExifTag* tag : data.GetSection(kind).Tags()) {
            // Copies the tag's bytes, so a record stays valid and unchanged after the container
            // that held the tag is saved, reloaded or destroyed.
            Bytes bytes(tag->DataBytes(), tag->DataBytes() + tag->DataSize());
            tags.push_back({kind, tag->ID(), tag->DataType(), tag->ElementCount(), std::move(bytes)});
        }
    }
    return tags;
}

// Reads a tag's raw data and widens each element to 32 bits. Short elements take 2 bytes each and
// any other type is read as 4 bytes. For example, 3 shorts read bytes 0-1, 2-3 and 4-5 of the
// buffer.
std::vector<uint32_t> Values(ITiffParser& parser, const TTiffTagInfo& info) {
    Bytes buffer(static_cast<size_t>(info.DataSize()));
    parser.ReadTagData(info, buffer.data());
    std::vector<uint32_t> values;
    for (int32_t i = 0; i < info.ElementCount; ++i) {
        if (info.DataType == tdShort) {
            uint16_t value;
            std::memcpy(&value, buffer.data() + 2 * i, 2);
            values.push_back(value);
        } else {
            uint32_t value;
            std::memcpy(&value, buffer.data() + 4 * i, 4);
            values.push_back(value);
        }
    }
    return values;
}

// Linear search that returns the first entry with the ID, or nullptr when there is none. The
// pointer is only valid while the array it points into is alive.
const TTiffTagInfo* Find(const TTiffTagInfoDynArray& infos, TTiffTagID id) {
    for (const auto& info : infos)
        if (info.ID == id) return &info;
    return nullptr;
}

// The strips and tiles of every directory of the main chain, read where the file's offsets say.
std::vector<Bytes> ImageData(const Bytes& file) {
    std::vector<Bytes> pieces;
    auto stream = test::StreamOf(file);
    auto parser = OpenTiffParser(*stream);
    auto directories = parser->GetEnumerator();
    // Walks the main chain of directories, one per image in the file, and collects the pieces of
    // all of them in order.
    while (directories.MoveNext()) {
        const TTiffTagInfoDynArray& infos = *directories.Current()->TagInfo();
        // Both the strip pair and the tile pair are tried, so a directory that uses either layout
        // contributes its pieces.
        for (auto [offsetsID, countsID] :
             {std::pair{ttStripOffsets, ttStripByteCounts}, std::pair{ttTileOffsets, ttTileByteCounts}}) {
            const TTiffTagInfo* offsetsInfo = Find(infos, offsetsID);
            const TTiffTagInfo* countsInfo = Find(infos, countsID);
            // A piece needs both an offset and a length, so a directory that has only one tag of a
            // pair gives nothing for it.
            if (offsetsInfo == nullptr || countsInfo == nullptr) continue;
            std::vector<uint32_t> offsets = Values(*parser, *offsetsInfo);
            std::vector<uint32_t> counts = Values(*parser, *countsInfo);
            // Reports a count mismatch but still reads as many pieces as both lists cover.
            EXPECT_EQ(offsets.size(), counts.size());
            for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i) {
                // The sum is taken in 64 bits so that it cannot wrap. For example, offset
                // 0xFFFFFFF0 plus count 0x20 would become 0x10 in 32 bits and pass the check.
                EXPECT_LE(uint64_t{offsets[i]} + counts[i], file.size());
                // A piece that runs past the end is reported above and then skipped, rather than
                // read out of bounds.
                if (uint64_t{offsets[i]} + counts[i] > file.size()) continue;
                pieces.emplace_back(file.begin() + offsets[i], file.begin() + offsets[i] + counts[i]);
            }
        }
    }
    return pieces;
}

// Tag 700 of the main directory as stored, whether or not the packet could read it.
Bytes XMPTagBytes(const Bytes& file) {
    auto stream = test::StreamOf(file);
    auto parser = OpenTiffParser(*stream);
    auto directories = parser->GetEnumerator();
    // A file with no directory at all gives empty bytes, the same as a file with no tag 700, so
    // the comparison below treats both cases alike.
    if (!directories.MoveNext()) return {};
    const TTiffTagInfo* info = Find(*directories.Current()->TagInfo(), ttXMP);
    if (info == nullptr) return {};
    Bytes data(static_cast<size_t>(info->DataSize()));
    parser->ReadTagData(*info, data.data());
    return data;
}

// One instance for each corpus TIFF file, with the file's path as the parameter.
class TiffRoundTrip : public testing::TestWithParam<fs::path> {};

// An independent reader's verdict on the pictures: tiffcmp -t compares the decoded image data of
// two TIFF files, ignoring their tags, and reports every difference (its exit status does not tell).
// Nothing when tiffcmp is not installed.
std::optional<bool> SamePicturesByTiffcmp(const fs::path& a, const fs::path& b) {
    // Asks the shell whether tiffcmp can be found. A nonzero status means it is absent, and the
    // tiffcmp check is then skipped instead of failed.
    if (test::RunCommand("command -v tiffcmp").status != 0) return std::nullopt;
    // Through cat, so that what tiffcmp says on either stream is read.
    test::TRun compared = test::RunCommand("tiffcmp -t " + test::ShellQuote(a.string()) + " " +
                                           test::ShellQuote(b.string()) + " 2>&1 | cat");
    // Any output at all, on either stream, counts as a reported difference.
    return compared.out.empty();
}

// Works on a copy in a scratch folder, so the corpus file itself is never overwritten, and the
// original bytes stay at hand for comparison.
TEST_P(TiffRoundTrip, KeepsEveryTagThePacketAndThePicture) {
    test::TScratchDir dir;
    const fs::path copy = dir / GetParam().filename().string();
    const Bytes original = test::ReadFile(GetParam());
    test::WriteFile(copy, original);

    TExifData before;
    ASSERT_TRUE(before.LoadFromGraphic(copy.string()));
    const std::vector<TTagRecord> tags = TagsOf(before);
    // A file without tags would make the comparison of tag lists prove nothing, so the test stops
    // there.
    ASSERT_FALSE(tags.empty());
    // The raw XML is recorded only when a packet was found, so that presence and content can be
    // checked apart.
    const bool hadPacket = !before.XMPPacket().Empty();
    const std::string packet = hadPacket ? before.XMPPacket().RawXML() : std::string();

    // Saves with nothing changed; everything checked below must therefore come through exactly as
    // it was.
    before.SaveToGraphic(copy.string());
    const Bytes saved = test::ReadFile(copy);

    TExifData after;
    ASSERT_TRUE(after.LoadFromGraphic(copy.string()));
    EXPECT_EQ(TagsOf(after), tags);
    ASSERT_EQ(!after.XMPPacket().Empty(), hadPacket);
    if (hadPacket) {
        EXPECT_EQ(after.XMPPacket().RawXML(), packet);
    }

    // Compares tag 700 as stored, not as parsed, which catches changes to padding or to a packet
    // the parser could not read.
    EXPECT_EQ(XMPTagBytes(saved), XMPTagBytes(original));

    // The pieces are read at the offsets each file states. A save that moves strips or tiles still
    // passes, as long as their bytes are the same.
    const std::vector<Bytes> pictureBefore = ImageData(original);
    ASSERT_FALSE(pictureBefore.empty());
    EXPECT_EQ(ImageData(saved), pictureBefore);
    // Compares the untouched corpus file with the saved copy.
    if (std::optional<bool> same = SamePicturesByTiffcmp(GetParam(), copy)) {
        EXPECT_TRUE(*same);
    }
}

// Test names are built from the file stem, with every character that is not a letter or digit
// turned into '_'. For example, "a-b.c.tiff" becomes "a_b_c". Two files that differ only in such
// characters would get the same name.
INSTANTIATE_TEST_SUITE_P(Corpus, TiffRoundTrip, testing::ValuesIn(CorpusTiffs()),
                         [](const testing::TestParamInfo<fs::path>& param) {
                             std::string name = param.param.stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Changes one string in each of the four sections, then saves and reloads, so each section's
// directory must be written back to the file.
TEST(TiffSave, ChangedTagsOfEverySectionReachTheFile) {
    test::TScratchDir dir;
    const fs::path copy = dir / "picture.tiff";
    test::WriteFile(copy, test::ReadFile(test::CorpusDir() / "tiff/Picoawards.tiff"));
    TExifData data;
    ASSERT_TRUE(data.LoadFromGraphic(copy.string()));
    data.SetCameraMake("Lumivo Make");
    data.GetSection(esDetails).SetStringValue(BodySerialNumber, "SN 42");
    data.GetSection(esGPS).SetStringValue(GPSMapDatum, "WGS-84");
    data.GetSection(esInterop).SetStringValue(InteropIndex, "R98");
    data.SaveToGraphic(copy.string());

    TExifData reloaded;
    ASSERT_TRUE(reloaded.LoadFromGraphic(copy.string()));
    EXPECT_EQ(reloaded.CameraMake(), "Lumivo Make");
    // One string is reused for every lookup; each TryGetStringValue is asserted first, so a failed
    // lookup is reported on its own line even though the string would still hold the earlier
    // value.
    std::string value;
    EXPECT_TRUE(reloaded.GetSection(esDetails).TryGetStringValue(BodySerialNumber, value));
    EXPECT_EQ(value, "SN 42");
    EXPECT_TRUE(reloaded.GetSection(esGPS).TryGetStringValue(GPSMapDatum, value));
    EXPECT_EQ(value, "WGS-84");
    EXPECT_TRUE(reloaded.GetSection(esInterop).TryGetStringValue(InteropIndex, value));
    EXPECT_EQ(value, "R98");
}

// A packet is saved on its own into a TIFF file that already has Exif data, and is then read back
// from that file.
TEST(TiffSave, XMPPacketReplacesTag700) {
    test::TScratchDir dir;
    const fs::path copy = dir / "picture.tiff";
    test::WriteFile(copy, test::ReadFile(test::CorpusDir() / "tiff/Picoawards.tiff"));
    const std::string xml =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/tiff\"/></rdf:RDF></x:xmpmeta>";
    TXMPPacket packet;
    packet.SetRawXML(xml);
    packet.SaveToGraphic(copy.string());

    TXMPPacket reloaded;
    ASSERT_TRUE(reloaded.LoadFromGraphic(copy.string()));
    // Compares against the packet's own RawXML rather than the literal, so any normalisation that
    // SetRawXML applies does not cause a failure.
    EXPECT_EQ(reloaded.RawXML(), packet.RawXML());

    // Saving an empty packet removes it: the file still loads, but no packet is found.
    TXMPPacket empty;
    empty.SaveToGraphic(copy.string());
    TXMPPacket none;
    ASSERT_TRUE(none.LoadFromGraphic(copy.string()));
    EXPECT_TRUE(none.Empty());
}

// A DNG camera raw file must be refused with the exact message below.
TEST(TiffSave, RefusesACameraRawFileAndLeavesItAsItWas) {
    test::TScratchDir dir;
    const fs::path copy = dir / "raw.dng";
    const Bytes original = test::ReadFile(test::CorpusDir() / "raw/IMG_1361.dng");
    test::WriteFile(copy, original);
    TExifData data;
    ASSERT_TRUE(data.LoadFromGraphic(copy.string()));
    try {
        data.SaveToGraphic(copy.string());
        // Reached only if the save returned normally. Any other exception type escapes the try
        // block and errors the test.
        ADD_FAILURE() << "the raw file was accepted";
    } catch (const EUnsupportedGraphicFormat& error) {
        EXPECT_EQ(std::string(error.what()),
                  copy.string() + " is a camera raw file; its maker's private structures are not rewritten");
    }
    // The file must match byte for byte, so the refusal has to come before anything is written.
    EXPECT_EQ(test::ReadFile(copy), original);
}

// Builds three directories: a main one with width and length 4 and a pointer to the Exif
// directory, an Exif directory holding the version and a pointer to directory 2, and an empty
// directory 2.
TEST(TiffSave, AnEmptyInteroperabilityDirectoryLeavesNoPointerBehind) {
    // The loaded pointer is a tag of the Exif section like any other; written as it was, it would
    // lead into the relocated picture data.
    Bytes tiff = test::BuildTiff(
        false,
        {{{{256, tdShort, 1, test::Shorts({4})},
           {257, tdShort, 1, test::Shorts({4})},
           {ttExifOffset, tdLong, 1, {}, 1}}},
         {{{ttExifVersion, tdUndefined, 4, test::BytesOf("0230")}, {ttInteropOffset, tdLong, 1, {}, 2}},
          false},
         {{}, false}});
    TMemoryStream file;
    file.WriteBuffer(tiff.data(), static_cast<int64_t>(tiff.size()));
    TExifData data;
    // WriteBuffer left the position at the end, so the stream is rewound before each load.
    file.SetPosition(0);
    ASSERT_TRUE(data.LoadFromGraphic(file));
    // An empty interoperability directory loads as an empty section, while its pointer stays in
    // the Exif section.
    ASSERT_EQ(data.GetSection(esInterop).Count(), 0);
    data.SaveToGraphic(file);
    TExifData reloaded;
    file.SetPosition(0);
    ASSERT_TRUE(reloaded.LoadFromGraphic(file));
    // The stored bytes "0230" read back as version "2.30", so the Exif directory survived the
    // save.
    EXPECT_EQ(reloaded.ExifVersion().AsString(), "2.30");
    EXPECT_EQ(reloaded.GetSection(esDetails).Find(ttInteropOffset), nullptr);
}

// A maker note with an absolute offset is copied into a different, much smaller file.
TEST(TiffSave, AMakerNoteFromAFarPlaceInAnotherFileDoesNotStretchTheTarget) {
    // The note lay 200000 bytes into its own file; the target is far smaller.
    const uint32_t noteAt = 200000;
    // 40 bytes of one repeated value, so a note read from the wrong place would not match.
    Bytes note(40, 0x5C);
    Bytes source = test::BuildTiff(
        false, {{{{271, tdAscii, 5, test::Ascii("Fake")}, {ttExifOffset, tdLong, 1, {}, 1}}},
                {{{ttMakerNote, tdUndefined, static_cast<int32_t>(note.size()), {}, -1, noteAt}}, false}});
    // Pads the built file with zero bytes up to the offset, then appends the note, so the note
    // starts exactly at byte 200000 as its entry says.
    source.resize(noteAt);
    source.insert(source.end(), note.begin(), note.end());
    TExifData data;
    ASSERT_TRUE(data.LoadFromGraphic(*test::StreamOf(source)));

    const Bytes target = test::ReadFile(test::CorpusDir() / "tiff" / "Picoawards.tiff");
    TMemoryStream file;
    file.WriteBuffer(target.data(), static_cast<int64_t>(target.size()));
    data.SaveToGraphic(file);
    // Copying the note to its old offset would make the file at least 200040 bytes long; allowing
    // less than 4096 bytes of growth shows the note was placed close to the target's own data.
    EXPECT_LT(file.Size(), static_cast<int64_t>(target.size()) + 4096);
    TExifData reloaded;
    file.SetPosition(0);
    ASSERT_TRUE(reloaded.LoadFromGraphic(file));
    TExifTag* saved = reloaded.GetSection(esDetails).Find(ttMakerNote);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(Bytes(saved->DataBytes(), saved->DataBytes() + saved->DataSize()), note);
}

// A 2 x 2 grey picture in one strip: far smaller than a camera's Exif data.
Bytes TinyTiff() {
    // Builds the whole file for a given strip offset. The strip offset is a long, so the size of
    // the structure does not depend on its value.
    auto build = [](uint32_t stripAt) {
        return test::BuildTiff(false, {{{{ttImageWidth, tdShort, 1, test::Shorts({2})},
                                         {ttImageLength, tdShort, 1, test::Shorts({2})},
                                         {258, tdShort, 1, test::Shorts({8})},
                                         {ttPhotometricInterpretation, tdShort, 1, test::Shorts({1})},
                                         {ttStripOffsets, tdLong, 1, {}, -1, stripAt},
                                         {ttStripByteCounts, tdLong, 1, test::Longs({4})}}}});
    };
    // A first build with offset 0 is used only to learn the structure's size. The second build
    // puts the strip right after the structure.
    Bytes file = build(0);
    file = build(static_cast<uint32_t>(file.size()));
    // 2 x 2 pixels at 8 bits is 4 bytes, which matches the strip byte count of 4.
    file.insert(file.end(), {0x10, 0x20, 0x30, 0x40});
    return file;
}

// Compares maker notes by tag ID and text value rather than by bytes, so a note that moved and had
// its offsets rebased still compares equal.
std::vector<std::pair<TTiffTagID, std::string>> MakerNoteTags(TExifData& data) {
    std::vector<std::pair<TTiffTagID, std::string>> tags;
    for (TExifTag* tag : data.GetSection(esMakerNote).Tags()) tags.emplace_back(tag->ID(), tag->AsString());
    return tags;
}

// One instance for each corpus JPEG whose maker note has more than five tags.
class MakerNoteIntoASmallTiff : public testing::TestWithParam<const char*> {};

TEST_P(MakerNoteIntoASmallTiff, SaysHowFarItMovedAndReadsTheSameThroughEverySave) {
    // The camera's note lies hundreds of bytes into its JPEG and may hold offsets from the TIFF
    // header; the target ends before that, so the note moves and only the offset schema keeps it
    // readable. Saved on from that TIFF file into another, it moves again, by a shift of either sign.
    test::TScratchDir dir;
    // Two identical small targets: the note moves once into the first and then again from the
    // first into the second.
    const fs::path first = dir / "first.tiff", second = dir / "second.tiff";
    test::WriteFile(first, TinyTiff());
    test::WriteFile(second, TinyTiff());
    TExifData source;
    ASSERT_TRUE(source.LoadFromGraphic((test::CorpusDir() / "jpeg" / GetParam()).string()));
    // Makes sure the note really parsed into tags; otherwise an empty list on both sides would
    // make the comparisons below pass.
    ASSERT_GT(source.GetSection(esMakerNote).Count(), 5);
    source.SaveToGraphic(first.string());

    TExifData once;
    ASSERT_TRUE(once.LoadFromGraphic(first.string()));
    EXPECT_TRUE(once.GetSection(esMakerNote).LoadErrors().IsEmpty());
    EXPECT_EQ(MakerNoteTags(once), MakerNoteTags(source));
    // Moving the note must not disturb the target's single strip.
    EXPECT_EQ(ImageData(test::ReadFile(first)), ImageData(TinyTiff()));

    // Saves into a different file, so the note moves a second time, starting from its place inside
    // a TIFF file rather than a JPEG.
    once.SaveToGraphic(second.string());
    TExifData twice;
    ASSERT_TRUE(twice.LoadFromGraphic(second.string()));
    EXPECT_TRUE(twice.GetSection(esMakerNote).LoadErrors().IsEmpty());
    EXPECT_EQ(MakerNoteTags(twice), MakerNoteTags(source));

    // A TIFF file carrying a camera's maker note is still no raw: it takes saves into itself. The
    // first may move the note back to where its offsets were made for, now that the file reaches
    // there; from then on a save changes nothing.
    once.SaveToGraphic(first.string());
    TExifData again;
    ASSERT_TRUE(again.LoadFromGraphic(first.string()));
    EXPECT_EQ(MakerNoteTags(again), MakerNoteTags(source));
    // A second save into the same file has to give identical bytes, which shows that saves into a
    // single file settle.
    const Bytes settled = test::ReadFile(first);
    again.SaveToGraphic(first.string());
    EXPECT_EQ(test::ReadFile(first), settled);
}

// Names are cut at the first '.' and the rest is made alphanumeric, so "a-b.jpg" becomes "a_b".
INSTANTIATE_TEST_SUITE_P(Corpus, MakerNoteIntoASmallTiff,
                         testing::Values("Canon_DIGITAL_IXUS_400.jpg", "Panasonic_DMC-FZ30.jpg",
                                         "nikon-e950.jpg", "Nikon_COOLPIX_P1.jpg"),
                         [](const auto& param) {
                             std::string name = param.param;
                             name = name.substr(0, name.find('.'));
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// Picoawards with one strip's offset pointing beyond the end of the file.
Bytes PicoawardsWithAStripOutside() {
    Bytes file = test::ReadFile(test::CorpusDir() / "tiff/Picoawards.tiff");
    auto stream = test::StreamOf(file);
    auto parser = OpenTiffParser(*stream);
    auto directories = parser->GetEnumerator();
    EXPECT_TRUE(directories.MoveNext());
    const TTiffTagInfo* offsets = Find(*directories.Current()->TagInfo(), ttStripOffsets);
    // Needs more than two strips and an offset array that does not fit inline, so that DataOffset
    // points at the array inside the file; EXPECT is used so that a mismatch is reported while the
    // function still returns a file.
    EXPECT_TRUE(offsets != nullptr && offsets->ElementCount > 2 && offsets->DataSize() > 4);
    if (offsets == nullptr) return file;
    // Skips the first element, which is 2 bytes for shorts and 4 bytes for longs. For example, a
    // short array at 1000 gives 1002.
    size_t at = offsets->DataOffset + (offsets->DataType == tdShort ? 2 : 4);
    // The second strip's offset, whatever the byte order: every byte 0xFF is past the end.
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at), offsets->DataType == tdShort ? 2 : 4, 0xFF);
    return file;
}

// Pairs a name with a captureless function that saves something into the given path. The name is
// used for printing and for the test name.
struct TTiffSaver {
    const char* name;
    void (*save)(const std::string& file);
};

// Makes gtest print the saver's name instead of the struct's raw bytes.
void PrintTo(const TTiffSaver& saver, std::ostream* os) {
    *os << saver.name;
}

class DamagedImageData : public testing::TestWithParam<TTiffSaver> {};

// Each saver, whether Exif, XMP or IPTC, must refuse a target whose strip data lies outside the
// file, rather than write a file without its picture.
TEST_P(DamagedImageData, IsNoReasonToDropThePictureTheFileIsLeftAsItWas) {
    test::TScratchDir dir;
    const fs::path target = dir / "damaged.tiff";
    const Bytes damaged = PicoawardsWithAStripOutside();
    test::WriteFile(target, damaged);
    try {
        // The saver brings its own data and writes only into the target.
        GetParam().save(target.string());
        ADD_FAILURE() << "the save went through";
    } catch (const EInvalidTiffData& error) {
        // The message must be exactly STiffImageDataDamaged.
        EXPECT_EQ(std::string(error.what()), STiffImageDataDamaged);
    }
    EXPECT_EQ(test::ReadFile(target), damaged);
    // Only the target is left in the scratch folder, so the failed save leaves no temporary or
    // backup file behind.
    EXPECT_EQ(dir.FileNames(), std::vector<std::string>{"damaged.tiff"});
}

INSTANTIATE_TEST_SUITE_P(
    Savers, DamagedImageData,
    testing::Values(TTiffSaver{"Exif",
                               [](const std::string& file) {
                                   TExifData data;
                                   // The Exif data comes from a corpus JPEG, so what gets saved is
                                   // a full camera set of tags.
                                   data.LoadFromGraphic((test::CorpusDir() / "jpeg/DSCN0010.jpg").string());
                                   data.SaveToGraphic(file);
                               }},
                    TTiffSaver{
                        "XMP",
                        [](const std::string& file) {
                            TXMPPacket packet;
                            packet.SetRawXML(
                                "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>");
                            packet.SaveToGraphic(file);
                        }},
                    TTiffSaver{"IPTC",
                               [](const std::string& file) {
                                   TIPTCData iptc;
                                   // Adds one text tag, ID 25, to the application section, so
                                   // there is data to save.
                                   iptc.ApplicationSection().Add(25)->WriteString("word");
                                   iptc.SaveToGraphic(file);
                               }}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace lumivo
