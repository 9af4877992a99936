// The guard against the commonest mistake with a restore: source and destination given the wrong
// way round. An original holds what a camera wrote (a maker note, the camera's name, the moment of
// the shot, dozens of entries) and an edit has lost most of it, so a destination that holds such
// metadata its source lacks is most likely the original about to be overwritten by its edit.
#pragma once

#include <string>
#include <vector>

#include "exif/model/exif_data.h"
#include "exif/restore/restore_engine.h"

namespace lumivo {

// A tag that only says where other data lies (a directory pointer, padding, the offset schema):
// no value of the picture's own.
bool IsStructureTag(TTiffTagID id);

// The entries a camera writes that count towards "more": every tag of the main, Exif, GPS and
// interoperability directories, without those that only say where other data lies.
int CameraEntryCount(TExifData& data);

// What the destination holds of a camera's metadata that the source lacks. A destination counts
// as holding clearly more entries when it has more than twice the source's and at least
// MoreEntriesMargin more: an editor writes up to two dozen entries of its own (resolution,
// software, dates, colour space, pixel size; Photoshop's no_exif.jpg among the samples has 22),
// which must not pass for a camera's when its source has few, while an original has dozens more
// than its stripped export.
inline constexpr int MoreEntriesMargin = 24;
TCameraMetadataFound CameraMetadataOnlyIn(TExifData& destination, TExifData& source);

// The destination's metadata as it is now; false (data cleared) for a file that has none to
// show or cannot be read, which the restore itself then deals with. Never opens anything but a
// regular file, so a pipe cannot hold the run up.
bool LoadDestinationMetadata(const std::string& fileName, TExifData& data);

// What was found as the user reads it: "maker note, Make, 41 Exif entries against 9".
std::string FoundText(const TCameraMetadataFound& found);
// "DEST has camera metadata that SOURCE lacks (FOUND); were SOURCE and DEST swapped? --force
// restores anyway", with the names filled in.
std::string SwapMessage(const std::string& source, const std::string& destination,
                        const TCameraMetadataFound& found);

}  // namespace lumivo
