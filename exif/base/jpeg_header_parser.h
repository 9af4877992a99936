// Walks a JPEG stream marker by marker and reports the segments asked for.
#pragma once

#include <cstdint>
#include <memory>

#include "exif/base/jpeg_markers.h"
#include "exif/base/jpeg_segment.h"
#include "exif/platform/enumerator.h"

namespace lumivo {

class IJPEGHeaderParser : public virtual IInterface {
public:
    virtual std::shared_ptr<IFoundJPEGSegment> Current() = 0;
    virtual std::shared_ptr<IJPEGHeaderParser> GetEnumerator() = 0;
    virtual bool MoveNext() = 0;
};

// Without EOI among the markers the walk ends with the first SOS; with SOS and EOI both asked
// for, SOS is reported and then the EOI found behind the entropy-coded data.
class TJPEGHeaderParser : public IJPEGHeaderParser, public std::enable_shared_from_this<TJPEGHeaderParser> {
public:
    // Raises EReadError when fewer than two bytes are there and EInvalidJPEGHeader when they are
    // not FF D8.
    TJPEGHeaderParser(TStream& stream, const TJPEGMarkers& markersToLookFor);
    TJPEGHeaderParser(std::unique_ptr<TStream> stream, const TJPEGMarkers& markersToLookFor);

    std::shared_ptr<IFoundJPEGSegment> Current() override { return FCurrent; }
    std::shared_ptr<IJPEGHeaderParser> GetEnumerator() override { return shared_from_this(); }
    // Raises EReadError when the stream ends inside a marker, length or payload.
    bool MoveNext() override;

private:
    bool FindEOI();
    void Finish();

    std::shared_ptr<IFoundJPEGSegment> FCurrent;
    uint8_t FLastMarker = 0;
    TJPEGMarkers FMarkersToLookFor;
    int64_t FSavedPos = 0;
    int64_t FStartPos = 0;
    TStream* FStream = nullptr;
    std::unique_ptr<TStream> FOwnedStream;
};

std::shared_ptr<IJPEGHeaderParser> ScanJPEGSegments(TStream& stream, const TJPEGMarkers& markersToLookFor);
std::shared_ptr<IJPEGHeaderParser> ScanJPEGSegments(std::unique_ptr<TStream> stream,
                                                    const TJPEGMarkers& markersToLookFor);

// True when the next two bytes are FF D8; the position is unchanged.
bool StreamIsJPEG(TStream& stream);
// Bytes from the position up to and including the EOI marker; without one, the rest of the
// stream, or 0 when zeroIfNoEOI is set. The position is unchanged.
int64_t JPEGImageLength(TStream& stream, bool zeroIfNoEOI);

// Lines and samples per line of an SOF payload (at offsets 1 and 3, big-endian).
uint16_t SOFFrameHeight(const uint8_t* payload);
uint16_t SOFFrameWidth(const uint8_t* payload);
// The picture size from the first frame header (SOF0-SOF3, SOF5-SOF7) with at least 6 bytes of
// data, searched from the stream's position, which is restored; false when there is none or the
// data is no JPEG. Raises EReadError when the walk meets a file cut short before a frame header.
bool ReadJPEGFrameSize(TStream& stream, uint16_t& width, uint16_t& height);

}  // namespace lumivo
