#include "exif/base/jpeg_writer.h"

#include <memory>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/base/signatures.h"
#include "exif/base/stream_helper.h"
#include "exif/platform/format.h"

namespace lumivo {

void WriteSOIMarker(TStream& stream) {
    WriteRawBytes(stream, JPEGFileSignature);
}

void WriteSegmentFromBuffer(TStream& stream, uint8_t marker, const void* buffer, int64_t dataSize) {
    if (dataSize < 0 || dataSize > MaxSegmentDataSize) {
        throw EWriteError(Format(SSegmentTooLarge, {dataSize}));
    }
    uint8_t head[4] = {0xFF, marker, static_cast<uint8_t>((dataSize + 2) >> 8),
                       static_cast<uint8_t>(dataSize + 2)};
    stream.WriteBuffer(head, 4);
    stream.WriteBuffer(buffer, dataSize);
}

void WriteSegmentFromStream(TStream& stream, uint8_t marker, TStream& source, int64_t dataSize) {
    if (dataSize == 0) {
        source.SetPosition(0);
        dataSize = source.Size();
        if (dataSize == 0) {
            WriteSegmentFromBuffer(stream, marker, nullptr, 0);
            return;
        }
    }
    if (dataSize < 0 || dataSize > MaxSegmentDataSize)
        throw EWriteError(Format(SSegmentTooLarge, {dataSize}));
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&source)) {
        if (memory->Remaining() < dataSize) throw EReadError();
        WriteSegmentFromBuffer(stream, marker, memory->Memory() + memory->Position(), dataSize);
        memory->Seek(dataSize, TSeekOrigin::soCurrent);
        return;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(dataSize));
    source.ReadBuffer(buffer.data(), dataSize);
    WriteSegmentFromBuffer(stream, marker, buffer.data(), dataSize);
}

void WriteSegmentCopy(TStream& stream, IJPEGSegment& segment) {
    WriteSegmentFromStream(stream, segment.MarkerNum(), segment.Data(), 0);
}

namespace {

// Writes a source as an APP1 segment behind its signature; a source that is itself a segment
// is copied as it is.
void WriteMetadataSegment(TStream& out, IStreamPersistEx* source, std::string_view signature) {
    if (source == nullptr || source->Empty()) return;
    if (auto* segment = dynamic_cast<IJPEGSegment*>(source)) {
        WriteSegmentCopy(out, *segment);
        return;
    }
    TUserJPEGSegment segment(jmAPP1);
    WriteRawBytes(segment.Data(), signature);
    source->SaveToStream(segment.Data());
    WriteSegmentCopy(out, segment);
}

}  // namespace

void RewriteJPEGWithMetadata(TStream& inStream, TStream& outStream, IStreamPersistEx* exifSource,
                             IStreamPersistEx* xmpSource) {
    if (!StreamIsJPEG(inStream)) throw EInvalidJPEGHeader();
    int64_t start = inStream.Position();
    std::vector<std::shared_ptr<IFoundJPEGSegment>> dropped;
    // Segments found in the input that become the sources; kept alive while they are written.
    std::shared_ptr<IFoundJPEGSegment> foundExif, foundXMP;
    bool exifFound = false, xmpFound = false;
    WriteSOIMarker(outStream);
    for (const auto& segment : ScanJPEGSegments(inStream, {jmAPP0, jmAPP1})) {
        if (segment->MarkerNum() == jmAPP0) {
            WriteSegmentCopy(outStream, *segment);
            dropped.push_back(segment);
        } else if (!exifFound && segment->IsExifBlock(true)) {
            exifFound = true;
            if (exifSource == nullptr) foundExif = segment;
            dropped.push_back(segment);
        } else if (!xmpFound && segment->IsXMPBlock(true)) {
            xmpFound = true;
            if (xmpSource == nullptr) foundXMP = segment;
            dropped.push_back(segment);
        }
    }
    auto asSource = [](const std::shared_ptr<IFoundJPEGSegment>& segment) {
        return dynamic_cast<IStreamPersistEx*>(segment.get());
    };
    WriteMetadataSegment(outStream, exifSource != nullptr ? exifSource : asSource(foundExif), ExifSignature);
    WriteMetadataSegment(outStream, xmpSource != nullptr ? xmpSource : asSource(foundXMP), XMPSignature);

    inStream.SetPosition(start + 2);
    for (const auto& segment : dropped) {
        int64_t position = inStream.Position();
        if (segment->Offset() > position) outStream.CopyFrom(inStream, segment->Offset() - position);
        inStream.Seek(segment->TotalSize(), TSeekOrigin::soCurrent);
    }
    int64_t rest = inStream.Size() - inStream.Position();
    if (rest > 0) outStream.CopyFrom(inStream, rest);
    outStream.SetSize(outStream.Position());
}

}  // namespace lumivo
