// What a restore can keep of a file it saves into: the old content beside it, and its times.
#pragma once

#include <ctime>
#include <string>

namespace lumivo {

// "NAME_original.EXT" beside the file ("IMG_1.jpg" gives "IMG_1_original.jpg").
std::string BackupNameFor(const std::string& fileName);

// Copies the file's content to its backup name unless an earlier backup has the name (it holds
// older content and is never replaced); answers whether it wrote one. Only a regular file that is
// not a link and not the file itself counts as that; anything else under the name raises
// EInOutError naming it. The copy is whole, synced and has the file's owner, group, mode and
// extended attributes (ACLs included) before it takes the name, so no half or more open backup
// ever stands under it; when any of them cannot be given, EInOutError and no backup. Raises
// EFOpenError or EInOutError, leaving nothing behind.
bool WriteBackupCopy(const std::string& fileName);

struct TFileTimes {
    timespec Access{};
    timespec Modification{};
};

// The times of the file a name leads to (through symbolic links); EInOutError when it has none.
TFileTimes ReadFileTimes(const std::string& fileName);
void SetFileTimes(const std::string& fileName, const TFileTimes& times);

}  // namespace lumivo
