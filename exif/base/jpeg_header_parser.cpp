#include "exif/base/jpeg_header_parser.h"

#include <cstring>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/base/signatures.h"
#include "exif/base/stream_helper.h"

namespace lumivo {

TJPEGHeaderParser::TJPEGHeaderParser(TStream& stream, const TJPEGMarkers& markersToLookFor)
    : FMarkersToLookFor(markersToLookFor), FStream(&stream) {
    FStartPos = stream.Position();
    uint8_t soi[2];
    stream.ReadBuffer(soi, 2);
    if (std::memcmp(soi, JPEGFileSignature.data(), 2) != 0) throw EInvalidJPEGHeader();
    FSavedPos = FStartPos + 2;
}

TJPEGHeaderParser::TJPEGHeaderParser(std::unique_ptr<TStream> stream, const TJPEGMarkers& markersToLookFor)
    : TJPEGHeaderParser(*stream, markersToLookFor) {
    FOwnedStream = std::move(stream);
}

bool TJPEGHeaderParser::MoveNext() {
    FCurrent.reset();
    if (FStream == nullptr || FLastMarker == jmEOI) return false;
    TStream& stream = *FStream;
    stream.SetPosition(FSavedPos);
    while (ReadByteFromStream(stream) == 0xFF) {
        uint8_t marker;
        do {
            marker = ReadByteFromStream(stream);
        } while (marker == 0xFF);
        FLastMarker = marker;
        uint16_t dataSize = 0;
        if (!MarkerHasNoLength(marker)) {
            uint16_t length;
            if (!TryReadWord(stream, BigEndian, length)) throw EReadError();
            dataSize = static_cast<uint16_t>(length - 2);
        }
        if (FMarkersToLookFor.Contains(marker)) {
            FCurrent = std::make_shared<TFoundJPEGSegment>(marker, dataSize, stream);
            FSavedPos = stream.Position();
            return true;
        }
        if (marker == jmEOI) break;
        stream.Seek(dataSize, TSeekOrigin::soCurrent);
    }
    if (FLastMarker == jmSOS && FMarkersToLookFor.Contains(jmEOI) && FindEOI()) return true;
    Finish();
    return false;
}

// Searches the entropy-coded data behind the last SOS for FF D9. Byte 0 (already consumed as
// "not FF") is never tested, and the byte after an FF is never itself taken as an FF.
bool TJPEGHeaderParser::FindEOI() {
    TStream& stream = *FStream;
    FSavedPos = stream.Position();
    int64_t count = stream.Size() - FSavedPos;
    const uint8_t* bytes = nullptr;
    std::vector<uint8_t> buffer;
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&stream)) {
        bytes = memory->Memory() + FSavedPos;
    } else if (count > 0) {
        buffer.resize(static_cast<size_t>(count));
        stream.ReadBuffer(buffer.data(), count);
        bytes = buffer.data();
    }
    for (int64_t i = 0; i < count - 1;) {
        ++i;
        if (bytes[i] != 0xFF) continue;
        ++i;
        if (i < count && bytes[i] == jmEOI) {
            stream.SetPosition(FSavedPos + i + 1);
            FCurrent = std::make_shared<TFoundJPEGSegment>(jmEOI, 0, stream);
            FLastMarker = jmEOI;
            return true;
        }
    }
    stream.Seek(0, TSeekOrigin::soEnd);
    return false;
}

void TJPEGHeaderParser::Finish() {
    FStream = nullptr;
    FOwnedStream.reset();
}

std::shared_ptr<IJPEGHeaderParser> ScanJPEGSegments(TStream& stream, const TJPEGMarkers& markersToLookFor) {
    return std::make_shared<TJPEGHeaderParser>(stream, markersToLookFor);
}

std::shared_ptr<IJPEGHeaderParser> ScanJPEGSegments(std::unique_ptr<TStream> stream,
                                                    const TJPEGMarkers& markersToLookFor) {
    return std::make_shared<TJPEGHeaderParser>(std::move(stream), markersToLookFor);
}

bool StreamIsJPEG(TStream& stream) { return StreamStartsWith(stream, JPEGFileSignature, true); }

int64_t JPEGImageLength(TStream& stream, bool zeroIfNoEOI) {
    int64_t start = stream.Position();
    int64_t result = zeroIfNoEOI ? 0 : stream.Size() - start;
    try {
        for (const auto& segment : ScanJPEGSegments(stream, {jmEOI})) {
            (void)segment;
            result = stream.Position() - start;
        }
    } catch (...) {
        stream.SetPosition(start);
        throw;
    }
    stream.SetPosition(start);
    return result;
}

uint16_t SOFFrameHeight(const uint8_t* payload) { return static_cast<uint16_t>(payload[1] << 8 | payload[2]); }

uint16_t SOFFrameWidth(const uint8_t* payload) { return static_cast<uint16_t>(payload[3] << 8 | payload[4]); }

}  // namespace lumivo
