#include "exif/base/jpeg_header_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/base/signatures.h"
#include "exif/base/stream_helper.h"
#include "exif/platform/file_stream.h"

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
// "not FF") is never tested, and the byte after an FF is never itself taken as an FF. A memory
// stream is searched in place, any other stream in chunks, so a large file is never held whole.
bool TJPEGHeaderParser::FindEOI() {
    TStream& stream = *FStream;
    FSavedPos = stream.Position();
    int64_t count = stream.Size() - FSavedPos;
    int64_t i = 1;
    bool afterFF = false;
    // Scans bytes [base, base + length) of the area; answers the index of the EOI's FF or -1.
    auto scan = [&](const uint8_t* bytes, int64_t base, int64_t length) -> int64_t {
        int64_t end = base + length;
        while (i < end) {
            if (afterFF) {
                afterFF = false;
                if (bytes[i - base] == jmEOI) return i - 1;
                ++i;
                continue;
            }
            // Entropy-coded data is mostly bytes other than FF: jump to the next one.
            const void* ff = std::memchr(bytes + (i - base), 0xFF, static_cast<size_t>(end - i));
            if (ff == nullptr) {
                i = end;
                break;
            }
            i = base + (static_cast<const uint8_t*>(ff) - bytes) + 1;
            afterFF = true;
        }
        return -1;
    };
    int64_t found = -1;
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&stream)) {
        if (count > 0) found = scan(memory->Memory() + FSavedPos, 0, count);
    } else if (count > 0) {
        constexpr int64_t ChunkSize = 1 << 16;
        std::vector<uint8_t> chunk(static_cast<size_t>(std::min(count, ChunkSize)));
        // A hole in a sparse file reads as zeros, which hold no marker: it is passed over unread.
        // Looked up once per range of data, not once per chunk.
        auto* file = dynamic_cast<TFileStream*>(&stream);
        int64_t dataEnd = file != nullptr && file->Positioned() ? FSavedPos : INT64_MAX;
        for (int64_t base = 0; base < count && found < 0; base += ChunkSize) {
            if (FSavedPos + base >= dataEnd) {
                int64_t dataStart;
                if (!file->FindData(FSavedPos + base, dataStart, dataEnd)) break;
                if (dataStart - FSavedPos >= base + ChunkSize) {
                    base = dataStart - FSavedPos;
                    i = std::max(i, base);
                    afterFF = false;
                    stream.SetPosition(dataStart);
                }
            }
            int64_t length = std::min(count - base, ChunkSize);
            stream.ReadBuffer(chunk.data(), length);
            found = scan(chunk.data(), base, length);
        }
    }
    if (found < 0) {
        stream.Seek(0, TSeekOrigin::soEnd);
        return false;
    }
    stream.SetPosition(FSavedPos + found + 2);
    FCurrent = std::make_shared<TFoundJPEGSegment>(jmEOI, 0, stream);
    FLastMarker = jmEOI;
    return true;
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

bool StreamIsJPEG(TStream& stream) {
    return StreamStartsWith(stream, JPEGFileSignature, true);
}

int64_t JPEGImageLength(TStream& stream, bool zeroIfNoEOI) {
    int64_t start = stream.Position();
    int64_t result = zeroIfNoEOI ? 0 : stream.Size() - start;
    try {
        auto parser = ScanJPEGSegments(stream, {jmEOI});
        while (parser->MoveNext()) result = stream.Position() - start;
    } catch (...) {
        stream.SetPosition(start);
        throw;
    }
    stream.SetPosition(start);
    return result;
}

uint16_t SOFFrameHeight(const uint8_t* payload) {
    return static_cast<uint16_t>(payload[1] << 8 | payload[2]);
}

uint16_t SOFFrameWidth(const uint8_t* payload) {
    return static_cast<uint16_t>(payload[3] << 8 | payload[4]);
}

bool ReadJPEGFrameSize(TStream& stream, uint16_t& width, uint16_t& height) {
    constexpr int64_t MinFrameHeader = 6;
    if (!StreamIsJPEG(stream)) return false;
    int64_t start = stream.Position();
    bool found = false;
    try {
        for (const auto& segment : ScanJPEGSegments(stream, TJPEGMarkers::FrameHeaders())) {
            if (segment->Data().Size() < MinFrameHeader) continue;
            height = SOFFrameHeight(segment->Data().Memory());
            width = SOFFrameWidth(segment->Data().Memory());
            found = true;
            break;
        }
    } catch (...) {
        // Back at the start also when the walk stops at damage.
        stream.SetPosition(start);
        throw;
    }
    stream.SetPosition(start);
    return found;
}

}  // namespace lumivo
