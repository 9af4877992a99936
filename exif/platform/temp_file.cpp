/*
 * Creates temporary files for writers. The constructor makes a unique name from a pattern, takes
 * an exclusive flock and wraps the descriptor in a TFileStream. RenameTo, Mark and Unmark then act
 * on that file. The destructor closes the stream and unlinks the current path unless Keep was
 * called. IsMarkedTemporary lets a cleaner test any open file for the attribute Mark sets.
 */
#include "exif/platform/temp_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "exif/platform/exceptions.h"
#include "exif/platform/fault_injection.h"
#include "exif/platform/format.h"

namespace lumivo {

namespace {

[[noreturn]] void RaiseCreateError(const std::string& folder, int error) {
    throw EInOutError(
        Format("Temporäre Datei in \"%s\" kann nicht erstellt werden. %s", {folder, std::strerror(error)}),
        TFailure{TFailureKind::TempFile, folder, error});
}

}  // namespace

// An empty TMPDIR counts as unset.
std::string TemporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

TTempFile::TTempFile(const std::string& folder, std::string_view prefix) {
    std::string pattern = folder;
    // Adds a slash only when one is missing: "/tmp" and "/tmp/" with prefix "x" both give
    // "/tmp/xXXXXXX".
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += prefix;
    pattern += "XXXXXX";
    // A cleaner may take a file between its creation and its lock for a leftover and delete it;
    // the lock then finds it unlinked, and another name is made.
    for (int attempt = 0;; ++attempt) {
        // mkostemp overwrites the six X's in place, so each attempt starts from a fresh copy of
        // the pattern.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // O_CLOEXEC keeps the descriptor out of child processes; a FileFault for Open is handled
        // like a failed open.
        int handle = FileFault(TFileOp::Open) ? -1 : ::mkostemp(name.data(), O_CLOEXEC);
        if (handle < 0) RaiseCreateError(folder, errno);
        struct stat info {};
        // LOCK_EX without LOCK_NB waits for the lock; on failure the file just made is closed and
        // removed before raising.
        if (::flock(handle, LOCK_EX) != 0 || ::fstat(handle, &info) != 0) {
            int error = errno;
            ::close(handle);
            ::unlink(name.data());
            RaiseCreateError(folder, error);
        }
        // A link count of 0 means the file was unlinked after mkostemp made it; attempts 0 to 7
        // retry with a new name.
        if (info.st_nlink == 0 && attempt < 8) {
            ::close(handle);
            continue;
        }
        FPath.assign(name.data());
        FStream = std::make_unique<TFileStream>(handle, FPath);
        return;
    }
}

void TTempFile::RenameTo(const std::string& path) {
    // On failure FPath keeps the old name, so the destructor still removes the file there.
    if (FileFault(TFileOp::Rename) || ::rename(FPath.c_str(), path.c_str()) != 0) {
        int error = errno;
        throw EInOutError(
            Format("%s: %s failed: %s", {FPath, FileOpName(TFileOp::Rename), std::strerror(error)}),
            TFailure{TFailureKind::Rename, FPath, error});
    }
    FPath = path;
}

void TTempFile::Close() {
    FStream.reset();
}

// The result is ignored; a file system without user attributes leaves the file unmarked.
void TTempFile::Mark() noexcept {
    (void)::fsetxattr(FStream->Handle(), TempFileMarker.data(), "1", 1, 0);
}

void TTempFile::Unmark() {
    // A file without the mark (ENODATA) or on a file system without attributes (ENOTSUP) counts as
    // unmarked.
    if (::fremovexattr(FStream->Handle(), TempFileMarker.data()) == 0 || errno == ENODATA || errno == ENOTSUP)
        return;
    int error = errno;
    throw EInOutError(
        Format("%s: %s failed: %s", {FPath, FileOpName(TFileOp::Xattr), std::strerror(error)}),
        TFailure{TFailureKind::Unmark, FPath, error});
}

bool IsMarkedTemporary(int handle) noexcept {
    char value[2];
    // Only a value of exactly "1" counts; a longer value returns 2 or fails for lack of room, and
    // both give false.
    return ::fgetxattr(handle, TempFileMarker.data(), value, sizeof value) == 1 && value[0] == '1';
}

TTempFile::~TTempFile() {
    FStream.reset();
    if (!FKeep) ::unlink(FPath.c_str());
}

}  // namespace lumivo
