// A shoot's originals paired with their edited copies by file name, for restoring a whole shoot
// at once. Files are told apart by their content, never by their extension.
//
// An edit's name (its file name without the last extension) matches an original's name when it
// equals it or continues with '-', '_' or ' ' (the suffixes editors add: "IMG_0042-edit",
// "IMG_0042_1", "IMG_0042 (2)"), ignoring ASCII case; the longest matching name wins. Of several
// originals with that name the best kind wins, and among equals the one in the same folder
// relative to its root as the edit.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "exif/model/exif_enums.h"

namespace lumivo {

// Ranked: a raw wins over a HEIF picture, a HEIF picture over a JPEG, a JPEG over the other
// pictures, and those over an XMP sidecar that stands alone.
enum class TOriginalKind : uint8_t { Raw, Heif, Jpeg, Other, Sidecar };

// How an edit paired by its picture shows its original.
struct TPictureMatch {
    // How far the edit's fingerprint lies from the original's: 0 for the same picture, larger the
    // less alike (see picture_fingerprint.h for the scale, picture_pairing.h for the threshold).
    double Distance = 0;
    // How the edit's pixels are turned from the original's stored ones, as the Orientation tag
    // that would show the original's stored pixels as the edit's: toTopLeft when not turned.
    TTiffOrientation Turn = toTopLeft;
};

struct TShootPair {
    std::string Original;
    // Sorted by path.
    std::vector<std::string> Edits;
    // The XMP sidecar beside a raw original, whose packet the edits get in place of the raw's;
    // empty for none.
    std::string Sidecar = {};
    // The edits paired by their picture, by path (the sidecar's, after WriteSidecarsInstead); the
    // others were paired by name.
    std::map<std::string, TPictureMatch> ByPicture = {};
};

struct TUnpairedEdit {
    std::string Edit;
    // "no original named like it", or "several originals named NAME" with NAME as the originals
    // spell it; "is a symbolic link" for a skipped one. Paired by picture: "no original looks like
    // it", "two originals look alike: A, B".
    std::string Reason;
    // Not looked at for an original at all.
    bool Skipped = false;
};

struct TShootPlan {
    // Sorted by original; each original once, with all its edits.
    std::vector<TShootPair> Pairs;
    // Sorted by edit.
    std::vector<TUnpairedEdit> Unpaired;
};

// Pairs the pictures in EDITS that a restore writes into (JPEG, PNG, WebP, HEIF, AVIF, TIFF other
// than camera raws) with the originals in ORIGINALS, with recursive every sub-folder
// too (links to folders are not followed). Files that cannot be read take no part, and neither do
// symbolic links to files (anyone who may write in a folder could have put one there to lead a
// restore to their own or someone else's file): one in EDITS is listed as skipped, unopened.
// Skipped silently: the temporary files of a save (".lumivo-..."), and in EDITS a backup
// "STEM_original.EXT" beside its "STEM.EXT", in any letter case. A file is never paired with itself, when the two folders
// overlap. An XMP sidecar beside a raw ("IMG_1.CR3" with "IMG_1.xmp" or "IMG_1.CR3.xmp", the
// extension in any letter case, in the same folder) belongs to the raw and is no original of its
// own. Raises EFOpenError when either folder is missing or no folder.
//
// How edits find their originals: by name (above), by picture (each edit's picture compared with
// every original's, see picture_pairing.h), or both, by name first and by picture for the edits
// left unpaired. Pictures are decoded on up to Jobs threads.
struct TShootMatching {
    bool ByName = true;
    bool ByPicture = false;
    unsigned Jobs = 1;
};
TShootPlan PairShoot(const std::string& originals, const std::string& edits, bool recursive,
                     const TShootMatching& matching = {});

// The XMP sidecar a photo manager finds beside a picture: its path with the file name's last
// extension replaced by ".xmp" ("shoot/IMG_1.jpg" gives "shoot/IMG_1.xmp").
std::string SidecarNameFor(const std::string& picture);

// An edit left without a sidecar of its own: its sidecar is that of another edit of the stem.
struct TSharedSidecar {
    std::string Edit;
    // The original the edit is paired with.
    std::string Original;
    std::string Sidecar;
    // "IMG_1.xmp is the sidecar of IMG_1.jpg already", naming the edit that has it.
    std::string Reason;
};

// Turns a plan into one that writes sidecars beside the edits instead of touching them: each
// pair's edits become their sidecars (SidecarNameFor). A sidecar describes one picture, and a
// photo manager takes it for every picture of its stem, so of the edits that would share one
// (IMG_1.jpg and IMG_1.png) the first in path order has it and the others are answered here,
// taken out of the plan, never written under another's name.
std::vector<TSharedSidecar> WriteSidecarsInstead(TShootPlan& plan);

// The kind of a picture restore can read as its source, by content: a camera raw (DNG, CR2, NEF,
// ARW and PEF by their TIFF structure; CR3, RAF, RW2 and ORF by their own layouts), a HEIF or AVIF
// picture, a JPEG, another picture format restore reads, or an XMP sidecar. Nullopt for anything
// else, including a file that cannot be read.
std::optional<TOriginalKind> OriginalKindOf(const std::string& fileName);

}  // namespace lumivo
