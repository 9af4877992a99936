// Opening an entry of a folder that a cleanup may act on: only a regular file still under its
// name, and only when no one else holds it.
#pragma once

namespace lumivo {

// The entry opened with the flags (O_NOFOLLOW and O_NONBLOCK added) and locked exclusively, or -1
// when it is anything but a regular file, is held by anyone, was renamed or replaced in between,
// or (ownOnly) is not this user's. The caller closes the handle, which ends the lock.
int OpenUnheldEntry(int dirHandle, const char* name, int flags, bool ownOnly);

}  // namespace lumivo
