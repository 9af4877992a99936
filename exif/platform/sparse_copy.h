// Copying between files that keeps holes as holes: a sparse picture saved, backed up or copied
// back stays sparse instead of taking the disk space its size claims.
#pragma once

#include <cstdint>

namespace lumivo {

class TFileStream;

// Copies count bytes from the source's position to the target's, as TStream::CopyFrom does (a
// short source raises EReadError), and leaves both after what was copied. What the source holds
// no data for is skipped on the target where it lies beyond the target's end (the final size
// leaves a hole there) and cleared (punched out, or zeros where no hole can be made) where it
// overwrites content. touched turns true before the target's first change.
void CopyKeepingHoles(TFileStream& source, TFileStream& target, int64_t count, bool& touched);

}  // namespace lumivo
