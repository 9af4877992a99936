// Saving metadata into a picture that already exists: a file, a stream or a picture object.
#pragma once

#include <functional>
#include <string>

#include "exif/platform/stream.h"
#include "exif/platform/stream_persist.h"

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

// The new content is written to a new file in the target's own folder, synced, given the
// original's permissions (and owner, where allowed) and renamed over the original. A symbolic link
// is followed, so the file it names is replaced and the link stays. The file is either untouched
// or wholly replaced; no temporary file survives. Other openers are locked out while it is read.
void UpdateFileInPlace(const std::string& fileName, const TGetSaveMethod& chooser);

// Saves the object into memory, updates that, and loads the object back from it.
void UpdateObjectInPlace(IStreamPersist& object, const TGetSaveMethod& chooser);

}  // namespace lumivo
