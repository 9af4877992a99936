// Photoshop resource blocks: the image resources section of a PSD file, and the same blocks as the
// body of a JPEG APP13 segment.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "exif/base/jpeg_markers.h"
#include "exif/base/psd.h"
#include "fuzz/fuzz_support.h"

using namespace lumivo;
using namespace lumivo::fuzz;

namespace {

// A block read whole must come back the same from its own bytes.
void CheckRoundTrip(IAdobeResBlock& block) {
    TMemoryStream saved;
    block.SaveToStream(saved);
    Require(saved.Size() == block.TotalSize(), "TotalSize differs from the bytes saved");
    saved.SetPosition(0);
    TAdobeBlock again(saved);
    Require(again.LoadedCleanly(), "a saved block does not load cleanly");
    Require(again.Signature() == block.Signature() && again.TypeID() == block.TypeID() &&
                again.Name() == block.Name(),
            "a saved block loads with another header");
    Require(BytesOf(again.Data()) == BytesOf(block.Data()), "a saved block loads with other data");
}

std::vector<std::shared_ptr<IAdobeResBlock>> Walk(IAdobeResBlockEnumerator& blocks) {
    std::vector<std::shared_ptr<IAdobeResBlock>> clean;
    while (blocks.MoveNext()) {
        std::shared_ptr<IAdobeResBlock> block = blocks.Current();
        block->IsExifBlock();
        block->IsIPTCBlock();
        block->IsXMPBlock();
        ReadAll(block->Data());
        if (block->LoadedCleanly()) {
            CheckRoundTrip(*block);
            clean.push_back(block);
        }
    }
    return clean;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TUserMemoryStream stream(data, static_cast<int64_t>(size));

    Tolerating([&] {
        TPSDInfo info;
        auto parser = ScanPSDResourceBlocks(stream, info);
        std::vector<std::shared_ptr<IAdobeResBlock>> blocks = Walk(*parser->GetEnumerator());
        // Written back as a section, the blocks read the same way again.
        TMemoryStream written;
        WritePSDHeaderInfo(written, info);
        WritePSDResourceSection(written, blocks);
        written.SetPosition(0);
        TPSDInfo again;
        auto reparsed = ScanPSDResourceBlocks(written, again);
        std::vector<std::shared_ptr<IAdobeResBlock>> read = Walk(*reparsed->GetEnumerator());
        Require(read.size() <= blocks.size(), "a written resource section reads with more blocks");
        for (size_t i = 0; i < read.size(); ++i) {
            Require(read[i]->TypeID() == blocks[i]->TypeID() &&
                        BytesOf(read[i]->Data()) == BytesOf(blocks[i]->Data()),
                    "a written resource section reads with other blocks");
        }
    });

    stream.SetPosition(0);
    TAdobeResBlockEnumerator raw(&stream);
    std::vector<std::shared_ptr<IAdobeResBlock>> blocks = Walk(raw);

    // The blocks as an APP13 segment of our own, and the input as the payload of a found one.
    Tolerating([&] {
        std::shared_ptr<IJPEGSegment> segment = MakeAdobeApp13Segment(blocks);
        // The signature alone is too short to count as a Photoshop segment.
        Require(segment->IsAdobeApp13() == !blocks.empty(), "a made APP13 segment is not one");
        Walk(*segment->GetEnumerator());
    });
    Tolerating([&] {
        TMemoryStream payload;
        static const char signature[] = "Photoshop 3.0";
        payload.WriteBuffer(signature, sizeof signature);
        if (size > 0) payload.WriteBuffer(data, static_cast<int64_t>(size));
        TUserJPEGSegment segment(jmAPP13, nullptr);
        payload.SetPosition(0);
        segment.Data().CopyFrom(payload, 0);
        if (segment.IsAdobeApp13()) Walk(*segment.GetEnumerator());
        segment.IsIPTCBlock();
    });
    return 0;
}
