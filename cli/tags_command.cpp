/*
 * Implements the tags subcommand: loads a picture's Exif data and describes each Exif section, the
 * maker note, the thumbnail and the embedded IPTC datasets in one JSON tree, then prints that tree
 * as JSON or as a text listing. RunTags loads the file through LoadFile, Describe builds the tree,
 * and the text printer reads it back from the tree, so both outputs share one set of fields.
 * Describe first gives every key an empty or null value, so the tree keeps its shape when a later
 * step throws, and only the first error is kept.
 */
#include "cli/tags_command.h"

#include <array>
#include <iostream>
#include <memory>
#include <string>

#include "cli/failure_text.h"
#include "cli/file_command.h"

#include "exif/base/exif_exceptions.h"
#include "exif/formats/picture_format.h"
#include "exif/model/exif_data.h"
#include "exif/model/tag_names.h"
#include "exif/platform/file_stream.h"

namespace lumivo::cli {

namespace {

struct TNamedSection {
    const char* Name;
    TExifSectionKind Kind;
};

// In the order the output lists them.
constexpr std::array<TNamedSection, 6> SectionNames = {{{"general", esGeneral},
                                                        {"details", esDetails},
                                                        {"interop", esInterop},
                                                        {"gps", esGPS},
                                                        {"thumbnail", esThumbnail},
                                                        {"makernote", esMakerNote}}};

constexpr TTiffTagID MakerNoteTag = 37500;

// Every value other than the three named ones prints as customFormat.
const char* OffsetsTypeName(TExifDataOffsetsType type) {
    switch (type) {
        case doFromExifStart:
            return "fromExifStart";
        case doFromMakerNoteStart:
            return "fromMakerNoteStart";
        case doFromIFDStart:
            return "fromIFDStart";
        default:
            return "customFormat";
    }
}

// What a file holds, read through the container.
struct TLoaded {
    TExifData Data;
    const char* Format = nullptr;
};

// The format is set before loading, so it is kept when LoadFromGraphic fails or throws.
void LoadFile(const std::string& fileName, TLoaded& loaded) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    loaded.Format = PictureFormatName(DetectPictureFormat(stream));
    if (!loaded.Data.LoadFromGraphic(stream)) throw EUnsupportedGraphicFormat();
}

// Any value other than the first two is named leBadTagHeader; DescribeSection passes only these
// three.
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

json DescribeSection(TExifSection& section, TExifSectionKind kind) {
    json errors = json::array();
    // The errors are tested in a fixed order, so they are always listed in the same order.
    for (auto error : {leBadOffset, leBadTagCount, leBadTagHeader}) {
        if (section.LoadErrors().Contains(error)) errors.push_back(LoadErrorName(error));
    }
    json tags = json::array();
    for (TExifTag* tag : section.Tags()) {
        std::string_view name = TagName(kind, tag->ID());
        tags.push_back({{"id", tag->ID()},
                        {"name", name.empty() ? json(nullptr) : json(std::string(name))},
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
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a cut
        // never falls inside a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // The cut is made at the start of the 61st character: a 61-character text keeps its first
        // 60 and gains "…", while a 60-character text is returned whole.
        if (++characters > 60) return text.substr(0, i) + "…";
    }
    return text;
}

std::string HexID(TTiffTagID id) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    // Always four digits: the id 0x10F gives "0x010F".
    for (int shift = 12; shift >= 0; shift -= 4) text += Digits[(id >> shift) & 0xF];
    return text;
}

json MetadataKinds(TJPEGMetadataKinds kinds) {
    json names = json::array();
    if (kinds.Contains(mkExif)) names.push_back("exif");
    if (kinds.Contains(mkIPTC)) names.push_back("iptc");
    if (kinds.Contains(mkXMP)) names.push_back("xmp");
    return names;
}

json DescribeMakerNote(TExifData& data) {
    // A maker note is described only when the details section holds MakerNoteTag; otherwise the
    // value is null.
    if (data.GetSection(esDetails).Find(MakerNoteTag) == nullptr) return nullptr;
    TExifMakerNote& note = data.MakerNote();
    return {{"class", note.Class()->Name},
            {"endianness", note.Endianness() == BigEndian ? "big" : "little"},
            {"offsetsType", OffsetsTypeName(note.DataOffsetsType())}};
}

json DescribeThumbnail(TExifData& data) {
    if (!data.HasThumbnail()) return nullptr;
    TJPEGImage& thumbnail = data.Thumbnail();
    return {
        {"width", thumbnail.Width()}, {"height", thumbnail.Height()}, {"bytes", thumbnail.Bytes().size()}};
}

json DescribeIPTC(TIPTCData& iptc) {
    // Empty IPTC data gives null rather than an empty array, so the text output has no [iptc]
    // block.
    if (iptc.Empty()) return nullptr;
    json datasets = json::array();
    // Records 1 to 9 are walked in order, so the datasets come grouped by record.
    for (TIPTCSectionID record = 1; record <= 9; ++record) {
        for (const auto& tag : iptc.Section(record).Tags()) {
            datasets.push_back({{"record", record}, {"dataset", tag->ID()}, {"value", tag->AsString()}});
        }
    }
    return datasets;
}

json Describe(const std::string& fileName, TLoaded& loaded, std::string& error) {
    json result = {{"file", fileName},
                   {"format", loaded.Format != nullptr ? json(loaded.Format) : json(nullptr)},
                   {"metadataInSource", MetadataKinds(loaded.Data.MetadataInSource())},
                   {"endianness", loaded.Data.Endianness() == BigEndian ? "big" : "little"}};
    json sections;
    for (const auto& named : SectionNames) {
        // Every section first gets empty arrays, so a throw below still leaves all of them in the
        // tree.
        sections[named.Name] = {{"loadErrors", json::array()}, {"tags", json::array()}};
    }
    result["sections"] = std::move(sections);
    result["makerNote"] = nullptr;
    result["thumbnail"] = DescribeThumbnail(loaded.Data);
    result["iptc"] = nullptr;
    // A maker note or IPTC block that fails to read must not hide what was loaded.
    try {
        for (const auto& named : SectionNames) {
            result["sections"][named.Name] = DescribeSection(loaded.Data.GetSection(named.Kind), named.Kind);
        }
        result["makerNote"] = DescribeMakerNote(loaded.Data);
        result["iptc"] = DescribeIPTC(loaded.Data.EmbeddedIPTC());
    } catch (const std::exception& e) {
        // Only the first error is kept: a load failure set by RunTags takes precedence over one
        // raised here.
        if (error.empty()) error = FailureText(e);
    }
    return result;
}

void PrintText(const json& result) {
    // Header lines give the format ("-" when unknown), the metadata kinds found in the source and
    // the byte order; each section follows as a bracketed name with its load errors, then one line
    // per tag.
    std::cout << "format " << (result["format"].is_null() ? "-" : result["format"].get<std::string>())
              << "\nmetadata";
    for (const auto& kind : result["metadataInSource"]) std::cout << ' ' << kind.get<std::string>();
    std::cout << "\nendianness " << result["endianness"].get<std::string>() << '\n';
    for (const auto& named : SectionNames) {
        const json& section = result["sections"][named.Name];
        std::cout << "[" << named.Name << "]";
        for (const auto& error : section["loadErrors"]) std::cout << ' ' << error.get<std::string>();
        std::cout << '\n';
        for (const auto& tag : section["tags"]) {
            auto id = tag["id"].get<TTiffTagID>();
            std::string name = tag["name"].is_null() ? "-" : tag["name"].get<std::string>();
            std::cout << HexID(id) << ' ' << name << ' ' << tag["type"].get<int>()
                      << ' ' << tag["count"].get<int>() << ' ' << Shortened(tag["value"].get<std::string>())
                      << '\n';
        }
    }
    const json& note = result["makerNote"];
    if (!note.is_null()) {
        std::cout << "makernote " << note["class"].get<std::string>() << ' '
                  << note["endianness"].get<std::string>() << ' ' << note["offsetsType"].get<std::string>()
                  << '\n';
    }
    const json& thumbnail = result["thumbnail"];
    if (!thumbnail.is_null()) {
        std::cout << "thumbnail " << thumbnail["width"].get<int>() << 'x' << thumbnail["height"].get<int>()
                  << ' ' << thumbnail["bytes"].get<int64_t>() << " bytes\n";
    }
    if (!result["iptc"].is_null()) {
        std::cout << "[iptc]\n";
        for (const auto& dataset : result["iptc"]) {
            std::cout << dataset["record"].get<int>() << ':' << dataset["dataset"].get<int>() << ' '
                      << Shortened(dataset["value"].get<std::string>()) << '\n';
        }
    }
}

int RunTags(const TFileCommandOptions& options) {
    TLoaded loaded;
    std::string error;
    // Tells a failed load apart from a loaded file that holds no tags.
    bool loadedFine = false;
    try {
        LoadFile(options.FileName, loaded);
        loadedFine = true;
        if (loaded.Data.Empty()) ReportNoExifData(options);
    } catch (const std::exception& e) {
        error = FailureText(e);
    }
    // Describe runs even after a failed load, so the JSON still gives the file, the format and the
    // empty sections.
    json result = Describe(options.FileName, loaded, error);
    if (options.Json) {
        PrintJson(std::move(result), error);
    } else if (loadedFine) {
        // A file that could not be loaded has no sections to list, not empty ones.
        PrintText(result);
    }
    return Finish(options, error);
}

}  // namespace

void RegisterTagsCommand(CLI::App& app, int& status) {
    AddFileCommand(app, "tags", "List the Exif tags of a picture, section by section", PictureFileHelp, RunTags,
                   status);
}

}  // namespace lumivo::cli
