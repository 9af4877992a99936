/*
 * Gives metadata blocks their storage and their type tests. TDataStream lets writes, resizes,
 * capacity changes and ReadFrom through only while DisableChanges is clear. TUserMemoryStream
 * views caller memory and refuses writes and resizes outright. TMetadataBlock fills its own
 * TDataStream, either from a persistable source or by copying a counted run of a stream. Its three
 * tests look only at those bytes, and each can first require the identifier a subclass reports.
 * CopyToMetadataBlock wraps a span in a temporary view and copies it, so the block outlives the
 * span.
 */
#include "exif/base/metadata_block.h"

#include <cstring>

#include "exif/base/iptc_header.h"
#include "exif/base/messages.h"
#include "exif/base/signatures.h"
#include "exif/base/xmp_text_start.h"
#include "exif/platform/exceptions.h"

namespace lumivo {

namespace {

// Compares as many bytes as the signature holds, so the caller must make sure that many are
// readable.
bool BytesAt(const uint8_t* data, std::string_view bytes) {
    return std::memcmp(data, bytes.data(), bytes.size()) == 0;
}

}  // namespace

void TDataStream::CheckChangesAllowed() const {
    if (DisableChanges) throw EStreamError(SStreamIsReadOnly);
}

int64_t TDataStream::Write(const void* buffer, int64_t count) {
    CheckChangesAllowed();
    return TMemoryStream::Write(buffer, count);
}

void TDataStream::ReadFrom(TStream& source, int64_t count) {
    CheckChangesAllowed();
    TMemoryStream::ReadFrom(source, count);
}

void TDataStream::SetSize(int64_t newSize) {
    CheckChangesAllowed();
    TMemoryStream::SetSize(newSize);
}

void TDataStream::SetCapacity(int64_t newCapacity) {
    CheckChangesAllowed();
    TMemoryStream::SetCapacity(newCapacity);
}

void TUserMemoryStream::ChangeMemory(const void* memory, int64_t size) {
    // Never written through: Write and SetSize refuse.
    SetPointer(static_cast<uint8_t*>(const_cast<void*>(memory)), size);
    // Resets to the start, so each new memory is read from its first byte.
    FPosition = 0;
}

int64_t TUserMemoryStream::Write(const void*, int64_t) {
    throw EStreamError(SStreamIsReadOnly);
}

void TUserMemoryStream::SetSize(int64_t) {
    throw EStreamError(SStreamIsReadOnly);
}

TMetadataBlock::TMetadataBlock(IStreamPersist* dataSource) {
    if (dataSource != nullptr) dataSource->SaveToStream(FData);
}

TMetadataBlock::TMetadataBlock(TStream& source, int64_t bytesToRead) {
    // ReadFrom checks the source before allocating, so a hostile size cannot ask for gigabytes.
    FData.ReadFrom(source, bytesToRead);
}

bool TMetadataBlock::IsExifBlock(bool checkID) {
    if (checkID && !HasExifBlockID()) return false;
    int64_t size = FData.Size();
    // Example: the 10-byte block "Exif\0\0II*\0" skips 6 bytes, leaves 4 and passes. An 8-byte
    // block with the prefix leaves 2 and fails below.
    if (size < 8) return false;
    const uint8_t* p = FData.Memory();
    if (BytesAt(p, ExifSignature)) {
        p += ExifSignature.size();
        size -= static_cast<int64_t>(ExifSignature.size());
    }
    if (size < 4) return false;
    // Either byte-order mark is accepted with 42 in either byte order; the mark and the order of
    // 42 are not required to agree.
    bool byteOrder = (p[0] == 'I' && p[1] == 'I') || (p[0] == 'M' && p[1] == 'M');
    bool magic = (p[2] == 0x2A && p[3] == 0) || (p[2] == 0 && p[3] == 0x2A);
    return byteOrder && magic;
}

bool TMetadataBlock::IsIPTCBlock(bool checkID) {
    // Rewinds first, so the header read starts at the block's first byte whatever position an
    // earlier read left. The ID test runs before the read because && stops early.
    FData.SetPosition(0);
    TIPTCTagHeader header;
    return (!checkID || HasIPTCBlockID()) && TryReadIPTCHeader(FData, header, true);
}

bool TMetadataBlock::IsXMPBlock(bool checkID) {
    if (checkID && !HasXMPBlockID()) return false;
    // The size is tested first, so blocks under 20 bytes never reach the encoding detection.
    return FData.Size() >= 20 && XMPBlockEncoding(*this).has_value();
}

std::shared_ptr<TMetadataBlock> CopyToMetadataBlock(std::span<const uint8_t> bytes) {
    TUserMemoryStream view(bytes.data(), static_cast<int64_t>(bytes.size()));
    return std::make_shared<TMetadataBlock>(view, view.Size());
}

}  // namespace lumivo
