#include "exif/base/file_keeping.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "exif/base/file_owner.h"
#include "exif/base/update_in_place.h"
#include "exif/platform/exceptions.h"
#include "exif/platform/extended_attributes.h"
#include "exif/platform/fault_injection.h"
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

[[noreturn]] void RefuseBackup(const std::string& fileName, const std::string& why) {
    throw EInOutError(Format("cannot keep a backup of %s: %s", {fileName, why}), EPERM);
}

// Whether a backup from an earlier run has the name: only a regular file of its own counts, with one
// name and the picture's owner. Raises for anything else there, which would leave the file without
// one: a link (whose target may be anyone's file), a folder, a pipe, the file itself under another
// name, another owner's file.
bool EarlierBackupStands(const std::string& fileName, const std::string& backup, const struct stat& file) {
    struct stat there {};
    if (::lstat(backup.c_str(), &there) != 0) {
        if (errno == ENOENT) return false;
        Raise("cannot look at", backup, errno);
    }
    const char* what = nullptr;
    if (S_ISLNK(there.st_mode))
        what = "a symbolic link";
    else if (S_ISDIR(there.st_mode))
        what = "a folder";
    else if (!S_ISREG(there.st_mode))
        what = "no regular file";
    else if (there.st_dev == file.st_dev && there.st_ino == file.st_ino)
        what = "the file itself under another name";
    // A backup has one name and the picture's owner: a hard link would let another file's content
    // pass for the old picture, and anyone may plant a file of their own in a shared folder.
    else if (there.st_nlink != 1)
        what = "a hard link to another file";
    else if (there.st_uid != file.st_uid)
        what = "another owner's file";
    if (what == nullptr) return true;
    throw EInOutError(
        Format("cannot keep a backup of %s: %s stands at its name and is %s", {fileName, backup, what}),
        EEXIST);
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
    TFileStream source(fileName, fmOpenRead | fmShareDenyWrite);
    struct stat info {};
    if (::fstat(source.Handle(), &info) != 0) Raise("cannot read", fileName, errno);
    if (EarlierBackupStands(fileName, backup, info)) return false;
    size_t slash = backup.find_last_of('/');
    TTempFile copy(slash == std::string::npos ? "." : backup.substr(0, slash + 1), TempFilePrefix);
    TFileStream& out = copy.Stream();
    // Marked as a temporary of this program's, so that a run killed while it is written leaves a
    // leftover the next cleanup knows.
    copy.Mark();
    out.CopyFrom(source, 0);
    // Nobody the picture keeps out may read its backup, nor anyone it lets in be kept out; a copy
    // that cannot be given all of that is no backup, and it takes no name until it has it.
    if (!TakeOwnerAndGroup(out, info)) RefuseBackup(fileName, "the copy cannot be given its owner and group");
    if (!CopyExtendedAttributes(source, out))
        RefuseBackup(fileName, "the copy cannot be given its extended attributes (ACL)");
    // The attributes' copy dropped the mark, which the copy needs until it takes its name.
    copy.Mark();
    // After the owner, whose change clears set-id bits.
    if (FileFault(TFileOp::Chmod) || ::fchmod(out.Handle(), info.st_mode & 07777) != 0)
        Raise("cannot write", copy.Path(), errno);
    out.Flush();
    copy.Unmark();
    // The temporary name goes with the object either way; the link keeps the content.
    if (TakeNameIfFree(copy.Path(), backup)) {
        // The mark's removal on the disk; the backup stands whatever this says.
        (void)::fsync(out.Handle());
        return true;
    }
    // Taken since it was looked at: only a backup counts as one.
    if (EarlierBackupStands(fileName, backup, info)) return false;
    Raise("cannot write", backup, EEXIST);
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
