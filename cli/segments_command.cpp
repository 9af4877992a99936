/*
 * Lists a JPEG file's segments in file order, as JSON or as plain text, with the Photoshop
 * resource blocks found in its APP13 segments. RunSegments scans the stream and describes each
 * segment through DescribeSegment, remembering each APP13 segment together with its index among
 * the descriptions. AddResources then reads the resources of all APP13 segments at once and files
 * each under the description of the segment it starts in. The JSON tree is the only result:
 * PrintText reads it back rather than the segments, so both outputs carry the same fields. A scan
 * error ends the scan but keeps the segments already described.
 */
#include "cli/segments_command.h"

#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "cli/failure_text.h"
#include "cli/file_command.h"

#include "exif/base/app13_resources.h"
#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/base/jpeg_markers.h"
#include "exif/formats/picture_format.h"
#include "exif/platform/file_stream.h"
#include "exif/platform/text.h"

namespace lumivo::cli {

namespace {

// Null for a kind it does not know.
json KindOf(IFoundJPEGSegment& segment) {
    if (segment.IsExifBlock(true)) return "exif";
    if (segment.IsXMPBlock(true)) return "xmp";
    if (segment.IsAdobeApp13()) return "photoshop";
    // An unknown kind becomes JSON null, which PrintText prints as '-'.
    return nullptr;
}

// The marker's name in the JPEG standard; null for the reserved codes.
json MarkerName(uint8_t marker) {
    // Indexed by marker minus jmSOI, so the names must follow the marker codes in order from
    // jmSOI; the range tested below must hold exactly as many codes as there are names here
    // (eight).
    static constexpr const char* Fixed[] = {"SOI", "EOI", "SOS", "DQT", "DNL", "DRI", "DHP", "EXP"};
    auto numbered = [](const char* stem, int number) { return json(stem + std::to_string(number)); };
    if (marker == jmTEM) return "TEM";
    // These three codes lie inside the SOF range tested below, so they are matched first to get
    // their own names.
    if (marker == 0xC4) return "DHT";
    if (marker == 0xC8) return "JPG";
    if (marker == 0xCC) return "DAC";
    // The number is the distance from jmSOF0: a marker two above it becomes "SOF2".
    if (marker >= jmSOF0 && marker <= 0xCF) return numbered("SOF", marker - jmSOF0);
    if (marker >= 0xD0 && marker <= 0xD7) return numbered("RST", marker - 0xD0);
    if (marker >= jmSOI && marker <= 0xDF) return Fixed[marker - jmSOI];
    if (marker >= jmAPP0 && marker <= 0xEF) return numbered("APP", marker - jmAPP0);
    if (marker >= 0xF0 && marker <= 0xFD) return numbered("JPG", marker - 0xF0);
    if (marker == 0xFE) return "COM";
    // Every code not matched above counts as reserved.
    return nullptr;
}

json DescribeSegment(IFoundJPEGSegment& segment) {
    json entry = {{"offset", segment.Offset()},
                  {"marker", segment.MarkerNum()},
                  {"name", MarkerName(segment.MarkerNum())},
                  {"size", segment.TotalSize()},
                  {"kind", KindOf(segment)}};
    // Only Adobe APP13 segments get this empty array; AddResources fills entries that have it and
    // skips those that lack it.
    if (segment.IsAdobeApp13()) entry["resources"] = json::array();
    return entry;
}

// Resources that Photoshop split across segments are listed whole, under the segment where they
// begin.
// The APP13 segments are kept with their places among the described segments.
void AddResources(json& described, std::span<const std::shared_ptr<IFoundJPEGSegment>> app13,
                  std::span<const size_t> places) {
    // All APP13 segments go to the reader at once, so a resource split over several of them is
    // joined; resource.Segment indexes app13, and places maps it to the description.
    for (const TApp13ResourceGroup& group : ReadApp13Resources(app13)) {
        for (const TApp13Resource& resource : group.Resources) {
            // places[i] is the position in described of app13[i]: if the APP13 segments are the
            // 3rd and 5th described, places is {2, 4}.
            json& entry = described[places[resource.Segment]];
            // An APP13 segment that is not Adobe's has no resources array, so its resources are
            // dropped.
            if (!entry.contains("resources")) continue;
            IAdobeResBlock& block = *resource.Block;
            entry["resources"].push_back({{"id", block.TypeID()},
                                          {"name", AnsiToUtf8(block.Name())},
                                          {"size", block.Data().Size()},
                                          {"clean", block.LoadedCleanly()}});
        }
    }
}

// Two upper-case hexadecimal digits.
std::string MarkerText(int marker) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    // The high nibble comes first: 0xE1 gives "E1".
    return {Digits[(marker >> 4) & 0xF], Digits[marker & 0xF]};
}

void PrintText(const json& segments) {
    for (const auto& s : segments) {
        // One line per segment: offset, marker in hex, total size and kind; each resource follows
        // on an indented line with its id, quoted name, size and clean or incomplete.
        std::cout << s["offset"].get<int64_t>() << ' ' << MarkerText(s["marker"].get<int>()) << ' '
                  << s["size"].get<int64_t>() << ' '
                  << (s["kind"].is_null() ? "-" : s["kind"].get<std::string>()) << '\n';
        if (!s.contains("resources")) continue;
        for (const auto& r : s["resources"]) {
            std::cout << "    " << r["id"].get<int>() << " \"" << r["name"].get<std::string>() << "\" "
                      << r["size"].get<int64_t>() << ' ' << (r["clean"].get<bool>() ? "clean" : "incomplete")
                      << '\n';
        }
    }
}

int RunSegments(const TFileCommandOptions& options) {
    json segments = json::array();
    std::vector<std::shared_ptr<IFoundJPEGSegment>> app13;
    std::vector<size_t> places;
    std::string error;
    try {
        TFileStream stream(options.FileName, fmOpenRead | fmShareDenyWrite);
        // A picture of another kind is named, rather than called a bad JPEG.
        if (const TPictureFormat format = DetectPictureFormat(stream);
            format != pfJPEG && format != pfUnknown) {
            throw EUnsupportedGraphicFormat(std::string("not a JPEG file (format: ") + PictureFormatTitle(format) +
                                            "); segments reads JPEG files only");
        }
        for (const auto& segment : ScanJPEGSegments(stream, TJPEGMarkers::All())) {
            if (segment->MarkerNum() == jmAPP13) {
                app13.push_back(segment);
                // The index is taken before the push_back below, so it equals the position of the
                // new entry.
                places.push_back(segments.size());
            }
            segments.push_back(DescribeSegment(*segment));
        }
    } catch (const std::exception& e) {
        // The segments described before the error stay listed; the text goes to the JSON output
        // and to Finish.
        error = FailureText(e);
    }
    // Runs after a failed scan too, so the APP13 segments read before it still show their
    // resources.
    AddResources(segments, app13, places);
    if (options.Json) {
        PrintJson({{"file", options.FileName}, {"segments", std::move(segments)}}, error);
    } else {
        PrintText(segments);
    }
    // The exit status comes from Finish, given the error text.
    return Finish(options, error);
}

}  // namespace

void RegisterSegmentsCommand(CLI::App& app, int& status) {
    AddFileCommand(app, "segments",
                   "List the segments of a JPEG file and the Photoshop resource blocks inside them",
                   "the JPEG file", RunSegments, status);
}

}  // namespace lumivo::cli
