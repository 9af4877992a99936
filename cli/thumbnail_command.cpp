/*
 * Implements the thumbnail subcommand: loads a picture's Exif data and writes its embedded
 * thumbnail into a file created at OUT. Every failure, including a picture with no thumbnail, is
 * reported on stderr with the file name and returns 1; success returns 0.
 */
#include "cli/thumbnail_command.h"

#include <iostream>
#include <memory>
#include <string>

#include "cli/failure_text.h"
#include "cli/file_command.h"
#include "exif/base/exif_exceptions.h"
#include "exif/model/exif_data.h"
#include "exif/platform/file_stream.h"

namespace lumivo::cli {

namespace {

struct TThumbnailOptions {
    std::string FileName;
    std::string OutName;
};

int RunThumbnail(const TThumbnailOptions& options) {
    try {
        TExifData data;
        if (!data.LoadFromGraphic(options.FileName)) throw EUnsupportedGraphicFormat();
        // Checked before OUT is created, so a picture without a thumbnail leaves no empty output
        // file behind.
        if (!data.HasThumbnail()) {
            std::cerr << "lumivo-cli: " << options.FileName << ": no embedded thumbnail\n";
            return 1;
        }
        TFileStream out(options.OutName, fmCreate);
        data.Thumbnail().SaveToStream(out);
        // The flush happens inside the try, so a failure while flushing is reported like any
        // other.
        out.Flush();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "lumivo-cli: " << options.FileName << ": " << FailureText(e) << '\n';
        return 1;
    }
}

}  // namespace

void RegisterThumbnailCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<TThumbnailOptions>();
    CLI::App* command =
        app.add_subcommand("thumbnail", "Write the embedded Exif thumbnail of a picture to a JPEG file");
    command->add_option("FILE", options->FileName, PictureFileHelp)->required();
    command->add_option("OUT", options->OutName, "the JPEG file to write")->required();
    command->callback([options, &status] { status = RunThumbnail(*options); });
}

}  // namespace lumivo::cli
