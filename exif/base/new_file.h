// Making a file that does not exist yet, as carefully as a save updates one that does.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lumivo {

// Makes a new file of the content, whole or not at all: written to a temporary file in the folder
// (named and marked as a save's, see update_in_place.h), synced, given the permissions a new file
// gets (0666 less the umask), and given the name only while nothing else has it; a file, link or
// anything else put under the name meanwhile fails the call with "changed while saving" and stays.
// A failure leaves no file behind. A folder that cannot be synced afterwards does not fail it.
void CreateFileWhole(const std::string& fileName, std::span<const uint8_t> content);

}  // namespace lumivo
