// lumivo-cli: the metadata library's powers for scripts. Exit status 0 on success, 1 when a file
// cannot be read or processed, 2 for wrong usage.
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "cli/iptc_command.h"
#include "cli/restore_command.h"
#include "cli/segments_command.h"
#include "cli/show_command.h"
#include "cli/tags_command.h"
#include "cli/thumbnail_command.h"
#include "cli/usage_hint.h"
#include "cli/write_command.h"
#include "cli/xmp_command.h"
#include "lumivo_version.h"

namespace {

struct TExamples {
    const char* Command;
    const char* Lines;
};

// Ends each command's help; a command without any gets none.
constexpr TExamples Examples[] = {
    {"iptc", "  lumivo-cli iptc IMG_0042.jpg\n  lumivo-cli iptc --json IMG_0042.jpg"},
    {"restore",
     "  lumivo-cli restore --backup IMG_0042.CR2 IMG_0042-edit.jpg\n"
     "  lumivo-cli restore --pair --recursive --backup ~/Photos/shoot/raw ~/Photos/shoot/export"},
    {"segments", "  lumivo-cli segments IMG_0042.jpg"},
    {"show", "  lumivo-cli show IMG_0042.jpg\n  lumivo-cli show --json IMG_0042.CR2"},
    {"tags", "  lumivo-cli tags IMG_0042.jpg\n  lumivo-cli tags --json IMG_0042.jpg"},
    {"thumbnail", "  lumivo-cli thumbnail IMG_0042.jpg thumbnail.jpg"},
    {"write", "  lumivo-cli write --backup IMG_0042.jpg IMG_0042.psd IMG_0042.tif"},
    {"xmp", "  lumivo-cli xmp IMG_0042.jpg\n  lumivo-cli xmp --tree IMG_0042.jpg"},
};

void AddExamples(CLI::App& app) {
    for (const TExamples& examples : Examples) {
        for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
            if (command->get_name() == examples.Command)
                command->footer(std::string("Examples:\n") + examples.Lines);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Named here, so that usage lines do not show the path the program was started by.
    CLI::App app{"lumivo-cli: inspect and restore the metadata of JPEG photographs", "lumivo-cli"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("lumivo-cli ") + lumivo::Version);
    int status = 0;
    lumivo::cli::RegisterIptcCommand(app, status);
    lumivo::cli::RegisterRestoreCommand(app, status);
    lumivo::cli::RegisterSegmentsCommand(app, status);
    lumivo::cli::RegisterShowCommand(app, status);
    lumivo::cli::RegisterTagsCommand(app, status);
    lumivo::cli::RegisterThumbnailCommand(app, status);
    lumivo::cli::RegisterWriteCommand(app, status);
    lumivo::cli::RegisterXmpCommand(app, status);
    AddExamples(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A mistyped name is told as such; the parser's own words ("A subcommand is required")
        // would only mislead then.
        std::string hint = e.get_exit_code() == 0
                               ? std::string()
                               : lumivo::cli::UsageHint(app, std::vector<std::string>(argv + 1, argv + argc));
        if (hint.empty()) return app.exit(e) == 0 ? 0 : 2;
        std::cerr << "lumivo-cli: " << hint << '\n';
        return 2;
    }
    return status;
}
