// Handing a new file the owner and group of the file it stands in for.
#pragma once

#include <sys/stat.h>

#include "exif/platform/file_stream.h"

namespace lumivo {

// Gives the open file the original's owner and group, where allowed; answers whether it has both
// now. Changing the owner clears set-id bits, so a mode is set after this. Raises EInOutError for
// failures other than a refusal.
bool TakeOwnerAndGroup(const TFileStream& file, const struct stat& original);

}  // namespace lumivo
