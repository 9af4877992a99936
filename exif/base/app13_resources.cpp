#include "exif/base/app13_resources.h"

#include <algorithm>

#include "exif/base/jpeg_markers.h"
#include "exif/base/jpeg_writer.h"
#include "exif/base/signatures.h"
#include "exif/base/stream_helper.h"

namespace lumivo {

namespace {

// A walk stops where fewer bytes than the smallest block remain, as the enumerator of a segment does.
constexpr int64_t SmallestBlock = 12;

// Four printable characters, as every signature of a resource block is ("8BIM" and the rarer ones).
bool BeginsWithSignature(std::span<const uint8_t> bytes) {
    return bytes.size() >= 4 &&
           std::all_of(bytes.begin(), bytes.begin() + 4, [](uint8_t b) { return b >= 0x20 && b < 0x7F; });
}

// The blocks of a group as its segments arrive: each new payload extends the stream, and the walk
// goes on from the first block not yet read whole.
class TGroupReader {
public:
    explicit TGroupReader(TApp13ResourceGroup& group) : FGroup(group) {}

    void Append(size_t segment, std::span<const uint8_t> payload) {
        FStarts.push_back(static_cast<int64_t>(FGroup.Stream.size()));
        FGroup.Segments.push_back(segment);
        FGroup.Stream.insert(FGroup.Stream.end(), payload.begin(), payload.end());
        Walk();
    }

    // Whether the stream stops inside a block, so that the next Photoshop segment, whose payload
    // this is, carries on with it. Zero bytes behind the last block followed by a segment that
    // begins with a block's signature are padding some writers leave, not the start of a block.
    // Without a cut block fewer bytes than a block remain, so the look is short.
    bool Continues(std::span<const uint8_t> next) const {
        if (FCut != nullptr) return true;
        const auto rest = FGroup.Stream.begin() + FNext;
        if (rest == FGroup.Stream.end()) return false;
        return std::any_of(rest, FGroup.Stream.end(), [](uint8_t b) { return b != 0; }) ||
               !BeginsWithSignature(next);
    }

    // The incomplete block the last walk found, if any, is the group's last.
    void Finish() {
        if (!FCut) return;
        const auto size = static_cast<int64_t>(FGroup.Stream.size());
        FGroup.Resources.push_back({FCut, SegmentAt(FNext), FNext, size - FNext});
        FCut.reset();
    }

private:
    void Walk() {
        FCut.reset();
        const auto size = static_cast<int64_t>(FGroup.Stream.size());
        TUserMemoryStream stream(FGroup.Stream.data(), size);
        while (FNext < size - SmallestBlock) {
            stream.SetPosition(FNext);
            auto block = std::make_shared<TAdobeBlock>(stream);
            if (!block->LoadedCleanly()) {
                FCut = std::move(block);
                return;
            }
            FGroup.Resources.push_back({block, SegmentAt(FNext), FNext, stream.Position() - FNext});
            FNext = stream.Position();
        }
    }

    size_t SegmentAt(int64_t position) const {
        auto after = std::upper_bound(FStarts.begin(), FStarts.end(), position);
        return FGroup.Segments[static_cast<size_t>(after - FStarts.begin()) - 1];
    }

    TApp13ResourceGroup& FGroup;
    // Where each segment's payload begins in the stream.
    std::vector<int64_t> FStarts;
    int64_t FNext = 0;
    std::shared_ptr<TAdobeBlock> FCut;
};

}  // namespace

std::vector<TApp13ResourceGroup> ReadApp13Resources(
    std::span<const std::shared_ptr<IFoundJPEGSegment>> segments) {
    std::vector<TApp13ResourceGroup> groups;
    std::unique_ptr<TGroupReader> reader;
    for (size_t i = 0; i < segments.size(); ++i) {
        IJPEGSegment& segment = *segments[i];
        const int32_t header = AdobeApp13HeaderSize(segment);
        if (header == 0) continue;
        TCustomMemoryStream& data = segment.Data();
        const std::span<const uint8_t> payload(data.Memory() + header,
                                               static_cast<size_t>(data.Size() - header));
        const bool continues = reader && reader->Continues(payload);
        if (!continues && !segment.IsAdobeApp13()) continue;
        if (!continues) {
            if (reader) reader->Finish();
            groups.emplace_back();
            reader = std::make_unique<TGroupReader>(groups.back());
        }
        reader->Append(i, payload);
    }
    if (reader) reader->Finish();
    return groups;
}

std::vector<std::shared_ptr<IJPEGSegment>> MakeAdobeApp13Segments(std::span<const uint8_t> stream) {
    constexpr auto PerSegment = static_cast<size_t>(MaxSegmentDataSize) - PhotoshopSignature.size();
    std::vector<std::shared_ptr<IJPEGSegment>> result;
    size_t at = 0;
    do {
        const size_t count = std::min(PerSegment, stream.size() - at);
        auto segment = std::make_shared<TUserJPEGSegment>(jmAPP13);
        WriteRawBytes(segment->Data(), PhotoshopSignature);
        segment->Data().WriteBuffer(stream.data() + at, static_cast<int64_t>(count));
        result.push_back(std::move(segment));
        at += count;
    } while (at < stream.size());
    return result;
}

}  // namespace lumivo
