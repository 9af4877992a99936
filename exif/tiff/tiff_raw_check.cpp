// Telling camera raws, whose private data does not survive a rewrite, from ordinary TIFF files.
#include <algorithm>
#include <span>

#include "exif/base/exif_exceptions.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_rewriter.h"

namespace lumivo {

namespace {

// Photometric interpretations of sensor data: colour filter array and linear raw.
constexpr uint16_t PhotometricSensorData[] = {32803, 34892};
// Compressions only raw formats use: Sony, packed and Samsung raw, Panasonic, Nikon NEF, Kodak,
// Pentax.
constexpr uint16_t RawCompressions[] = {32767, 32769, 32770, 34316, 34713, 65000, 65535};
// The looks a raw check takes: a raw's sensor data is in its first directories, and bounding them
// keeps a crafted chain from costing more than a glance.
constexpr int MaxRawCheckDirectories = 8, MaxRawCheckSubImages = 8;

bool HoldsSensorData(ITiffParser& parser, IFoundTiffDirectory& directory) {
    for (const TTiffTagInfo& info : *directory.TagInfo()) {
        if ((info.ID != ttPhotometricInterpretation && info.ID != ttCompression) ||
            info.DataType != tdShort || info.ElementCount != 1)
            continue;
        uint16_t value = 0;
        parser.ReadTagData(info, &value);
        const auto& wanted = info.ID == ttCompression ? std::span<const uint16_t>(RawCompressions)
                                                      : std::span<const uint16_t>(PhotometricSensorData);
        if (std::find(wanted.begin(), wanted.end(), value) != wanted.end()) return true;
    }
    return false;
}

bool SubImagesHoldSensorData(const std::shared_ptr<ITiffParser>& parser,
                             const std::shared_ptr<IFoundTiffDirectory>& directory) {
    for (const TTiffTagInfo& info : *directory->TagInfo()) {
        if (info.ID != ttSubIFDs || (info.DataType != tdLong && info.DataType != tdIfd) ||
            info.ElementCount < 1)
            continue;
        // Only the first few offsets are read: a crafted count is no reason to read more.
        TTiffTagInfo first = info;
        first.ElementCount = std::min(info.ElementCount, MaxRawCheckSubImages);
        std::vector<uint32_t> offsets(static_cast<size_t>(first.ElementCount));
        parser->ReadTagData(first, offsets.data());
        for (size_t i = 0; i < offsets.size(); ++i) {
            std::shared_ptr<IFoundTiffDirectory> sub;
            if (offsets[i] >= 8 &&
                TFoundTiffDirectory::TryCreate(parser, directory, ttSubIFDs, offsets[i], sub) &&
                HoldsSensorData(*parser, *sub))
                return true;
        }
        return false;
    }
    return false;
}

}  // namespace

bool IsCameraRawTiff(TStream& stream) {
    // RW2 and ORF say so by their header alone.
    if (TEndianness endianness; !DetectTiffHeader(stream, endianness, false) &&
                                DetectTiffHeader(stream, endianness, false, TTiffHeaderKinds::TiffOrCameraRaw))
        return true;
    int64_t start = stream.Position();
    bool raw = false;
    try {
        // Canon's CR2 files say so right behind the TIFF header.
        uint8_t header[10];
        if (stream.Read(header, sizeof header) == sizeof header && header[8] == 'C' && header[9] == 'R') {
            raw = true;
        } else {
            stream.SetPosition(start);
            auto parser = OpenTiffParser(stream);
            auto directories = parser->GetEnumerator();
            for (int looked = 0; !raw && looked < MaxRawCheckDirectories && directories.MoveNext();
                 ++looked) {
                auto directory = directories.Current();
                std::shared_ptr<ITiffTag> tag;
                raw = (looked == 0 && directory->LookupTag(ttDNGVersion, tag)) ||
                      HoldsSensorData(*parser, *directory) || SubImagesHoldSensorData(parser, directory);
            }
        }
    } catch (const Exception&) {
        // Damaged or cut short: whatever was found so far decides.
    }
    stream.SetPosition(start);
    return raw;
}

bool IsRewritableTiff(TStream& stream) {
    if (TEndianness endianness; !DetectTiffHeader(stream, endianness, false, TTiffHeaderKinds::TiffOrCameraRaw))
        return false;
    if (IsCameraRawTiff(stream)) throw ECameraRawTarget("The picture");
    return true;
}

}  // namespace lumivo
