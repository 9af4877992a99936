// How far a maker note's bytes reach. Some cameras declare a note shorter than the data its own
// entries use; a copy of only the declared bytes would give readers whatever follows it.
#pragma once

#include <cstdint>

#include "exif/base/stream_helper.h"
#include "exif/model/maker_notes.h"

namespace lumivo {

class TExifTag;

// The number of bytes from the note's first byte (at noteStart in block) to the furthest byte that
// its directory, the out-of-line values of its entries and the sub-directories they point at
// reach, bounded by the block; 0 when its directory does not parse there without a fault in
// either byte order.
//
// A sub-directory is an entry of type IFD or LONG with one element whose value (an offset counted
// as the note counts its value offsets) leads to a directory that parses without a fault and
// starts within the bytes the note is known to use so far (or up to 3 bytes of alignment behind
// them), so that the note stays one run of bytes and a number that happens to point far away
// pulls in nothing. They are followed three
// levels deep, nearest first, and at most 64 are read.
int64_t MakerNoteExtent(const TMakerNoteLayout& layout, TStream& block, int64_t noteStart);

// Lets a note just loaded from block, whose TIFF header is at tiffStart, carry every byte its
// entries use: when its extent reaches past its count, its data becomes the bytes up to there.
// A note its class cannot parse keeps its declared bytes.
void ExtendLoadedMakerNote(TExifMakerNoteClass makerNoteClass, TExifTag& note, TStream& block,
                           int64_t tiffStart);

}  // namespace lumivo
