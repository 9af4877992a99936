// Pictures of the formats editors export, made by the tools editors and web tools use
// (ImageMagick, cwebp, heif-enc) from a sample picture, with no metadata in them; and what an
// image library decodes from a picture, to show a save left its pixels alone.
#pragma once

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace lumivo::test {

// Whether convert, identify, cwebp and heif-enc are at hand.
bool PictureToolsInstalled();

// A 64 x 48 picture made from the sample jpeg/Canon_40D.jpg without any metadata: "png" and "tif"
// (ImageMagick; the TIFF 320 x 240 and uncompressed, 230 KB), "webp" (cwebp, lossy), "webp-lossless" (cwebp -lossless), "heic" (heif-enc),
// "avif" (ImageMagick). Made once a process; raises std::runtime_error when a tool fails.
Bytes PlainPicture(const std::string& kind);

// ImageMagick's digest of the decoded pixels (identify's %#): equal for equal pictures however
// their files are laid out. Raises std::runtime_error when the picture cannot be decoded.
std::string DecodedPixelsDigest(const std::filesystem::path& picture);

}  // namespace lumivo::test
