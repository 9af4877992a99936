// A stream over a POSIX file descriptor. The share flags keep other openers out with advisory
// locks (flock), so two openers in one process exclude each other as two processes do.
//
// Files and block devices are read through a read-ahead buffer with positioned reads: a metadata
// load asks for many small pieces of a file's head, and each would otherwise cost a read and a
// seek call. Writes go to the file at once (nothing is held back that a failure could lose
// unreported) and drop the buffer. While a lock keeps other openers from writing, the size is
// read once. Bytes that an opener which takes no lock (fmShareDenyNone) writes meanwhile may be
// missed by what is already read ahead, as with any buffered reader. Pipes and terminals are
// read and written as they come, and refuse seeking.
//
// A file opened by name without creating it must be a regular file (a symbolic link to one
// included): a FIFO, a device or a folder is refused before a byte is read, so that no command can
// hang on a FIFO or read a device without end. A descriptor taken over may be anything.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exif/platform/stream.h"

namespace lumivo {

enum TFileMode : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareExclusive = 0x0010,  // nobody else may open the file
    fmShareDenyWrite = 0x0020,  // others may read, nobody may write
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,  // create or truncate, read and write, exclusive
};

// The one refusal of a file that is not a regular file, for every command alike.
[[noreturn]] void RaiseNotARegularFile(const std::string& fileName);

class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, uint16_t mode);
    // Takes over an open descriptor (for example one from mkstemp); it is closed with the stream.
    // The stream keeps its own position and leaves the descriptor's offset alone.
    TFileStream(int handle, std::string fileName);
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;

    // Forces the written content onto the disk; raises EInOutError on failure.
    void Flush();
    int Handle() const { return FHandle; }
    const std::string& FileName() const { return FFileName; }
    // Whether the stream has positions (a file or a block device, not a pipe).
    bool Positioned() const { return FPositioned; }

    // The first range at or after from that holds data: [start, end). False when only a hole
    // follows up to the end. A file system that cannot tell answers everything up to the end.
    bool FindData(int64_t from, int64_t& start, int64_t& end);
    // Makes [offset, offset + count) read as zeros, keeping no blocks for it where the file system
    // can punch a hole; nothing is written beyond the end, where a later size leaves a hole.
    void ClearRange(int64_t offset, int64_t count);

private:
    // Bytes the read-ahead fetches at once: the head of most pictures, metadata included.
    static constexpr int64_t ReadAheadSize = 64 * 1024;

    int64_t ReadAt(int64_t offset, void* buffer, int64_t count);
    void DropReadAhead() { FBufferLength = 0; }

    int FHandle = -1;
    std::string FFileName;
    bool FPositioned = false;
    int64_t FPosition = 0;
    // While nobody else may write (the lock denies it) the size is read once and then kept.
    bool FSizeIsOurs = false;
    int64_t FSize = -1;
    std::unique_ptr<uint8_t[]> FBuffer;
    int64_t FBufferCapacity = 0;
    int64_t FBufferStart = 0;
    int64_t FBufferLength = 0;
};

}  // namespace lumivo
