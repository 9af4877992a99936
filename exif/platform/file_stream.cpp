#include "exif/platform/file_stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "exif/platform/checked_math.h"
#include "exif/platform/exceptions.h"
#include "exif/platform/fault_injection.h"
#include "exif/platform/format.h"

namespace lumivo {

namespace {

std::string ErrorText(int error) {
    return std::strerror(error);
}

// A transfer the system refused (not one that merely ended early) says which file and why.
[[noreturn]] void RaiseTransferError(TFileOp op, const std::string& fileName, int error) {
    std::string message = Format("%s: %s failed: %s", {fileName, FileOpName(op), ErrorText(error)});
    if (op == TFileOp::Read) throw EReadError(message, {TFailureKind::Read, fileName, error});
    throw EWriteError(message, {TFailureKind::Write, fileName, error});
}

int LockFor(uint16_t mode) {
    if (mode == fmCreate) return LOCK_EX;
    switch (mode & 0x00F0) {
        case fmShareExclusive:
            return LOCK_EX;
        case fmShareDenyWrite:
            // Another opener denying writes may not open while this one writes, and this one
            // denies the others writing: readers share, a writer stands alone.
            return (mode & 0x0003) == fmOpenRead ? LOCK_SH : LOCK_EX;
        default:
            return 0;
    }
}

}  // namespace

void RaiseNotARegularFile(const std::string& fileName) {
    throw EFOpenError(Format("\"%s\" is not a regular file; only regular files are used", {fileName}),
                      {TFailureKind::NotRegular, fileName, 0});
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : FFileName(fileName) {
    bool create = mode == fmCreate;
    // Non-blocking while opening, so that a FIFO cannot hang the open (a regular file, which
    // ignores the flag, keeps it).
    int flags = O_CLOEXEC | O_NONBLOCK;
    if (create) {
        // Truncated only once the lock is held, so a file another opener holds is never cut short.
        flags |= O_RDWR | O_CREAT;
    } else {
        switch (mode & 0x0003) {
            case fmOpenWrite:
                flags |= O_WRONLY;
                break;
            case fmOpenReadWrite:
                flags |= O_RDWR;
                break;
            default:
                flags |= O_RDONLY;
        }
    }
    do {
        FHandle = FileFault(TFileOp::Open) ? -1 : ::open(fileName.c_str(), flags, 0666);
    } while (FHandle < 0 && errno == EINTR);
    auto fail = [&](int error) {
        if (FHandle >= 0) ::close(FHandle);
        FHandle = -1;
        if (create) {
            throw EFCreateError(
                Format("Datei \"%s\" kann nicht erstellt werden. %s", {fileName, ErrorText(error)}),
                {TFailureKind::Create, fileName, error});
        }
        throw EFOpenError(
            Format("Datei \"%s\" kann nicht geöffnet werden. %s", {fileName, ErrorText(error)}),
            {TFailureKind::Open, fileName, error});
    };
    // Folders refuse opening for writing, FIFOs without a reader and sockets refuse any opening.
    if (FHandle < 0 && !create && (errno == EISDIR || errno == ENXIO)) RaiseNotARegularFile(fileName);
    if (FHandle < 0) fail(errno);
    // The lock comes first and the file is looked at once, with the lock held: the size is then
    // one no other opener changes. Locking reads nothing, so what is not a regular file is still
    // refused before a byte is read.
    int lock = LockFor(mode);
    if (lock != 0) {
        int rc;
        do {
            rc = ::flock(FHandle, lock | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            int error = errno;
            struct stat refused {};
            if (!create && ::fstat(FHandle, &refused) == 0 && !S_ISREG(refused.st_mode)) {
                ::close(FHandle);
                FHandle = -1;
                RaiseNotARegularFile(fileName);
            }
            fail(error == EWOULDBLOCK ? EBUSY : error);
        }
    }
    struct stat info {};
    if (::fstat(FHandle, &info) != 0) fail(errno);
    if (!create && !S_ISREG(info.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        RaiseNotARegularFile(fileName);
    }
    if (S_ISDIR(info.st_mode)) fail(EISDIR);
    // Blocking transfers from here on; the other flags are the ones the file was opened with.
    // Regular files ignore the flag, and a load opens many: the call is saved for them.
    if (!S_ISREG(info.st_mode) && ::fcntl(FHandle, F_SETFL, flags & ~O_NONBLOCK) != 0) fail(errno);
    FPositioned = S_ISREG(info.st_mode) || S_ISBLK(info.st_mode);
    if (lock != 0 && S_ISREG(info.st_mode)) {
        FSizeIsOurs = true;
        FSize = create ? 0 : info.st_size;
    }
    if (create && (FileFault(TFileOp::Truncate) || ::ftruncate(FHandle, 0) != 0)) fail(errno);
}

TFileStream::TFileStream(int handle, std::string fileName) : FHandle(handle), FFileName(std::move(fileName)) {
    struct stat info {};
    FPositioned = ::fstat(FHandle, &info) == 0 && (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode));
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

namespace {

// Transfers on a descriptor without positions, as the data comes; a refusal raises.
template <class Bytes, class Transfer>
int64_t TransferAsItComes(Bytes* bytes, int64_t count, TFileOp op, const std::string& fileName,
                          Transfer transfer) {
    int64_t done = 0;
    while (done < count) {
        ssize_t n = FileFault(op) ? -1 : transfer(bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseTransferError(op, fileName, errno);
        if (n == 0) break;
        done += n;
    }
    return done;
}

}  // namespace

int64_t TFileStream::ReadAt(int64_t offset, void* buffer, int64_t count) {
    int64_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = FileFault(TFileOp::Read)
                        ? -1
                        : ::pread(FHandle, bytes + done, static_cast<size_t>(count - done),
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseTransferError(TFileOp::Read, FFileName, errno);
        if (n == 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    if (!FPositioned) {
        return TransferAsItComes(static_cast<char*>(buffer), count, TFileOp::Read, FFileName,
                                 [this](char* at, size_t n) { return ::read(FHandle, at, n); });
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // What the read-ahead already holds from the position on.
        int64_t at = FPosition - FBufferStart;
        if (at >= 0 && at < FBufferLength) {
            int64_t n = std::min(count - done, FBufferLength - at);
            std::memcpy(bytes + done, FBuffer.get() + at, static_cast<size_t>(n));
            done += n;
            FPosition += n;
            continue;
        }
        // Past a known end there is nothing to ask the system for.
        if (FSize >= 0 && FPosition >= FSize) break;
        int64_t left = count - done;
        if (left >= ReadAheadSize) {
            // Large pieces go straight to the caller, without a staging copy.
            int64_t n = ReadAt(FPosition, bytes + done, left);
            done += n;
            FPosition += n;
            break;
        }
        // Not beyond a known end: the call that would only answer "nothing more" is saved, and a
        // small file gets a buffer of its own size.
        int64_t want = FSize >= 0 ? std::min(ReadAheadSize, FSize - FPosition) : ReadAheadSize;
        if (want > FBufferCapacity) {
            FBufferLength = 0;
            FBuffer = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(want));
            FBufferCapacity = want;
        }
        FBufferStart = FPosition;
        FBufferLength = ReadAt(FPosition, FBuffer.get(), want);
        if (FBufferLength == 0) break;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    if (!FPositioned) {
        return TransferAsItComes(static_cast<const char*>(buffer), count, TFileOp::Write, FFileName,
                                 [this](const char* at, size_t n) { return ::write(FHandle, at, n); });
    }
    DropReadAhead();
    int64_t done = 0;
    auto* bytes = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = FileFault(TFileOp::Write)
                        ? -1
                        : ::pwrite(FHandle, bytes + done, static_cast<size_t>(count - done),
                                   static_cast<off_t>(FPosition));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // What did reach the file counts towards the size before the failure is raised.
            if (FSize >= 0) FSize = std::max(FSize, FPosition);
            RaiseTransferError(TFileOp::Write, FFileName, errno);
        }
        if (n == 0) break;
        done += n;
        FPosition += n;
    }
    if (FSize >= 0) FSize = std::max(FSize, FPosition);
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (!FPositioned) {
        // A pipe or a terminal: the system decides, and refuses.
        int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
        off_t result = ::lseek(FHandle, static_cast<off_t>(offset), whence);
        if (result < 0) RaiseBadPosition(FFileName);
        return result;
    }
    int64_t base = origin == TSeekOrigin::soBeginning ? 0
                   : origin == TSeekOrigin::soCurrent ? FPosition
                                                      : Size();
    int64_t result;
    if (!CheckedAdd(base, offset, result) || result < 0) RaiseBadPosition(FFileName);
    FPosition = result;
    return result;
}

int64_t TFileStream::Size() {
    if (FSize >= 0) return FSize;
    struct stat info {};
    if (::fstat(FHandle, &info) != 0) {
        int error = errno;
        throw EInOutError(ErrorText(error), TFailure{TFailureKind::Stat, FFileName, error});
    }
    if (FSizeIsOurs) FSize = info.st_size;
    return info.st_size;
}

void TFileStream::SetSize(int64_t newSize) {
    if (newSize < 0) {
        throw EStreamError(Format("Größe von \"%s\" kann nicht geändert werden", {FFileName}),
                           {TFailureKind::Resize, FFileName, EINVAL});
    }
    if (FileFault(TFileOp::Truncate) || ::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0) {
        int error = errno;
        throw EStreamError(
            Format("Größe von \"%s\" kann nicht geändert werden. %s", {FFileName, ErrorText(error)}),
            {TFailureKind::Resize, FFileName, error});
    }
    DropReadAhead();
    if (FSizeIsOurs) FSize = newSize;
    if (FPosition > newSize) FPosition = newSize;
}

bool TFileStream::FindData(int64_t from, int64_t& start, int64_t& end) {
    const int64_t size = Size();
    if (from >= size) return false;
    off_t data = ::lseek(FHandle, static_cast<off_t>(from), SEEK_DATA);
    if (data < 0) {
        if (errno == ENXIO) return false;
        // No hole lookup here: all of it counts as data.
        start = from;
        end = size;
        return true;
    }
    off_t hole = ::lseek(FHandle, data, SEEK_HOLE);
    start = std::min<int64_t>(data, size);
    end = hole > data ? std::min<int64_t>(hole, size) : size;
    return start < end;
}

void TFileStream::ClearRange(int64_t offset, int64_t count) {
    int64_t end;
    if (offset < 0 || count < 0 || !CheckedAdd(offset, count, end)) RaiseBadPosition(FFileName);
    end = std::min(end, Size());
    if (end <= offset) return;
    DropReadAhead();
    int rc;
    do {
        rc = FileFault(TFileOp::Write) ? -1
                                       : ::fallocate(FHandle, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                                                     static_cast<off_t>(offset), static_cast<off_t>(end - offset));
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return;
    if (errno != EOPNOTSUPP && errno != ENOSYS) RaiseTransferError(TFileOp::Write, FFileName, errno);
    // A file system without holes takes the zeros themselves.
    constexpr int64_t ZerosSize = 64 * 1024;
    const auto zeros = std::make_unique<uint8_t[]>(static_cast<size_t>(ZerosSize));
    const int64_t position = FPosition;
    FPosition = offset;
    for (int64_t left = end - offset; left > 0;) {
        int64_t n = std::min(left, ZerosSize);
        if (Write(zeros.get(), n) != n) {
            FPosition = position;
            RaiseTransferError(TFileOp::Write, FFileName, EIO);
        }
        left -= n;
    }
    FPosition = position;
}

void TFileStream::Flush() {
    if (FileFault(TFileOp::Sync) || ::fsync(FHandle) != 0) {
        int error = errno;
        throw EInOutError(
            Format("%s: %s failed: %s", {FFileName, FileOpName(TFileOp::Sync), ErrorText(error)}),
            TFailure{TFailureKind::Sync, FFileName, error});
    }
}

}  // namespace lumivo
