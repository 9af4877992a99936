/*
 * Implements the two segment kinds: a user segment keeps a marker number and its payload in Data,
 * reads and writes a whole segment, and recognizes a Photoshop APP13 payload so its resource
 * blocks can be walked. A found segment is built by the header parser with the stream just past
 * the marker and length, and remembers where the segment began. IsAdobeApp13 stores the signature
 * length that GetEnumerator then uses to place Data past the signature.
 */
#include "exif/base/jpeg_segment.h"

#include "exif/base/jpeg_writer.h"
#include "exif/base/signatures.h"
#include "exif/base/stream_helper.h"
#include "exif/platform/exceptions.h"

namespace lumivo {

TUserJPEGSegment::TUserJPEGSegment(uint8_t markerNum, IStreamPersist* source)
    : TMetadataBlock(source), FMarkerNum(markerNum) {
    if (source != nullptr) Data().SetPosition(0);
}

int32_t AdobeApp13HeaderSize(IJPEGSegment& segment) {
    TCustomMemoryStream& data = segment.Data();
    if (segment.MarkerNum() != jmAPP13) return 0;
    data.SetPosition(0);
    if (StreamStartsWith(data, PhotoshopSignature, true))
        return static_cast<int32_t>(PhotoshopSignature.size());
    if (StreamStartsWith(data, PhotoshopSignature25, true))
        return static_cast<int32_t>(PhotoshopSignature25.size());
    return 0;
}

bool TUserJPEGSegment::IsAdobeApp13() {
    // Fewer bytes than a signature and a block: no resources of its own.
    FAdobeHeaderSize = Data().Size() < 20 ? 0 : AdobeApp13HeaderSize(*this);
    return FAdobeHeaderSize != 0;
}

std::shared_ptr<IAdobeResBlockEnumerator> TUserJPEGSegment::GetEnumerator() {
    // IsAdobeApp13 must run first: it sets FAdobeHeaderSize, which places Data's position for the
    // walk below.
    if (!IsAdobeApp13()) return std::make_shared<TAdobeResBlockEnumerator>(nullptr);
    Data().SetPosition(FAdobeHeaderSize);
    // The enumerator keeps the segment, and so its Data, alive while it walks.
    return std::make_shared<TAdobeResBlockEnumerator>(&Data(), weak_from_this().lock());
}

bool TUserJPEGSegment::IsIPTCBlock(bool checkID) {
    auto blocks = GetEnumerator();
    while (blocks->MoveNext()) {
        // Stops at the first block that counts as IPTC; checkID is handed on to each block.
        if (blocks->Current()->IsIPTCBlock(checkID)) return true;
    }
    return false;
}

void TUserJPEGSegment::LoadFromStream(TStream& stream) {
    Data().SetSize(0);
    uint8_t marker;
    do {
        marker = ReadByteFromStream(stream);
    } while (marker == 0xFF);
    FMarkerNum = marker;
    if (MarkerHasNoLength(marker)) return;
    uint16_t length;
    if (!TryReadWord(stream, BigEndian, length)) throw EReadError();
    // A length below 2 cannot cover its own field. The whole payload must remain before Data is
    // sized, so a false length allocates nothing: length 0x0010 needs 14 more bytes.
    if (length < 2 || stream.Size() - stream.Position() < length - 2) throw EReadError();
    Data().SetSize(length - 2);
    if (stream.Read(Data().Memory(), length - 2) != length - 2) {
        // A short read leaves no partial payload behind.
        Data().SetSize(0);
        throw EReadError();
    }
    Data().SetPosition(0);
}

void TUserJPEGSegment::SaveToStream(TStream& stream) {
    // A size of 0 writes all of Data from its start.
    WriteSegmentFromStream(stream, FMarkerNum, Data(), 0);
}

TFoundJPEGSegment::TFoundJPEGSegment(uint8_t markerNum, uint16_t dataSize, TStream& source)
    : TUserJPEGSegment(markerNum) {
    bool hasLength = !MarkerHasNoLength(markerNum);
    // Back over FF, marker and the two length bytes, or just FF and marker: at position 24 after
    // an APP1 length the offset is 20.
    FOffset = source.Position() - (hasLength ? 4 : 2);
    if (hasLength && dataSize > 0) {
        Data().ReadFrom(source, dataSize);
        Data().SetPosition(0);
    }
}

int32_t TFoundJPEGSegment::TotalSize() {
    // A 14-byte payload gives 18 bytes in the stream.
    return static_cast<int32_t>(Data().Size()) + (MarkerHasNoLength(MarkerNum()) ? 2 : 4);
}

}  // namespace lumivo
