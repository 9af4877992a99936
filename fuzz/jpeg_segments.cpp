// The segment walk over a JPEG file, as `lumivo-cli segments` and every loader run it.
#include <cstddef>
#include <cstdint>

#include "exif/base/jpeg_header_parser.h"
#include "fuzz/fuzz_support.h"

using namespace lumivo;
using namespace lumivo::fuzz;

namespace {

// Calls each getter and discards its result; only what the calls do matters, and every block's
// data is read in full.
void TouchResourceBlocks(IJPEGSegment& segment) {
    for (const auto& block : segment.GetEnumerator()) {
        block->Signature();
        block->Name();
        block->TypeID();
        block->TotalSize();
        block->LoadedCleanly();
        block->IsExifBlock();
        block->IsIPTCBlock();
        block->IsXMPBlock();
        ReadAll(block->Data());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto fileSize = static_cast<int64_t>(size);
    TUserMemoryStream stream(data, fileSize);
    Tolerating([&] {
        for (const auto& segment : ScanJPEGSegments(stream, TJPEGMarkers::All())) {
            // Every segment must lie inside the file: in a 100-byte file a segment at offset 90
            // with a total size of 20 ends at 110 and fails.
            Require(segment->Offset() >= 0 && segment->Offset() + segment->TotalSize() <= fileSize,
                    "a segment reaches beyond the file");
            ReadAll(segment->Data());
            segment->MarkerNum();
            segment->OffsetOfData();
            segment->IsExifBlock();
            // Each block test runs both with its default argument and with false.
            segment->IsExifBlock(false);
            segment->IsXMPBlock();
            segment->IsXMPBlock(false);
            segment->IsIPTCBlock();
            segment->IsIPTCBlock(false);
            if (segment->IsAdobeApp13()) TouchResourceBlocks(*segment);
        }
    });

    // The scan leaves the stream at some other position; the next readers start from the file's
    // start.
    stream.SetPosition(0);
    uint16_t width = 0;
    uint16_t height = 0;
    if (Tolerating([&] { ReadJPEGFrameSize(stream, width, height); })) {
        // When it succeeds, the frame size read must leave the position where it found it, at 0.
        Require(stream.Position() == 0, "ReadJPEGFrameSize moved the stream");
    }
    stream.SetPosition(0);
    Tolerating([&] { StreamIsJPEG(stream); });
    // Both lengths share one Tolerating, so if the first call throws, the second is skipped; each
    // must lie between 0 and the file size.
    Tolerating([&] {
        int64_t length = JPEGImageLength(stream, false);
        Require(length >= 0 && length <= fileSize, "JPEGImageLength beyond the file");
        length = JPEGImageLength(stream, true);
        Require(length >= 0 && length <= fileSize, "JPEGImageLength beyond the file");
    });
    return 0;
}
