#include "cli/segments_command.h"

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "exif/base/jpeg_header_parser.h"
#include "exif/platform/file_stream.h"
#include "exif/platform/text.h"

namespace lumivo::cli {

namespace {

struct TSegmentsOptions {
    std::string FileName;
    bool Json = false;
};

std::string KindOf(IFoundJPEGSegment& segment) {
    if (segment.IsExifBlock(true)) return "exif";
    if (segment.IsXMPBlock(true)) return "xmp";
    if (segment.IsAdobeApp13()) return "photoshop";
    return "-";
}

nlohmann::ordered_json DescribeSegment(IFoundJPEGSegment& segment) {
    nlohmann::ordered_json entry = {{"offset", segment.Offset()},
                                    {"marker", segment.MarkerNum()},
                                    {"size", segment.TotalSize()},
                                    {"kind", KindOf(segment)}};
    if (segment.IsAdobeApp13()) {
        nlohmann::ordered_json resources = nlohmann::ordered_json::array();
        auto blocks = segment.GetEnumerator();
        while (blocks->MoveNext()) {
            auto block = blocks->Current();
            resources.push_back({{"id", block->TypeID()},
                                 {"name", AnsiToUtf8(block->Name())},
                                 {"size", block->Data().Size()},
                                 {"clean", block->LoadedCleanly()}});
        }
        entry["resources"] = std::move(resources);
    }
    return entry;
}

// Two upper-case hexadecimal digits.
std::string MarkerText(int marker) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    return {Digits[(marker >> 4) & 0xF], Digits[marker & 0xF]};
}

void PrintText(const nlohmann::ordered_json& segments) {
    for (const auto& s : segments) {
        std::cout << s["offset"].get<int64_t>() << ' ' << MarkerText(s["marker"].get<int>()) << ' '
                  << s["size"].get<int64_t>() << ' ' << s["kind"].get<std::string>() << '\n';
        if (!s.contains("resources")) continue;
        for (const auto& r : s["resources"]) {
            std::cout << "    " << r["id"].get<int>() << " \"" << r["name"].get<std::string>() << "\" "
                      << r["size"].get<int64_t>() << ' ' << (r["clean"].get<bool>() ? "clean" : "incomplete")
                      << '\n';
        }
    }
}

int RunSegments(const TSegmentsOptions& options) {
    nlohmann::ordered_json segments = nlohmann::ordered_json::array();
    std::string error;
    try {
        TFileStream stream(options.FileName, fmOpenRead | fmShareDenyWrite);
        for (const auto& segment : ScanJPEGSegments(stream, TJPEGMarkers::All())) {
            segments.push_back(DescribeSegment(*segment));
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (options.Json) {
        nlohmann::ordered_json result = {
            {"file", options.FileName},
            {"segments", std::move(segments)},
            {"error", error.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(error)}};
        std::cout << result.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    } else {
        PrintText(segments);
    }
    if (error.empty()) return 0;
    std::cerr << "lumivo-cli: " << options.FileName << ": " << error << '\n';
    return 1;
}

}  // namespace

void RegisterSegmentsCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<TSegmentsOptions>();
    CLI::App* command = app.add_subcommand("segments",
                                           "List the segments of a JPEG file and the Photoshop "
                                           "resource blocks inside them");
    command->add_option("FILE", options->FileName, "the JPEG file")->required();
    command->add_flag("--json", options->Json, "print JSON instead of text");
    command->callback([options, &status] { status = RunSegments(*options); });
}

}  // namespace lumivo::cli
