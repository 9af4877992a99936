/*
 * Builds the byte fixtures the tests feed the library: JPEG segments and whole small JPEG files,
 * Exif and XMP payloads, Photoshop resource blocks and APP13 segments, PSD files and IIM datasets,
 * all as plain byte vectors that Concat joins. It also reaches the sample corpus, reads and writes
 * files, and makes scratch folders that remove themselves. A namespace-scope object makes one
 * scratch folder at program start and points XDG_STATE_HOME at it, so every test in the process
 * shares that folder until exit.
 */
#include "support/test_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lumivo::test {

Bytes BytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The stream is rewound after the write so that readers start at the first byte; an empty vector
// gives an empty stream at position 0.
std::unique_ptr<TMemoryStream> StreamOf(const Bytes& bytes) {
    auto stream = std::make_unique<TMemoryStream>();
    if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream->SetPosition(0);
    return stream;
}

// Copies the whole stream from its first byte, whatever its current position.
Bytes ContentOf(TCustomMemoryStream& stream) {
    return Bytes(stream.Memory(), stream.Memory() + stream.Size());
}

// The length field counts its own two bytes and the payload but not the marker: a 6-byte payload
// gives 00 08. Only the low 16 bits are kept, so payloads must stay at most 65533 bytes.
Bytes Segment(uint8_t marker, const Bytes& payload) {
    size_t length = payload.size() + 2;
    Bytes out = {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes ScanAndEOI(const Bytes& scanData) {
    return Concat({Segment(0xDA, {0x01, 0x01, 0x00, 0x00, 0x3F, 0x00}), scanData, {0xFF, 0xD9}});
}

Bytes Jpeg(std::initializer_list<Bytes> segments) {
    Bytes out = {0xFF, 0xD8};
    for (const auto& s : segments) out.insert(out.end(), s.begin(), s.end());
    Bytes tail = ScanAndEOI();
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// The explicit length keeps both zero bytes after Exif, which a plain string literal would drop.
// The TIFF header points its first directory at offset 8, where a zero entry count follows.
Bytes ExifPayload(char byteOrder) {
    Bytes tiff = byteOrder == 'I' ? Bytes{'I', 'I', 0x2A, 0x00, 0x08, 0, 0, 0, 0, 0}
                                  : Bytes{'M', 'M', 0x00, 0x2A, 0, 0, 0, 0x08, 0, 0};
    return Concat({BytesOf(std::string_view("Exif\0\0", 6)), tiff});
}

// The length 29 keeps the zero byte that ends the namespace string.
Bytes XMPPayload(std::string_view body) {
    return Concat({BytesOf(std::string_view("http://ns.adobe.com/xap/1.0/\0", 29)),
                   BytesOf("<?xpacket begin=\"\"?>"), BytesOf(body)});
}

std::shared_ptr<TAdobeBlock> AdobeBlock(uint16_t id, const Bytes& data, const std::string& name) {
    auto block = std::make_shared<TAdobeBlock>("8BIM", id, name, nullptr);
    if (!data.empty()) block->Data().WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    return block;
}

// Each block writes itself through its own SaveToStream, one after the other, into a single
// stream.
Bytes SavedBlocks(std::initializer_list<std::shared_ptr<IAdobeResBlock>> blocks) {
    TMemoryStream out;
    for (const auto& b : blocks) b->SaveToStream(out);
    return ContentOf(out);
}

void TFixedSource::SaveToStream(TStream& stream) {
    stream.WriteBuffer(FBytes.data(), static_cast<int64_t>(FBytes.size()));
}

// Takes everything from the stream's current position to its end, not from its start.
void TPicture::LoadFromStream(TStream& stream) {
    Content.resize(static_cast<size_t>(stream.Size() - stream.Position()));
    if (!Content.empty()) stream.ReadBuffer(Content.data(), static_cast<int64_t>(Content.size()));
}

void TPicture::SaveToStream(TStream& stream) {
    if (!Content.empty()) stream.WriteBuffer(Content.data(), static_cast<int64_t>(Content.size()));
}

std::filesystem::path CorpusDir() {
    return LUMIVO_CORPUS_DIR;
}

std::filesystem::path Corpus(const std::string& relative) {
    return CorpusDir() / relative;
}

// Sorted because directory_iterator gives no fixed order; an empty list throws so that a missing
// corpus fails instead of running no cases.
std::vector<std::filesystem::path> CorpusJpegs() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(CorpusDir() / "jpeg")) {
        if (entry.path().extension() == ".jpg") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) throw std::runtime_error("no sample pictures in " + CorpusDir().string());
    return files;
}

Bytes PhotoshopApp13(std::initializer_list<std::shared_ptr<IAdobeResBlock>> blocks) {
    return Segment(0xED, Concat({BytesOf(std::string_view("Photoshop 3.0\0", 14)), SavedBlocks(blocks)}));
}

// Each segment repeats the signature and takes the bytes from the previous cut to the next, the
// end of the resources acting as a last cut: 100 bytes cut at {40} give segments of bytes 0 to 40
// and 40 to 100. No cuts give one segment; two equal cuts give a segment holding only the
// signature.
Bytes SplitPhotoshopApp13(const Bytes& resources, std::initializer_list<size_t> cuts) {
    Bytes out;
    size_t from = 0;
    std::vector<size_t> ends(cuts);
    ends.push_back(resources.size());
    for (size_t to : ends) {
        Bytes payload = BytesOf(std::string_view("Photoshop 3.0\0", 14));
        payload.insert(payload.end(), resources.begin() + static_cast<std::ptrdiff_t>(from),
                       resources.begin() + static_cast<std::ptrdiff_t>(to));
        Bytes segment = Segment(0xED, payload);
        out.insert(out.end(), segment.begin(), segment.end());
        from = to;
    }
    return out;
}

// Each offset is taken as the size of what came before, so it is where that block's first byte
// lies.
TPathAndIPTCResources PathAndIPTCResources(const Bytes& iim) {
    Bytes path(3978);
    // A filler derived from the index, so bytes moved or lost within the path show up as a change.
    for (size_t i = 0; i < path.size(); ++i) path[i] = static_cast<uint8_t>(i * 7 + i / 251);
    TPathAndIPTCResources r;
    r.bytes = SavedBlocks({AdobeBlock(1005, Bytes(16, 7))});
    r.pathOffset = r.bytes.size();
    r.bytes = Concat({r.bytes, SavedBlocks({AdobeBlock(2000, path, "Path 1")})});
    r.iptcOffset = r.bytes.size();
    r.bytes = Concat({r.bytes, SavedBlocks({AdobeBlock(1028, iim), AdobeBlock(1034, {1})})});
    return r;
}

// The resource section's length is written as four bytes, most significant first, just before the
// resources: 300 bytes give 00 00 01 2C.
Bytes PsdFile(const Bytes& resources) {
    auto size = static_cast<uint32_t>(resources.size());
    return Concat({BytesOf(std::string_view("8BPS\0\1\0\0\0\0\0\0", 12)),
                   {0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0, 3, 0, 0, 0, 0},
                   {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                    static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)},
                   resources,
                   {0, 0, 0, 0, 0xAA}});
}

// 0x1C opens each dataset; the size is big-endian and keeps only its low 16 bits.
Bytes IIMDataset(uint8_t record, uint8_t dataset, std::string_view value) {
    auto size = static_cast<uint16_t>(value.size());
    return Concat({{0x1C, record, dataset, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)},
                   BytesOf(value)});
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // Read in binary mode, so every byte comes back as stored.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The check comes after the write so that a failed open and a failed write both throw.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

namespace {

// Saves write records of their copy-backs into the user's state folder: a test process and the
// programs it starts keep theirs in a folder of their own, never in the real home.
struct TPrivateStateHome {
    TScratchDir Dir;
    // Taken when the object is built, so it is the id of the process that made the folder.
    pid_t Owner = ::getpid();
    // Overwrites any value already set, so the tests never use the folder of whoever started them.
    TPrivateStateHome() { ::setenv("XDG_STATE_HOME", Dir.Path().c_str(), 1); }
    ~TPrivateStateHome() {
        // A forked child that exits must not take the parent's folder with it.
        if (::getpid() != Owner) Dir.Release();
    }
};
// A namespace-scope object: built before main runs, destroyed at exit, one for the whole process.
const TPrivateStateHome PrivateStateHome;

}  // namespace

TScratchDir::TScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumivo-test-XXXXXX").string();
    // mkdtemp replaces the Xs in place, so the string holds the created path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
    FPath = pattern;
}

TScratchDir::~TScratchDir() {
    // A released folder has an empty path and is left alone; removal errors are swallowed so the
    // destructor never throws.
    if (FPath.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

// Only file names, not full paths, sorted for a stable order.
std::vector<std::string> TScratchDir::FileNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FPath))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace lumivo::test
