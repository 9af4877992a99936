// What a restore can keep of a file it saves into: the old content beside it, and its times.
#pragma once

#include <ctime>
#include <string>

namespace lumivo {

// "NAME_original.EXT" beside the file ("IMG_1.jpg" gives "IMG_1_original.jpg").
std::string BackupNameFor(const std::string& fileName);

// Copies the file's content to its backup name unless a file of that name is there (an earlier
// backup holds older content and is never replaced); answers whether it wrote one. Something
// else under the name (a folder, a dangling link) raises EInOutError. The copy is
// whole and synced before it takes the name, so no half backup ever stands under it, and it gets
// the file's permissions. Raises EFOpenError or EInOutError, leaving nothing behind.
bool WriteBackupCopy(const std::string& fileName);

struct TFileTimes {
    timespec Access{};
    timespec Modification{};
};

// The times of the file a name leads to (through symbolic links); EInOutError when it has none.
TFileTimes ReadFileTimes(const std::string& fileName);
void SetFileTimes(const std::string& fileName, const TFileTimes& times);

}  // namespace lumivo
