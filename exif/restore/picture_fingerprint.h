// What a picture looks like, small enough to keep for every file of a shoot, to tell which
// original an edit was made from whatever was done to it: resized, recompressed, its colours or
// exposure changed a little, cropped by up to about a tenth on each side, turned or mirrored.
//
// Two parts. The index key is the DCT perceptual hash (pHash): the picture in grey scaled to
// 32 x 32, its 2-D DCT-II, and of the 8 x 8 lowest frequencies one bit each, set where the
// coefficient lies above their median (the DC term left out). An edit's key is kept for each of
// the eight turns, so a turned edit is looked up by the turn that undoes it; an original's for
// each of 81 crops (0, 5 or 10% off each side), since a crop moves every frequency and a pHash
// alone would not know a cropped edit from a stranger. Hamming distances between keys only rank
// candidates and seed the search below. The distance itself comes from the grey picture kept at
// 64 x 64: the edit, turned back, is compared with crops of the original of up to PictureMaxCrop
// per side near the keys' best ones (a coarse-to-fine search), by normalised correlation, so a
// uniform change of brightness or contrast costs nothing. Distance = 1 - the best correlation: 0
// for the same picture, 1 for pictures with nothing in common.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "exif/model/exif_enums.h"
#include "exif/graphics/thumbnail_maker.h"

namespace lumivo {

// The box each picture is decoded into: a JPEG at its smallest DCT scale that covers it.
constexpr int PictureDecodeBox = 160;
// The side of the grey picture a fingerprint keeps.
constexpr int FingerprintGreySide = 64;
// The largest crop per side (as a fraction of the original's side) the distance looks for.
constexpr double PictureMaxCrop = 0.12;
// The crops an original's keys are kept for: 0, 1 or 2 steps off each side.
constexpr int CropKeySteps = 3;
constexpr double CropKeyStep = 0.05;
constexpr size_t CropKeys = CropKeySteps * CropKeySteps * CropKeySteps * CropKeySteps;

struct TPictureFingerprint {
    // The pHash of the picture as each orientation shows it, by orientation - 1.
    std::array<uint64_t, 8> Hashes{};
    // The pHash of each crop, by ((left * 3 + right) * 3 + top) * 3 + bottom, each the number of
    // CropKeyStep cut off that side.
    std::array<uint64_t, CropKeys> CropHashes{};
    // FingerprintGreySide x FingerprintGreySide samples, rows top to bottom, as stored, squeezed to a
    // square whatever the picture's sides.
    std::vector<uint8_t> Grey;
    // Width / height of the picture as stored.
    double Aspect = 1;
};

// The fingerprint of a decoded picture. Raises EUndecodablePicture for an empty one.
TPictureFingerprint FingerprintOf(const TRGBPicture& picture);
// The fingerprint of a file's picture (DecodeSmallPicture); its errors pass on.
TPictureFingerprint FingerprintOfFile(const std::string& fileName);

// Whether an edit turned back by turn can be a crop of the original by its sides' ratio.
bool AspectFits(const TPictureFingerprint& original, const TPictureFingerprint& edit, TTiffOrientation turn);

// How many bits the edit's key, turned back by turn, differs from the nearest key of a crop of the
// original whose sides have the edit's ratio; 65 when no crop has it.
int KeyDistance(const TPictureFingerprint& original, const TPictureFingerprint& edit, TTiffOrientation turn);

// The distance of the edit, turned back by turn, from the best-fitting crop of the original (see
// above): from 0 to 2, 1 where either picture is flat.
double PictureDistance(const TPictureFingerprint& original, const TPictureFingerprint& edit,
                       TTiffOrientation turn);

}  // namespace lumivo
