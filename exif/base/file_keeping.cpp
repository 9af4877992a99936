#include "exif/base/file_keeping.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "exif/base/update_in_place.h"
#include "exif/platform/exceptions.h"
#include "exif/platform/file_stream.h"
#include "exif/platform/format.h"
#include "exif/platform/temp_file.h"

namespace lumivo {

namespace {

[[noreturn]] void Raise(const std::string& what, const std::string& fileName, int error) {
    throw EInOutError(Format("%s %s: %s", {what, fileName, std::strerror(error)}), error);
}

// Gives the finished copy the name unless something has it; false when something has.
bool TakeNameIfFree(const std::string& copy, const std::string& name) {
    // A hard link never replaces; file systems without links take a rename that does not either.
    if (::link(copy.c_str(), name.c_str()) == 0) return true;
    int error = errno;
    if (error == EEXIST) return false;
    if (error != EPERM && error != ENOTSUP && error != EXDEV && error != EMLINK)
        Raise("cannot write", name, error);
    if (::renameat2(AT_FDCWD, copy.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    error = errno;
    if (error == EEXIST) return false;
    Raise("cannot write", name, error);
}

}  // namespace

std::string BackupNameFor(const std::string& fileName) {
    size_t slash = fileName.find_last_of('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = fileName.find_last_of('.');
    // A leading dot starts a name, not an extension.
    if (dot == std::string::npos || dot <= nameStart) return fileName + "_original";
    return fileName.substr(0, dot) + "_original" + fileName.substr(dot);
}

bool WriteBackupCopy(const std::string& fileName) {
    const std::string backup = BackupNameFor(fileName);
    struct stat existing {};
    if (::lstat(backup.c_str(), &existing) == 0) {
        // An earlier backup stays as it is; anything else under its name (a folder, a link that
        // leads nowhere) is none, and the file would go without one.
        if (::stat(backup.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) return false;
        throw EInOutError(
            Format("cannot keep a backup of %s: %s is there and is no file", {fileName, backup}), EEXIST);
    }
    TFileStream source(fileName, fmOpenRead | fmShareDenyWrite);
    struct stat info {};
    if (::fstat(source.Handle(), &info) != 0) Raise("cannot read", fileName, errno);
    size_t slash = backup.find_last_of('/');
    TTempFile copy(slash == std::string::npos ? "." : backup.substr(0, slash + 1), TempFilePrefix);
    copy.Mark();
    copy.Stream().CopyFrom(source, 0);
    if (::fchmod(copy.Stream().Handle(), info.st_mode & 0777) != 0) Raise("cannot write", copy.Path(), errno);
    copy.Stream().Flush();
    copy.Unmark();
    // The temporary name goes with the object either way; the link keeps the content.
    return TakeNameIfFree(copy.Path(), backup);
}

TFileTimes ReadFileTimes(const std::string& fileName) {
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0) Raise("cannot read the times of", fileName, errno);
    return {info.st_atim, info.st_mtim};
}

void SetFileTimes(const std::string& fileName, const TFileTimes& times) {
    const timespec both[2] = {times.Access, times.Modification};
    if (::utimensat(AT_FDCWD, fileName.c_str(), both, 0) != 0)
        Raise("cannot set the times of", fileName, errno);
}

}  // namespace lumivo
