#include "exif/base/file_owner.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "exif/platform/exceptions.h"
#include "exif/platform/fault_injection.h"
#include "exif/platform/format.h"

namespace lumivo {

namespace {

struct stat StatOf(const TFileStream& file) {
    struct stat info {};
    if (::fstat(file.Handle(), &info) != 0)
        throw EInOutError(Format("%s: %s", {file.FileName(), std::strerror(errno)}), errno);
    return info;
}

}  // namespace

bool TakeOwnerAndGroup(const TFileStream& file, const struct stat& original) {
    struct stat now = StatOf(file);
    if (now.st_uid == original.st_uid && now.st_gid == original.st_gid) return true;
    if (FileFault(TFileOp::Chown) || ::fchown(file.Handle(), original.st_uid, original.st_gid) != 0) {
        int error = errno;
        // Not permitted, or an id this user namespace cannot name.
        if (error == EPERM || error == EINVAL) return false;
        throw EInOutError(
            Format("%s: %s failed: %s", {file.FileName(), FileOpName(TFileOp::Chown), std::strerror(error)}),
            error);
    }
    // Some file systems accept a change of owner and ignore it.
    now = StatOf(file);
    return now.st_uid == original.st_uid && now.st_gid == original.st_gid;
}

}  // namespace lumivo
