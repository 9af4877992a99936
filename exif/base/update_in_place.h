// Saving metadata into a picture that already exists: a file, a stream or a picture object.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "exif/base/whole_copy.h"
#include "exif/platform/stream.h"
#include "exif/platform/stream_persist.h"
#include "exif/platform/temp_file.h"

namespace lumivo {

// Writes the updated picture: reads the old one from the input, writes the new one to the output.
using TSaveMethod = std::function<void(TStream& inStream, TStream& outStream)>;
// Looks at the picture (positioned at 0) and answers the save method for its format, or an empty
// one when the format is not supported. The target object is bound into the chooser.
using TGetSaveMethod = std::function<TSaveMethod(TStream& stream)>;

// Inputs from this size on are staged in a temporary file instead of memory.
inline constexpr int64_t InPlaceMemoryLimit = 0xFFFFFF;

// The new content goes to a temporary, then is copied back over the stream. Raises
// EUnsupportedGraphicFormat when the chooser has no save method; a failing save method leaves the
// stream unchanged.
void UpdateStreamInPlace(TStream& stream, const TGetSaveMethod& chooser);

// Only a regular file is updated; anything else raises EFOpenError before a byte is written. A
// symbolic link is followed, so the file it names is updated and the link stays. Other openers are
// locked out meanwhile. The new content is written to a temporary file in the target's folder and
// synced; when that file can take the original's owner, group and extended attributes (ACLs
// included), it gets its permissions, set-id bits too, and is renamed over the original. Otherwise,
// and for a file with several hard links, the synced content is copied over the original's own
// inode, which keeps its owner, group, links and attributes; the system drops set-id bits when
// someone other than the owner writes. Should another program put a file of its own under the name
// meanwhile (checked after the lock, before the rename and before the copy-back's first write),
// the update fails with "changed while saving" and leaves that file alone. A failure before the
// rename or the copy-back leaves the original untouched and no temporary file behind. Should the copy-back fail midway, the message
// names the temporary file, which is then kept as the only whole copy. A folder that cannot be
// synced after the rename does not fail the update.
void UpdateFileInPlace(const std::string& fileName, const TGetSaveMethod& chooser);

// A save's temporary file in the target's folder is named TempFilePrefix and six characters, carries
// the extended attribute TempFileMarker, and is locked while the save runs. One that copies back
// over the original first renames it by adding WholeCopySuffix: from then on it may be the only
// whole copy of the picture.
inline constexpr std::string_view TempFilePrefix = ".lumivo-";

// Whether a file name is one a save gives its temporary file: the prefix and mkstemp's six letters
// and digits.
bool IsLeftoverName(std::string_view name);
// Cleans up after saves killed or failed in the folder: deletes the temporary files they left
// behind (this user's, named as a save names them, carrying the marker, that no running save holds
// locked), then finishes the copy-backs they left midway (FinishInterruptedCopyBacks). Answers the
// warnings about whole copies left for the user; never raises; what cannot be looked at stays.
std::vector<std::string> RemoveLeftoverTempFiles(const std::string& folder) noexcept;

// Saves the object into memory, updates that, and loads the object back from it.
void UpdateObjectInPlace(IStreamPersist& object, const TGetSaveMethod& chooser);

}  // namespace lumivo
