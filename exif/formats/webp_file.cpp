/*
 * Reads a WebP file's RIFF form into memory for the mux reader and writer. The 12-byte header is
 * checked for its RIFF and WEBP tags. The size it declares is then turned into the form's end and
 * checked against the file and MaxWebPSize, and only after that is the form read whole. Every
 * failure raises EInvalidContainer through RaiseWebPDamage.
 */
#include "exif/formats/webp_file.h"

#include <string_view>

#include "exif/base/exif_exceptions.h"
#include "exif/base/stream_helper.h"
#include "exif/formats/picture_format.h"
#include "exif/platform/checked_math.h"

namespace lumivo {

namespace {

using namespace std::string_view_literals;

constexpr int64_t RIFFHeaderSize = 12;
// Far above any photograph's WebP file, which keeps a file that claims more out of memory.
constexpr int64_t MaxWebPSize = 256 * 1024 * 1024;

}  // namespace

void RaiseWebPDamage(const std::string& what) {
    throw EInvalidContainer(PictureFormatTitle(pfWebP), what);
}

std::vector<uint8_t> ReadWebPForm(TStream& stream) {
    const int64_t fileSize = stream.Size();
    uint8_t header[RIFFHeaderSize];
    stream.SetPosition(0);
    if (fileSize < RIFFHeaderSize) RaiseWebPDamage("the file ends inside the RIFF header");
    stream.ReadBuffer(header, RIFFHeaderSize);
    const std::string_view head(reinterpret_cast<const char*>(header), RIFFHeaderSize);
    if (head.substr(0, 4) != "RIFF"sv || head.substr(8, 4) != "WEBP"sv)
        RaiseWebPDamage("it does not begin with a RIFF header of form WEBP");
    // The RIFF size counts the bytes after the size field.
    int64_t riffEnd;
    // The stored size counts from offset 8, so a declared 100 gives riffEnd 108; an end below 12
    // could not even hold the form type just read.
    if (!CheckedAdd(int64_t{UInt32At(header + 4, SmallEndian)}, int64_t{8}, riffEnd) || riffEnd < RIFFHeaderSize)
        RaiseWebPDamage("the RIFF header declares an impossible size");
    if (riffEnd > fileSize)
        RaiseWebPDamage("the RIFF header declares " + std::to_string(riffEnd) + " bytes but the file holds " +
                        std::to_string(fileSize));
    if (riffEnd > MaxWebPSize)
        RaiseWebPDamage("it is larger than the " + std::to_string(MaxWebPSize) + " bytes read for metadata");
    std::vector<uint8_t> bytes(static_cast<size_t>(riffEnd));
    // The header read left the position at 12, and the returned bytes must begin with the header
    // itself.
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), riffEnd);
    return bytes;
}

}  // namespace lumivo
