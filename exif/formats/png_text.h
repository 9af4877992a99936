// The text chunks of PNG files: tEXt (keyword and Latin-1 text), zTXt (keyword and deflated text)
// and iTXt (keyword, language, translated keyword and UTF-8 text, deflated or not).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exif/formats/png_chunks.h"

namespace lumivo {

// A keyword and the zero byte after it fit in these first bytes of a text chunk's data.
inline constexpr uint32_t PNGKeywordFieldSize = 80;

bool IsPNGTextChunk(std::string_view type);

// The keyword a text chunk's data begins with (enough of the data for it suffices). Raises
// EInvalidContainer when no zero byte ends it within PNG's 79 keyword bytes.
std::string PNGTextKeyword(const TPNGChunk& chunk, std::span<const uint8_t> head);

// The text of a whole text chunk's data, as stored after the headers of its type, inflated where
// deflated. Raises EInvalidContainer for a chunk cut short, an unknown compression, damaged
// compressed data and text longer than maxSize bytes, which is never inflated further.
std::vector<uint8_t> PNGChunkText(const TPNGChunk& chunk, std::span<const uint8_t> data, size_t maxSize);

// The data of a zTXt chunk: the keyword, compression method 0 and the text deflated.
std::vector<uint8_t> MakePNGCompressedText(std::string_view keyword, std::span<const uint8_t> text);
// The data of an iTXt chunk with its text stored as is, no language tag and no translated keyword.
std::vector<uint8_t> MakePNGInternationalText(std::string_view keyword, std::span<const uint8_t> text);

}  // namespace lumivo
