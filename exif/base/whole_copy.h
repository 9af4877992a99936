// The whole copy a copy-back keeps of a picture's new content while it writes over the picture, and
// finishing the copy-backs that a killed or failed save left midway.
#pragma once

#include <string>
#include <string_view>

namespace lumivo {

// Ends the name of a whole copy: a copy-back's temporary file is renamed by adding a dot, the
// identity of the file it belongs over, and this.
inline constexpr std::string_view WholeCopySuffix = ".whole";

// What a whole copy's name adds to its temporary name for the open file named fileName (whose
// folder it shares): ".INODE.BIRTH.NAMEHASH.whole", with the file's inode number, its birth time in
// nanoseconds (0 where the file system keeps none) and a hash of the file's name, so that a later
// file that happens to get the same inode number is never taken for it. Raises EInOutError when the
// file cannot be looked at.
std::string WholeCopyEnding(int handle, const std::string& fileName);

// Finishes, in the folder, every copy-back that stopped midway: the newest whole copy of a file
// still in the folder under its name, with its inode and birth time, is copied over it once more
// and synced, and then every whole copy of that file is deleted. The whole copies must be this
// user's and not held by a running save; the file must be a regular file that no one holds locked
// and that this user may write. Anything else, a whole copy whose file is gone or was made anew
// included, stays as it is. Never raises.
void FinishInterruptedCopyBacks(const std::string& folder) noexcept;

}  // namespace lumivo
