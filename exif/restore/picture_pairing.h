// Edits paired with originals by what their pictures show (see picture_fingerprint.h), whatever
// their names. Every file is decoded once, small, on up to jobs threads, and only its fingerprint
// kept; the originals are looked up by their pHash keys, and only the few best of them are
// compared picture to picture.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "exif/restore/shoot_pairing.h"

namespace lumivo {

// The distance under which an edit may be paired (see picture_fingerprint.h for its scale), and by
// how much the second-best original must lie further away (both measured on generated shoots, see
// the README).
constexpr double PictureMatchThreshold = 0.10;
constexpr double PictureMatchMargin = 0.010;
// How many originals, best by their keys, are compared picture to picture with each edit at most,
// and how many bits further than the best key theirs may lie (an own original's key lies within
// about 8 bits of the edit's, a stranger's about 20 or more).
constexpr size_t PictureCandidates = 6;
constexpr int CandidateBitsSlack = 12;

struct TPicturePairing {
    // The index of the original in the list given, or nullopt with the reason.
    std::optional<size_t> Original;
    TPictureMatch Match;
    std::string Reason;
};

// For each edit, the original its picture shows when one clearly does. The reasons: "cannot be
// decoded: WHY", "no original looks like it", "two originals look alike: A, B" (the best, then the
// second best). An original that cannot be decoded takes no part.
std::vector<TPicturePairing> PairByPicture(std::span<const std::string> originals,
                                           std::span<const std::string> edits, unsigned jobs);

}  // namespace lumivo
