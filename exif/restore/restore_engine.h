// The restore run: the Exif data of one source picture copied into many pictures (JPEG, PNG, WebP,
// TIFF, HEIF, AVIF) in place, each with its own pixel size and, in a JPEG, a thumbnail of its own
// picture; or into XMP sidecars beside them. The desktop program and lumivo-cli
// both drive it.
//
// Destinations are independent: one that fails never stops the others, and each ends either fully
// restored or byte for byte as it was. They run on worker threads, each with its own container
// loaded from the source (a container is never shared between threads). Names that lead to the
// same file are handled one after the other by one worker, since two saves of one file would lock
// each other out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "exif/model/exif_enums.h"
#include "exif/platform/exceptions.h"
#include "exif/restore/metadata_groups.h"
#include "exif/restore/time_correction.h"

namespace lumivo {

// What a restore writes as the destination's Orientation.
enum class TOrientationPolicy : uint8_t {
    // The source's tag as it is.
    Keep,
    // 1 (top-left) where the editor evidently turned the pixels upright: the source's Orientation
    // is 5 to 8 and the destination's sides have the ratio of the source's pixel size swapped
    // (scaled, each side within a pixel of rounding) and not its unswapped ratio, which a square
    // picture has too. Otherwise as Keep.
    Auto,
    // Always 1.
    Reset
};

// How a part of a picture's metadata would change.
enum class TPartChange : uint8_t { None, Added, Replaced, Removed };

// What a save would change in a destination (see TRestoreOptions::DryRun).
struct TMetadataChanges {
    // Exif entries by name, SECTION.NAME ("details.FNumber"), in the order of the sections and IDs;
    // the Orientation and the maker note are told apart below.
    std::vector<std::string> Added, Replaced, Removed;
    TPartChange MakerNote = TPartChange::None;
    TPartChange XMP = TPartChange::None;
    TPartChange IPTC = TPartChange::None;
    TPartChange Thumbnail = TPartChange::None;
    // The Orientation tag's value before and after; empty where there is none.
    std::optional<int> OrientationBefore, OrientationAfter;
};

// Camera metadata a destination holds that its source lacks (see swap_check.h).
struct TCameraMetadataFound {
    bool MakerNote = false;
    // Of Make, Model and DateTimeOriginal, by their tag names.
    std::vector<std::string> Tags;
    // Set when the destination holds clearly more Exif entries: its count and the source's.
    std::optional<std::pair<int, int>> Entries;

    bool Any() const { return MakerNote || !Tags.empty() || Entries.has_value(); }
};

// A destination that holds camera metadata its source lacks: most likely the two were swapped.
struct TSuspectedSwap {
    std::string Source;
    std::string Destination;
    TCameraMetadataFound Found;
    // The refusal, naming both files and what was found.
    std::string Message;
};

// What became of one destination. The sizes and the orientation describe what the file now holds
// (after a dry run: would hold), so a destination that failed (and so is untouched) has none of
// them.
struct TRestoreResult {
    std::string FileName;
    // The picture the metadata came from.
    std::string Source;
    bool Ok = false;
    std::optional<uint32_t> Width, Height;
    std::optional<int> ThumbnailWidth, ThumbnailHeight;
    // Empty when the file holds no Orientation tag (Keep with a source that has none).
    std::optional<int> Orientation;
    // Why the destination failed: the message (the library's, or the platform's in the desktop
    // program's language), and the file failure it came from, so that a program can word it
    // itself; Kind is Other for the library's own messages.
    std::string Error;
    TFailure Failure;
    // Set by a dry run for a destination that would be saved.
    std::optional<TMetadataChanges> Changes;
    // Set when the destination was refused as the likely original of its source.
    std::optional<TCameraMetadataFound> SuspectedSwap;
};

// Called after each destination, never by two threads at once: done of total finished so far.
// It must not block for long; every worker waits for it.
using TRestoreProgress = std::function<void(size_t done, size_t total, const TRestoreResult& finished)>;

struct TRestoreOptions {
    // Worker threads; 0 counts as 1. Never more than there are files to work on.
    unsigned Jobs = 1;
    TOrientationPolicy Orientation = TOrientationPolicy::Keep;
    // The source's IPTC datasets (captions, keywords, copyright) go into each destination too,
    // in place of its own; a source without any leaves the destination's as they are.
    bool CarryIPTC = false;
    // Each destination's old content is kept beside it as NAME_original.EXT (see WriteBackupCopy),
    // before it is touched; a destination whose backup cannot be written is not touched. Names of
    // one file each get a backup of the content from before the run, and when one of them cannot,
    // the file is touched under none.
    bool Backup = false;
    // Each destination keeps the access and modification times it had before the save.
    bool PreserveTime = false;
    // Destinations and sources that are symbolic links fail instead of being followed: set for
    // files a program found in a folder (where anyone who may write there could have put a link to
    // a file of theirs), not for names the user gave.
    bool RefuseLinks = false;
    // Saves into a destination whatever metadata it holds. Without it, a destination that holds
    // camera metadata its source lacks (a maker note, Make, Model or DateTimeOriginal the source
    // has none of, or clearly more Exif entries; see swap_check.h) is left untouched and fails with
    // the message of TSuspectedSwap, unless OnSuspectedSwap allows it.
    bool Force = false;
    // Asked before a suspected destination is touched (before its backup too), never by two threads
    // at once; true saves into it all the same. Unset, every suspected destination is refused.
    std::function<bool(const TSuspectedSwap& suspected)> OnSuspectedSwap;
    // Every step of a real run but the writing: each destination's save is made in memory and its
    // Changes say what it would change. No file is written, no backup, no temporary file, no
    // leftover of an earlier save removed, no time set.
    bool DryRun = false;
    TRestoreProgress OnProgress;
    // Groups of the metadata each destination gets from nowhere or from itself instead of from
    // the source (see metadata_groups.h).
    TMetadataSelection Selection;
    // Moves the date-times each destination gets, or sets their time zone (see time_correction.h).
    TTimeCorrection Times;
    // Called once each time a source file is read, never by two threads at once.
    std::function<void(const std::string& source)> OnSourceRead;
    // Called with what the user should know but that fails no destination (a whole copy an
    // interrupted save left that cannot be applied), before the destinations are worked on.
    std::function<void(const std::string& warning)> OnWarning;
};

// Destinations that take their metadata from one source.
struct TRestoreGroup {
    std::string Source;
    std::vector<std::string> Destinations;
    // An XMP sidecar beside the source, whose packet replaces the source's own; empty for none.
    std::string Sidecar = {};
    // Empty, or for each destination how its pixels were found turned from the source's stored
    // ones (see TPictureMatch::Turn); nullopt where that is not known. Under the auto policy a
    // known turn decides the destination's Orientation (see OrientationAfterTurn).
    std::vector<std::optional<TTiffOrientation>> Turns = {};
};

// The source cannot be used; no destination has been touched. Carries the failure of the file
// behind it, if one was.
class ERestoreSourceError : public Exception {
public:
    using Exception::Exception;
};

// The thumbnail box of a restore.
inline constexpr int RestoreThumbnailWidth = 160, RestoreThumbnailHeight = 120;

// The source's pixel size for the orientation policy: its ExifImageWidth/Height, or for a JPEG its
// frame size when one of those is missing.
struct TSourcePixelSize {
    uint32_t Width = 0;
    uint32_t Height = 0;
};

// The Orientation a destination of the given size gets; toUndefined means no tag.
TTiffOrientation OrientationToWrite(TOrientationPolicy policy, TTiffOrientation sourceOrientation,
                                    std::optional<TSourcePixelSize> sourceSize, uint32_t width,
                                    uint32_t height);

// The Orientation that shows pixels turned from the source's stored ones (as the tag turn would
// show them) the way the source's tag shows the source: a picture turned upright by its editor
// gets toTopLeft. A turn of toTopLeft (or toUndefined) leaves the source's tag as it is, none
// included; otherwise a source without one counts as toTopLeft.
TTiffOrientation OrientationAfterTurn(TTiffOrientation sourceOrientation, TTiffOrientation turn);

// For each destination: checks by its content that it is a picture a restore writes into (see
// InspectDestination), sets ExifImageWidth/Height to its own pixel size, makes a 160 x 120 thumbnail
// from its picture when it is a JPEG (the other formats get none), applies the orientation policy
// and saves the source's metadata into it. A destination named NAME.xmp is an XMP sidecar, written
// or updated with the source's metadata (no pixel size, no thumbnail). Results come in the order given. Raises ERestoreSourceError, before
// any destination is touched, when the source cannot be loaded or holds no Exif data.
std::vector<TRestoreResult> RestoreMetadata(const std::string& source,
                                            std::span<const std::string> destinations,
                                            const TRestoreOptions& options);

// RestoreMetadata for many sources at once: each source is read once, by the worker that takes its
// group, and its destinations are restored one after the other. A source that cannot be used fails
// its own destinations (with the reason) and not the run. Results come group by group, in the
// order given.
std::vector<TRestoreResult> RestoreShoot(std::span<const TRestoreGroup> groups,
                                         const TRestoreOptions& options);

// Saves the source's Exif data and XMP packet as they are into each target (JPEG, Photoshop, TIFF,
// PNG, WebP, HEIF, AVIF, or an XMP sidecar named NAME.xmp; camera raws are refused):
// no pixel size or thumbnail of ours, though the save itself brings a pixel size the Exif data has
// up to date from a JPEG target's frame. The orientation policy is not used. Same independence,
// threads, order and source refusal as RestoreMetadata.
std::vector<TRestoreResult> WriteMetadata(const std::string& source, std::span<const std::string> targets,
                                          const TRestoreOptions& options);

}  // namespace lumivo
