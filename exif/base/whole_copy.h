// The whole copy a copy-back keeps of a picture's new content while it writes over the picture, and
// finishing the copy-backs that a killed or failed save left midway.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exif/base/copy_back_record.h"
#include "exif/platform/file_stream.h"

namespace lumivo {

// Ends the name of a whole copy: a copy-back's temporary file is renamed by adding this before its
// first byte goes over the picture. The copy stays a valid picture the user can take.
inline constexpr std::string_view WholeCopySuffix = ".whole";

// Writes down, in this user's private record folder and synced, what later proves that the whole
// copy (renamed already, in the picture's folder) belongs over the original in the state this
// copy-back leaves: both identities, the original's birth time and its state now, checksums of the
// whole new content and of each piece of the old and the new. Called just before the first write.
// Answers the record folder, for ForgetCopyBack once done, or none when there is no private record
// folder or the record could not be written: the copy is then never applied automatically.
TRecordFolder RecordCopyBack(TFileStream& whole, TFileStream& original, const std::string& wholePath) noexcept;
// Removes the record of a copy-back that is over (its whole copy deleted first); nothing for none.
void ForgetCopyBack(const TRecordFolder& records, TFileStream& whole) noexcept;

// Finishes, in the folder, every copy-back that stopped midway and proves itself: a whole copy of
// this user's, not held by a running save, whose record in the private folder names it, whose
// content is what was recorded, and whose picture still stands under its recorded name with its
// recorded device, inode and birth time (a recorded lack of one only where the file system reports
// none), either untouched since the copy-back began or holding, piece by piece, only old and new
// content with some of the new written. Such a copy is copied over the picture, synced, and then it
// and its record are deleted. Any other whole copy of this user's stays for the user and is named in
// a warning; records whose copies are gone are deleted. Answers the warnings; never raises.
std::vector<std::string> FinishInterruptedCopyBacks(const std::string& folder) noexcept;

}  // namespace lumivo
