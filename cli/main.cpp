// lumivo-cli: the metadata library's powers for scripts. Exit status 0 on success, 1 when a file
// cannot be read or processed, 2 for wrong usage.
#include <CLI/CLI.hpp>

#include "cli/iptc_command.h"
#include "cli/restore_command.h"
#include "cli/segments_command.h"
#include "cli/show_command.h"
#include "cli/tags_command.h"
#include "cli/thumbnail_command.h"
#include "cli/write_command.h"
#include "cli/xmp_command.h"

int main(int argc, char** argv) {
    CLI::App app{"lumivo-cli: inspect and restore the metadata of JPEG photographs"};
    app.require_subcommand(1);
    int status = 0;
    lumivo::cli::RegisterIptcCommand(app, status);
    lumivo::cli::RegisterRestoreCommand(app, status);
    lumivo::cli::RegisterSegmentsCommand(app, status);
    lumivo::cli::RegisterShowCommand(app, status);
    lumivo::cli::RegisterTagsCommand(app, status);
    lumivo::cli::RegisterThumbnailCommand(app, status);
    lumivo::cli::RegisterWriteCommand(app, status);
    lumivo::cli::RegisterXmpCommand(app, status);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    return status;
}
