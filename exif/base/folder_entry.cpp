#include "exif/base/folder_entry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivo {

int OpenUnheldEntry(int dirHandle, const char* name, int flags, bool ownOnly) {
    int handle = ::openat(dirHandle, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) return -1;
    struct stat held {
    }, named{};
    // The name is looked up again once the lock is held: what was opened must still be what it
    // names, or the entry changed hands in between.
    if (::fstat(handle, &held) == 0 && S_ISREG(held.st_mode) && (!ownOnly || held.st_uid == ::geteuid()) &&
        ::flock(handle, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirHandle, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        return handle;
    ::close(handle);
    return -1;
}

}  // namespace lumivo
