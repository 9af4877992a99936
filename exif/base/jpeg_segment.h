// JPEG segments: one built in memory (TUserJPEGSegment) and one found in a stream
// (TFoundJPEGSegment). Data holds the payload, the bytes after the length field.
#pragma once

#include <cstdint>
#include <memory>

#include "exif/base/adobe_block.h"
#include "exif/base/jpeg_markers.h"
#include "exif/base/metadata_block.h"

namespace lumivo {

class IJPEGSegment : public virtual IMetadataBlock {
public:
    // The Photoshop resource blocks inside an APP13 Photoshop segment; nothing for other segments.
    virtual std::shared_ptr<IAdobeResBlockEnumerator> GetEnumerator() = 0;
    virtual uint8_t MarkerNum() = 0;
    virtual bool IsAdobeApp13() = 0;
};

// The length of the Photoshop signature an APP13 segment's payload begins with, 0 for other
// segments. Unlike IsAdobeApp13 it takes a segment too short for a block of its own, as the last
// of the segments a resource is split into may be.
int32_t AdobeApp13HeaderSize(IJPEGSegment& segment);

class IFoundJPEGSegment : public virtual IJPEGSegment {
public:
    // Position of the FF byte directly before the marker code.
    virtual int64_t Offset() = 0;
    virtual int64_t OffsetOfData() = 0;
    // The bytes the segment takes in the stream: marker, length field and payload.
    virtual int32_t TotalSize() = 0;
};

class TUserJPEGSegment : public TMetadataBlock, public virtual IJPEGSegment, public IStreamPersistEx {
public:
    explicit TUserJPEGSegment(uint8_t markerNum = 0, IStreamPersist* source = nullptr);

    uint8_t MarkerNum() override { return FMarkerNum; }
    void SetMarkerNum(uint8_t value) { FMarkerNum = value; }
    bool IsAdobeApp13() override;
    bool IsIPTCBlock(bool checkID = true) override;
    std::shared_ptr<IAdobeResBlockEnumerator> GetEnumerator() override;
    bool Empty() override { return Data().Size() == 0; }
    // Reads a whole segment: optional fill bytes, marker, length and payload.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

protected:
    bool HasExifBlockID() override { return FMarkerNum == jmAPP1; }
    bool HasIPTCBlockID() override { return FMarkerNum == jmAPP13; }
    bool HasXMPBlockID() override { return FMarkerNum == jmAPP1; }

private:
    uint8_t FMarkerNum;
    int32_t FAdobeHeaderSize = 0;
};

class TFoundJPEGSegment : public TUserJPEGSegment, public IFoundJPEGSegment {
public:
    // The stream stands just after the length field, or after the marker code for a marker
    // without one; dataSize payload bytes are read from there.
    TFoundJPEGSegment(uint8_t markerNum, uint16_t dataSize, TStream& source);

    int64_t Offset() override { return FOffset; }
    int64_t OffsetOfData() override { return FOffset + 4; }
    int32_t TotalSize() override;

private:
    int64_t FOffset;
};

}  // namespace lumivo
