// A stream over a POSIX file descriptor. The share flags keep other openers out with advisory
// locks (flock), so two openers in one process exclude each other as two processes do.
#pragma once

#include <cstdint>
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

class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, uint16_t mode);
    // Takes over an open descriptor (for example one from mkstemp); it is closed with the stream.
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

private:
    int FHandle = -1;
    std::string FFileName;
};

}  // namespace lumivo
