// Helpers shared by the tests: byte fixtures, small JPEG files built in memory, the sample
// pictures and scratch folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "exif/base/adobe_block.h"
#include "exif/platform/memory_stream.h"
#include "exif/platform/stream_persist.h"

namespace lumivo::test {

using Bytes = std::vector<uint8_t>;

// A named byte fixture, for tables of cases.
struct TNamedBytes {
    const char* name;
    Bytes bytes;
};

Bytes BytesOf(std::string_view text);
Bytes Concat(std::initializer_list<Bytes> parts);
std::unique_ptr<TMemoryStream> StreamOf(const Bytes& bytes);
Bytes ContentOf(TCustomMemoryStream& stream);

// A segment with a length field: FF, marker, length, payload.
Bytes Segment(uint8_t marker, const Bytes& payload);
// SOS with a minimal scan header, then scan data, then EOI.
Bytes ScanAndEOI(const Bytes& scanData = {0x12, 0x34, 0xFF, 0x00, 0x56});
// SOI, the given segments, then ScanAndEOI().
Bytes Jpeg(std::initializer_list<Bytes> segments);

Bytes ExifPayload(char byteOrder = 'I');
Bytes XMPPayload(std::string_view body = "<x/>");

// A Photoshop resource block "8BIM" with the given data, and blocks as SaveToStream writes them.
std::shared_ptr<TAdobeBlock> AdobeBlock(uint16_t id, const Bytes& data, const std::string& name = "");
Bytes SavedBlocks(std::initializer_list<std::shared_ptr<IAdobeResBlock>> blocks);
// An APP13 segment: "Photoshop 3.0", a zero byte and the blocks.
Bytes PhotoshopApp13(std::initializer_list<std::shared_ptr<IAdobeResBlock>> blocks);
// Photoshop APP13 segments carrying these resource bytes, split where Photoshop may split them: at
// each cut (offsets into the bytes, ascending), whatever lies there.
Bytes SplitPhotoshopApp13(const Bytes& resources, std::initializer_list<size_t> cuts);

// Resources as Photoshop writes them for a picture with a clipping path: a resolution block, a
// 3978-byte path (2000, named "Path 1"), the IPTC block (1028) with the IIM data, a copyright
// flag. The offsets say where the path and the IPTC block begin.
struct TPathAndIPTCResources {
    Bytes bytes;
    size_t pathOffset = 0;
    size_t iptcOffset = 0;
};
TPathAndIPTCResources PathAndIPTCResources(const Bytes& iim);

// A small RGB PSD file with these resource bytes, an empty layer section and one byte of image data.
Bytes PsdFile(const Bytes& resources);
// One IIM dataset with a 2-byte size field.
Bytes IIMDataset(uint8_t record, uint8_t dataset, std::string_view value);

// A metadata source that saves fixed bytes; it is Empty when they are.
class TFixedSource : public IStreamPersistEx {
public:
    explicit TFixedSource(Bytes bytes) : FBytes(std::move(bytes)) {}
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream& stream) override;
    bool Empty() override { return FBytes.empty(); }

private:
    Bytes FBytes;
};

// A picture object holding a file's bytes, as a graphic that saves and loads itself.
class TPicture : public IStreamPersist {
public:
    explicit TPicture(Bytes bytes) : Content(std::move(bytes)) {}
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    Bytes Content;
};

std::filesystem::path CorpusDir();
// A file of the sample pictures, by its path inside the corpus ("jpeg/Canon_40D.jpg").
std::filesystem::path Corpus(const std::string& relative);
std::vector<std::filesystem::path> CorpusJpegs();
Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);

// A fresh folder under the system's temporary folder, removed with its content at the end.
class TScratchDir {
public:
    TScratchDir();
    ~TScratchDir();
    const std::filesystem::path& Path() const { return FPath; }
    std::filesystem::path operator/(const std::string& name) const { return FPath / name; }
    std::vector<std::string> FileNames() const;
    // The folder is no longer removed by this object.
    void Release() { FPath.clear(); }

private:
    std::filesystem::path FPath;
};

}  // namespace lumivo::test
