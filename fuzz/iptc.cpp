// IPTC-IIM data: the bare dataset stream, and the IPTC data of a JPEG, PSD or TIFF file read and
// written back into the picture.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exif/iptc/iptc_data.h"
#include "fuzz/fuzz_support.h"

using namespace lumivo;
using namespace lumivo::fuzz;

namespace {

// A picture held as its bytes, as a program would keep one it shows.
class TPictureBytes : public IStreamPersist {
public:
    // Copies the given bytes, so the picture owns its contents apart from the fuzzer's input
    // buffer.
    TPictureBytes(const uint8_t* data, size_t size) : FBytes(data, data + size) {}
    // Replaces the held bytes with everything from the stream's position to its end; a stream
    // already at its end leaves the picture empty.
    void LoadFromStream(TStream& stream) override {
        std::vector<uint8_t> bytes(static_cast<size_t>(stream.Size() - stream.Position()));
        if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        FBytes = std::move(bytes);
    }
    // Writes the held bytes; an empty picture writes nothing.
    void SaveToStream(TStream& stream) override {
        if (!FBytes.empty()) stream.WriteBuffer(FBytes.data(), static_cast<int64_t>(FBytes.size()));
    }

private:
    std::vector<uint8_t> FBytes;
};

// Adds per dataset its ID, size, text, string form and numeric flag, with the encoding flag and
// load error bits.
size_t TouchDatasets(TIPTCData& iptc) {
    size_t sum = static_cast<size_t>(iptc.UTF8Encoded()) + iptc.LoadErrors().Bits();
    auto records = iptc.GetEnumerator();
    for (TIPTCSection* record : records) {
        for (TIPTCTag* tag : record->Tags()) {
            sum += tag->ID() + static_cast<size_t>(tag->DataSize()) + tag->AsString().size();
            sum += tag->ReadString().size() + static_cast<size_t>(tag->IsNumeric());
        }
    }
    return sum;
}

// Serializes the data into a memory stream and copies those bytes, so two states compare as
// strings.
std::string Saved(TIPTCData& iptc) {
    TMemoryStream stream;
    iptc.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// What the library wrote reads back to the same datasets.
void CheckReloads(const std::string& saved) {
    TIPTCData reloaded;
    TUserMemoryStream stream(saved.data(), static_cast<int64_t>(saved.size()));
    Require(Tolerating([&] { reloaded.LoadFromStream(stream); }), "saved IPTC data does not load");
    TouchDatasets(reloaded);
    Require(Saved(reloaded) == saved, "saved IPTC data loads with other datasets");
}

// Input that fails to load or to save is a refusal and ends the step; only reloading what was
// saved is checked.
void FromStream(const uint8_t* data, size_t size) {
    TIPTCData iptc;
    TUserMemoryStream stream(data, static_cast<int64_t>(size));
    if (!Tolerating([&] { iptc.LoadFromStream(stream); })) return;
    TouchDatasets(iptc);
    std::string saved;
    if (!Tolerating([&] { saved = Saved(iptc); })) return;
    CheckReloads(saved);
}

void FromPicture(const uint8_t* data, size_t size) {
    TIPTCData iptc;
    TUserMemoryStream stream(data, static_cast<int64_t>(size));
    bool loaded = false;
    // A load that throws, or that finds no IPTC data and returns false, ends this path.
    if (!Tolerating([&] { loaded = iptc.LoadFromGraphic(stream); }) || !loaded) return;
    TouchDatasets(iptc);
    std::string before;
    // The datasets as first read; what is read back from the picture after saving must serialize
    // to these bytes.
    if (!Tolerating([&] { before = Saved(iptc); })) return;

    // Saving goes into a copy of the input, as the input buffer is only read.
    TPictureBytes picture(data, size);
    if (!Tolerating([&] { iptc.SaveToGraphic(picture); })) return;
    // The picture now holds what was saved into it.
    TIPTCData after;
    bool reloaded = false;
    Require(Tolerating([&] { reloaded = after.LoadFromGraphic(picture); }) && reloaded,
            "a picture the IPTC data was saved into does not load");
    TouchDatasets(after);
    Require(Saved(after) == before, "a picture the IPTC data was saved into holds other datasets");
}

}  // namespace

// Each input is tried both as a bare dataset stream and as a picture.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FromStream(data, size);
    FromPicture(data, size);
    return 0;
}
