/*
 * Reads, writes and enumerates Photoshop image resource blocks, whose layout is a 4-byte
 * signature, a big-endian 16-bit type ID, a length-prefixed name padded to an even size, a
 * big-endian 32-bit data size and the data padded to an even size. LoadFromStream never throws on
 * short input; it records in FLoadedCleanly whether every field was present.
 * TAdobeResBlockEnumerator walks blocks from a stream's current position, constructing one
 * TAdobeBlock per step, and stops after the first block that was not read whole.
 */
#include "exif/base/adobe_block.h"

#include <algorithm>
#include <limits>

#include "exif/base/stream_helper.h"
#include "exif/platform/exceptions.h"

namespace lumivo {

namespace {

// The name length as written: at most 255 bytes.
size_t WrittenNameLength(const std::string& name) {
    return std::min<size_t>(name.size(), 255);
}

}  // namespace

TAdobeBlock::TAdobeBlock() {
    Clear();
}

TAdobeBlock::TAdobeBlock(TStream& stream) : TAdobeBlock() {
    LoadFromStream(stream);
}

TAdobeBlock::TAdobeBlock(const std::string& signature, uint16_t typeID, const std::string& name,
                         IStreamPersist* dataSource)
    : TMetadataBlock(dataSource), FTypeID(typeID), FName(name) {
    SetSignature(signature);
}

// Longer values are cut to four bytes; shorter ones get a NUL and then spaces, so "8B" becomes
// "8B\0 " and "" becomes "\0   ".
void TAdobeBlock::SetSignature(const std::string& value) {
    if (value.size() >= 4) {
        FSignature = value.substr(0, 4);
    } else {
        FSignature = value;
        FSignature += '\0';
        FSignature.resize(4, ' ');
    }
}

void TAdobeBlock::Clear() {
    Data().SetSize(0);
    SetSignature("");
    FTypeID = 0;
    FName.clear();
    // A cleared block counts as clean; LoadFromStream lowers the flag again before it reads.
    FLoadedCleanly = true;
}

int64_t TAdobeBlock::TotalSize() {
    int64_t n = static_cast<int64_t>(WrittenNameLength(FName));
    int64_t s = Data().Size();
    // The length byte plus an even-length name needs a pad byte to make the pair even. An unnamed
    // block with 5 data bytes: 4+2+1+0+1+4+5+1 = 18.
    return 4 + 2 + 1 + n + (n % 2 == 0 ? 1 : 0) + 4 + s + (s % 2);
}

void TAdobeBlock::LoadFromStream(TStream& stream) {
    Clear();
    FLoadedCleanly = false;
    uint8_t head[7];
    if (!TryReadBytes(stream, head, 7)) return;
    FSignature.assign(reinterpret_cast<const char*>(head), 4);
    FTypeID = static_cast<uint16_t>(head[4] << 8 | head[5]);
    uint8_t nameLength = head[6];
    std::string name(nameLength, '\0');
    // A block cut inside its name keeps the cleared empty name and an unclean flag.
    if (!TryReadBytes(stream, name.data(), nameLength)) return;
    FName = std::move(name);
    uint8_t pad;
    if (nameLength % 2 == 0 && !TryReadBytes(stream, &pad, 1)) return;
    int32_t dataSize;
    if (!TryReadInt32(stream, BigEndian, dataSize) || dataSize < 0) return;
    if (dataSize > 0) {
        // A size beyond the stream's end cannot be read; finding that out needs no allocation.
        if (stream.Size() - stream.Position() < dataSize) return;
        Data().SetSize(dataSize);
        if (!TryReadBytes(stream, Data().Memory(), dataSize)) {
            // Partly read data is discarded, so an unclean block never carries a truncated
            // payload.
            Data().SetSize(0);
            return;
        }
        // A missing pad byte after odd data still leaves the data loaded but the block marked
        // unclean.
        if (dataSize % 2 == 1 && !TryReadBytes(stream, &pad, 1)) return;
    }
    FLoadedCleanly = true;
}

void TAdobeBlock::SaveToStream(TStream& stream) {
    int64_t dataSize = Data().Size();
    // The size field is a signed 32-bit value, so larger data cannot be written.
    if (dataSize > std::numeric_limits<int32_t>::max()) throw ERangeError();
    size_t nameLength = WrittenNameLength(FName);
    WriteRawBytes(stream, FSignature);
    WriteWord(stream, FTypeID, BigEndian);
    // Names longer than 255 bytes are written truncated, matching what TotalSize counts.
    uint8_t length = static_cast<uint8_t>(nameLength);
    stream.WriteBuffer(&length, 1);
    WriteRawBytes(stream, std::string_view(FName).substr(0, nameLength));
    const uint8_t zero = 0;
    if (nameLength % 2 == 0) stream.WriteBuffer(&zero, 1);
    WriteInt32(stream, static_cast<int32_t>(dataSize), BigEndian);
    stream.WriteBuffer(Data().Memory(), dataSize);
    if (dataSize % 2 == 1) stream.WriteBuffer(&zero, 1);
}

std::shared_ptr<IAdobeResBlock> MakeAdobeBlock(uint16_t typeID, IStreamPersist* dataSource) {
    return std::make_shared<TAdobeBlock>("8BIM", typeID, "", dataSource);
}

TAdobeResBlockEnumerator::TAdobeResBlockEnumerator(TStream* stream, std::shared_ptr<const void> keepAlive)
    : FStream(stream), FKeepAlive(std::move(keepAlive)) {
    if (FStream != nullptr) {
        // The walk covers only the bytes from the stream's position at construction to its size at
        // that moment.
        FNextPos = FStream->Position();
        FPosTooFar = FStream->Size();
    }
}

TAdobeResBlockEnumerator::TAdobeResBlockEnumerator(std::unique_ptr<TStream> stream)
    : TAdobeResBlockEnumerator(stream.get()) {
    FOwnedStream = std::move(stream);
}

bool TAdobeResBlockEnumerator::MoveNext() {
    FCurrent.reset();
    // 12 bytes is the smallest possible block (signature, ID, empty name with pad, size), so a
    // remainder of 12 or fewer bytes ends the walk.
    if (FStream != nullptr && FNextPos < FPosTooFar - 12) {
        FStream->SetPosition(FNextPos);
        auto block = std::make_shared<TAdobeBlock>(*FStream);
        // An unclean block is still reported, but jumping FNextPos to the end makes the following
        // MoveNext return false.
        FNextPos = block->LoadedCleanly() ? FStream->Position() : FPosTooFar;
        FCurrent = block;
        return true;
    }
    // The end of the walk releases the owned stream and the keep-alive handle, so the stream is
    // freed even while the enumerator itself lives on.
    FOwnedStream.reset();
    FStream = nullptr;
    FKeepAlive.reset();
    return false;
}

}  // namespace lumivo
