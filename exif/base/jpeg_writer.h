// Writing JPEG segments, and rebuilding a JPEG stream with new Exif and XMP segments.
#pragma once

#include <cstdint>

#include "exif/base/jpeg_segment.h"
#include "exif/platform/stream_persist.h"

namespace lumivo {

// The most payload a segment's 16-bit length field can express.
inline constexpr int64_t MaxSegmentDataSize = 65533;

void WriteSOIMarker(TStream& stream);
// Writes FF, the marker, the length and the data. A payload above MaxSegmentDataSize raises
// EWriteError before anything is written.
void WriteSegmentFromBuffer(TStream& stream, uint8_t marker, const void* buffer, int64_t dataSize);
// Writes dataSize bytes from the source's position; 0 means the whole source from its start.
void WriteSegmentFromStream(TStream& stream, uint8_t marker, TStream& source, int64_t dataSize);
void WriteSegmentCopy(TStream& stream, IJPEGSegment& segment);

// Writes SOI, the APP0 segments, the Exif segment, the XMP segment and then the rest of the input
// without its APP0 segments and its first Exif and first XMP segment. A null source keeps the
// input's segment; an Empty one removes it. Raises EInvalidJPEGHeader when the input is not a
// JPEG; nothing is written then.
void RewriteJPEGWithMetadata(TStream& inStream, TStream& outStream, IStreamPersistEx* exifSource,
                             IStreamPersistEx* xmpSource);

}  // namespace lumivo
