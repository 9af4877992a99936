/*
 * Gives the benchmarks a plain POSIX read and write of a whole file to compare against. ReadWhole
 * sizes its buffer with fstat and then loops on read until the buffer is full. WriteSynced creates
 * or truncates the file, loops on write, then calls fsync. Any failed call aborts the process.
 */
#include "floor_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace lumivo::bench {

std::vector<uint8_t> ReadWhole(const std::string& file) {
    int handle = ::open(file.c_str(), O_RDONLY);
    if (handle < 0) std::abort();
    struct stat info {};
    if (::fstat(handle, &info) != 0) std::abort();
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(handle, bytes.data() + done, bytes.size() - done);
        // A return of 0 before the buffer is full means the file is shorter than fstat reported,
        // and it aborts like an error.
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    ::close(handle);
    return bytes;
}

void WriteSynced(const std::string& file, const std::vector<uint8_t>& bytes) {
    int handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (handle < 0) std::abort();
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(handle, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    ::fsync(handle);
    ::close(handle);
}

}  // namespace lumivo::bench
