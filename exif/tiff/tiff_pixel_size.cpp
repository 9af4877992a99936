/*
 * Reads a TIFF's pixel size. It opens a parser at the stream's position, takes the first directory
 * of the chain and reads ImageWidth and ImageLength from it. The stream's position is put back
 * afterwards, whether or not the structure could be read.
 */
#include "exif/tiff/tiff_pixel_size.h"

#include <vector>

#include "exif/platform/exceptions.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_parser.h"

namespace lumivo {

std::optional<std::pair<uint32_t, uint32_t>> ReadTiffPixelSize(TStream& stream) {
    const int64_t start = stream.Position();
    std::optional<std::pair<uint32_t, uint32_t>> size;
    try {
        std::shared_ptr<ITiffParser> parser = OpenTiffParser(stream);
        TTiffParserEnumerator directories = parser->GetEnumerator();
        if (directories.MoveNext()) {
            auto dimension = [&](TTiffTagID id) -> std::optional<uint32_t> {
                std::shared_ptr<ITiffTag> tag;
                if (!directories.Current()->LookupTag(id, tag)) return std::nullopt;
                const std::vector<uint32_t> values = ReadTagAsLongWords(*tag);
                // A dimension must be one nonzero element of type SHORT, LONG or IFD; any other
                // type widens to no values and is refused.
                if (values.size() != 1 || values[0] == 0) return std::nullopt;
                return values[0];
            };
            const std::optional<uint32_t> width = dimension(ttImageWidth), height = dimension(ttImageLength);
            if (width && height) size.emplace(*width, *height);
        }
    } catch (const Exception&) {
        // A structure that cannot be read states no size; the save refuses it on its own terms.
    }
    // This runs after a raise too, because the catch above swallows it.
    stream.SetPosition(start);
    return size;
}

}  // namespace lumivo
