#include "exif/base/jpeg_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "exif/base/app13_resources.h"
#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/base/messages.h"
#include "exif/base/psd.h"
#include "exif/base/signatures.h"
#include "exif/base/stream_helper.h"
#include "exif/base/xmp_extension.h"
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

// A change to the input's segments, applied while the rest of the input is copied.
struct TSegmentEdit {
    int64_t Offset = 0;
    // The input's bytes it takes the place of; 0 inserts.
    int64_t RemovedSize = 0;
    // Null removes.
    std::shared_ptr<IJPEGSegment> Replacement;
};

// Copies the input from its position to its end with the edits, which are in input order.
void CopyWithEdits(TStream& in, TStream& out, std::span<const TSegmentEdit> edits) {
    for (const TSegmentEdit& edit : edits) {
        int64_t position = in.Position();
        if (edit.Offset > position) out.CopyFrom(in, edit.Offset - position);
        if (edit.Replacement) WriteSegmentCopy(out, *edit.Replacement);
        in.Seek(edit.RemovedSize, TSeekOrigin::soCurrent);
    }
    int64_t rest = in.Size() - in.Position();
    if (rest > 0) out.CopyFrom(in, rest);
    out.SetSize(out.Position());
}

// The segments take the place of the group's: written where its first one was, the others removed.
void ReplaceGroup(std::vector<TSegmentEdit>& edits,
                  std::span<const std::shared_ptr<IFoundJPEGSegment>> photoshop,
                  const TApp13ResourceGroup& group, std::span<const uint8_t> stream) {
    std::vector<std::shared_ptr<IJPEGSegment>> segments = MakeAdobeApp13Segments(stream);
    IFoundJPEGSegment& first = *photoshop[group.Segments.front()];
    for (size_t i = 0; i + 1 < segments.size(); ++i) edits.push_back({first.Offset(), 0, segments[i]});
    edits.push_back({first.Offset(), first.TotalSize(), segments.back()});
    for (size_t i = 1; i < group.Segments.size(); ++i) {
        IFoundJPEGSegment& other = *photoshop[group.Segments[i]];
        edits.push_back({other.Offset(), other.TotalSize(), nullptr});
    }
}

void AppendIPTCBlock(std::vector<uint8_t>& stream, IStreamPersistEx& iptc) {
    TMemoryStream block;
    MakeAdobeBlock(AdobeIPTCBlockID, &iptc)->SaveToStream(block);
    stream.insert(stream.end(), block.Memory(), block.Memory() + block.Size());
}

// The edits that put the IPTC data into the input's Photoshop segments: in place of the first
// group's first IPTC block (at its front when it has none), and no IPTC blocks in the other groups.
// Every other byte of the resources stays as it was; a group without IPTC blocks to change is not
// touched. All segments are made before anything is written.
std::vector<TSegmentEdit> PlanIPTCEdits(TStream& in, IStreamPersistEx& iptc) {
    const int64_t start = in.Position();
    bool placed = iptc.Empty();
    std::vector<TSegmentEdit> edits;
    std::vector<std::shared_ptr<IFoundJPEGSegment>> photoshop;
    std::optional<int64_t> firstOther;
    // Without EOI the walk stops at the scan and never reads the picture data.
    TJPEGMarkers markers = TJPEGMarkers::All();
    markers.Exclude(jmEOI);
    for (const auto& segment : ScanJPEGSegments(in, markers)) {
        const uint8_t marker = segment->MarkerNum();
        if (!firstOther && marker != jmAPP0 && marker != jmAPP1) firstOther = segment->Offset();
        if (AdobeApp13HeaderSize(*segment) != 0) photoshop.push_back(segment);
    }
    for (const TApp13ResourceGroup& group : ReadApp13Resources(photoshop)) {
        std::vector<uint8_t> stream;
        stream.reserve(group.Stream.size());
        bool changed = false;
        if (!placed && std::none_of(group.Resources.begin(), group.Resources.end(),
                                    [](const TApp13Resource& r) { return r.Block->IsIPTCBlock(true); })) {
            AppendIPTCBlock(stream, iptc);
            placed = changed = true;
        }
        int64_t end = 0;
        for (const TApp13Resource& resource : group.Resources) {
            end = resource.Offset + resource.Size;
            if (!resource.Block->IsIPTCBlock(true)) {
                stream.insert(stream.end(), group.Stream.begin() + resource.Offset,
                              group.Stream.begin() + end);
                continue;
            }
            changed = true;
            if (!placed) AppendIPTCBlock(stream, iptc);
            placed = true;
        }
        if (!changed) continue;
        stream.insert(stream.end(), group.Stream.begin() + end, group.Stream.end());
        ReplaceGroup(edits, photoshop, group, stream);
    }
    // No Photoshop segment took the data, and only APP0 and APP1 segments came before the end of
    // the walk: the data goes in front of the end marker, the one segment the walk left out.
    if (!placed && !firstOther) {
        in.SetPosition(start);
        for (const auto& segment : ScanJPEGSegments(in, {jmEOI})) {
            firstOther = segment->Offset();
            break;
        }
    }
    if (!placed && firstOther) {
        std::vector<uint8_t> stream;
        AppendIPTCBlock(stream, iptc);
        for (const auto& segment : MakeAdobeApp13Segments(stream)) edits.push_back({*firstOther, 0, segment});
    }
    in.SetPosition(start);
    return edits;
}

// A packet's padding (blanks before its closing xpacket instruction) is room for editors to grow
// it in place. Cameras pad to sizes one segment cannot hold with the signature (a CR3's packet
// takes 64 KiB); there the padding gives way, as far as needed, and the text stays as it is.
void FitXMPPaddingIntoSegment(TMemoryStream& data) {
    const int64_t excess = data.Size() - MaxSegmentDataSize;
    if (excess <= 0) return;
    uint8_t* bytes = data.Memory();
    const std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(data.Size()));
    const size_t end = text.rfind("<?xpacket end=");
    if (end == std::string_view::npos) return;
    size_t padding = end;
    while (padding > 0 && (text[padding - 1] == ' ' || text[padding - 1] == '\n' ||
                           text[padding - 1] == '\r' || text[padding - 1] == '\t'))
        --padding;
    // Too little to give: the write refuses the segment as too large.
    if (static_cast<int64_t>(end - padding) < excess) return;
    std::memmove(bytes + end - excess, bytes + end, text.size() - end);
    data.SetSize(data.Size() - excess);
}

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
    if (signature == XMPSignature) FitXMPPaddingIntoSegment(segment.Data());
    WriteSegmentCopy(out, segment);
}

}  // namespace

void RewriteJPEGWithMetadata(TStream& inStream, TStream& outStream, IStreamPersistEx* exifSource,
                             IStreamPersistEx* xmpSource, IStreamPersistEx* iptcSource,
                             std::span<const std::shared_ptr<IMetadataBlock>> xmpExtension) {
    if (!StreamIsJPEG(inStream)) throw EInvalidJPEGHeader();
    int64_t start = inStream.Position();
    std::vector<TSegmentEdit> edits;
    if (iptcSource != nullptr) edits = PlanIPTCEdits(inStream, *iptcSource);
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
        } else if (xmpSource != nullptr && ReadXMPExtensionPart(*segment)) {
            dropped.push_back(segment);
        }
    }
    auto asSource = [](const std::shared_ptr<IFoundJPEGSegment>& segment) {
        return dynamic_cast<IStreamPersistEx*>(segment.get());
    };
    WriteMetadataSegment(outStream, exifSource != nullptr ? exifSource : asSource(foundExif), ExifSignature);
    WriteMetadataSegment(outStream, xmpSource != nullptr ? xmpSource : asSource(foundXMP), XMPSignature);
    if (xmpSource != nullptr && !xmpSource->Empty()) {
        for (const auto& part : xmpExtension) WriteSegmentFromStream(outStream, jmAPP1, part->Data(), 0);
    }

    // The APP0, Exif and XMP segments went to the front; the IPTC edits touch only APP13
    // segments and the first segment behind the APP0 and APP1 ones, so the two never meet.
    for (const auto& segment : dropped) edits.push_back({segment->Offset(), segment->TotalSize(), nullptr});
    // Stable: segments inserted at one place keep their order.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const auto& a, const auto& b) { return a.Offset < b.Offset; });
    inStream.SetPosition(start + 2);
    CopyWithEdits(inStream, outStream, edits);
}

void RewriteJPEGWithIPTC(TStream& inStream, TStream& outStream, IStreamPersistEx& iptcSource) {
    if (!StreamIsJPEG(inStream)) throw EInvalidJPEGHeader();
    std::vector<TSegmentEdit> edits = PlanIPTCEdits(inStream, iptcSource);
    CopyWithEdits(inStream, outStream, edits);
}

}  // namespace lumivo
