// Writing JPEG segments, and rebuilding a JPEG stream with new Exif and XMP segments.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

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
// input's segment; an Empty one removes it. With an IPTC source the Photoshop APP13 segments
// change as RewriteJPEGWithIPTC changes them, in the same pass. Raises EInvalidJPEGHeader when the
// input is not a JPEG; nothing is written then. With an XMP source the input's extended-XMP
// segments go too, as they continue the packet it replaces; the payloads of xmpExtension follow
// the new packet as APP1 segments, in order.
void RewriteJPEGWithMetadata(TStream& inStream, TStream& outStream, IStreamPersistEx* exifSource,
                             IStreamPersistEx* xmpSource, IStreamPersistEx* iptcSource = nullptr,
                             std::span<const std::shared_ptr<IMetadataBlock>> xmpExtension = {});

// Copies the JPEG input with the IPTC data as the resource 1028 of its first Photoshop APP13
// segment (with the segments its resources continue into, see ReadApp13Resources), in place of
// the first IPTC resource there or in front of the resources without one; later Photoshop segments
// lose theirs, and every other resource stays as it was. Resources changed are written back split
// into as many segments as they need. Without a Photoshop segment a new one goes in front of the
// first segment that is neither APP0 nor APP1. Empty data removes every IPTC resource. Raises
// EInvalidJPEGHeader for other input; nothing is written then.
void RewriteJPEGWithIPTC(TStream& inStream, TStream& outStream, IStreamPersistEx& iptcSource);

}  // namespace lumivo
