#include "cli/tags_command.h"

#include <array>
#include <iostream>
#include <memory>
#include <string>

#include "cli/file_command.h"

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/base/signatures.h"
#include "exif/model/exif_section.h"
#include "exif/model/tag_names.h"
#include "exif/platform/file_stream.h"

namespace lumivo::cli {

namespace {

struct TNamedSection {
    const char* Name;
    TExifSectionKind Kind;
};

// In the order the output lists them.
constexpr std::array<TNamedSection, 5> SectionNames = {{{"general", esGeneral},
                                                        {"details", esDetails},
                                                        {"interop", esInterop},
                                                        {"gps", esGPS},
                                                        {"thumbnail", esThumbnail}}};

constexpr TTiffTagID ExifPointer = 34665, GPSPointer = 34853, InteropPointer = 40965;

// The sections of one file, each loaded on its own without a container.
struct TLoadedSections {
    TEndianness Endianness = SmallEndian;
    std::array<std::unique_ptr<TExifSection>, 7> Sections;

    TLoadedSections() {
        for (const auto& s : SectionNames) Sections[s.Kind] = std::make_unique<TExifSection>(nullptr, s.Kind);
    }
    TExifSection& operator[](TExifSectionKind kind) { return *Sections[kind]; }
};

// Opens the sub-directory a tag of the section points to and loads it into target.
void LoadSubDirectory(ITiffParser& parser, TExifSection& from, TTiffTagID pointer, TExifSection& target) {
    TExifTag* tag = from.Find(pointer);
    std::shared_ptr<IFoundTiffDirectory> directory;
    if (tag != nullptr && parser.OpenSubDirectory(*tag, directory))
        target.LoadFromDirectory(*directory, false);
}

void LoadTiffStructure(TStream& stream, bool tiffFile, TLoadedSections& sections) {
    auto parser = OpenTiffParser(stream);
    sections.Endianness = parser->Endianness();
    for (const auto& directory : parser->GetEnumerator()) {
        if (directory->DirIndex() == 0) {
            sections[esGeneral].LoadFromDirectory(*directory, false);
        } else {
            if (!tiffFile || directory->HoldsExifThumbnail())
                sections[esThumbnail].LoadFromDirectory(*directory, false);
            break;
        }
    }
    LoadSubDirectory(*parser, sections[esGeneral], ExifPointer, sections[esDetails]);
    LoadSubDirectory(*parser, sections[esGeneral], GPSPointer, sections[esGPS]);
    LoadSubDirectory(*parser, sections[esDetails], InteropPointer, sections[esInterop]);
}

void LoadFile(const std::string& fileName, TLoadedSections& sections) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    if (StreamIsJPEG(stream)) {
        for (const auto& segment : ScanJPEGSegments(stream, {jmAPP1})) {
            if (!segment->IsExifBlock(true)) continue;
            TCustomMemoryStream& data = segment->Data();
            data.SetPosition(0);
            StreamStartsWith(data, ExifSignature, false);
            LoadTiffStructure(data, false, sections);
            return;
        }
        return;
    }
    TEndianness endianness;
    if (!DetectTiffHeader(stream, endianness, false)) throw EUnsupportedGraphicFormat();
    LoadTiffStructure(stream, true, sections);
}

const char* LoadErrorName(TMetadataLoadError error) {
    switch (error) {
        case leBadOffset:
            return "leBadOffset";
        case leBadTagCount:
            return "leBadTagCount";
        default:
            return "leBadTagHeader";
    }
}

json DescribeSection(TExifSection& section) {
    json errors = json::array();
    for (auto error : {leBadOffset, leBadTagCount, leBadTagHeader}) {
        if (section.LoadErrors().Contains(error)) errors.push_back(LoadErrorName(error));
    }
    json tags = json::array();
    for (TExifTag* tag : section.Tags()) {
        tags.push_back({{"id", tag->ID()},
                        {"type", tag->DataType()},
                        {"count", tag->ElementCount()},
                        {"value", tag->AsString()}});
    }
    return {{"loadErrors", std::move(errors)}, {"tags", std::move(tags)}};
}

// At most 60 characters (not bytes), with an ellipsis when cut.
std::string Shortened(const std::string& text) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (++characters > 60) return text.substr(0, i) + "…";
    }
    return text;
}

std::string HexID(TTiffTagID id) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) text += Digits[(id >> shift) & 0xF];
    return text;
}

void PrintText(TLoadedSections& sections) {
    for (const auto& named : SectionNames) {
        TExifSection& section = sections[named.Kind];
        std::cout << "[" << named.Name << "]";
        for (auto error : {leBadOffset, leBadTagCount, leBadTagHeader}) {
            if (section.LoadErrors().Contains(error)) std::cout << ' ' << LoadErrorName(error);
        }
        std::cout << '\n';
        for (TExifTag* tag : section.Tags()) {
            std::string_view name = TagName(named.Kind, tag->ID());
            std::cout << HexID(tag->ID()) << ' ' << (name.empty() ? "-" : name) << ' ' << tag->DataType()
                      << ' ' << tag->ElementCount() << ' ' << Shortened(tag->AsString()) << '\n';
        }
    }
}

int RunTags(const TFileCommandOptions& options) {
    TLoadedSections sections;
    std::string error;
    try {
        LoadFile(options.FileName, sections);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (options.Json) {
        json described;
        for (const auto& named : SectionNames) described[named.Name] = DescribeSection(sections[named.Kind]);
        PrintJson({{"file", options.FileName},
                   {"endianness", sections.Endianness == BigEndian ? "big" : "little"},
                   {"sections", std::move(described)}},
                  error);
    } else {
        PrintText(sections);
    }
    return Finish(options, error);
}

}  // namespace

void RegisterTagsCommand(CLI::App& app, int& status) {
    AddFileCommand(app, "tags", "List the Exif tags of a JPEG or TIFF file, section by section",
                   "the JPEG or TIFF file", RunTags, status);
}

}  // namespace lumivo::cli
