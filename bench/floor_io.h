// The floors the restore benchmarks are measured against: a file read and written with as few
// system calls as can be, nothing in between.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumivo::bench {

// The file in one read of its whole size; aborts on any failure (a benchmark has no one to tell).
std::vector<uint8_t> ReadWhole(const std::string& file);

// The bytes written as the file's whole content and synced to the disk, as a save does.
void WriteSynced(const std::string& file, const std::vector<uint8_t>& bytes);

}  // namespace lumivo::bench
