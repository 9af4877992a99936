/*
 * Builds one-file subcommands on CLI11 and gives them shared output: PrintJson writes to standard
 * output, Finish and ReportNoExifData to standard error.
 */
#include "cli/file_command.h"

#include <iostream>
#include <memory>

namespace lumivo::cli {

void AddFileCommand(CLI::App& app, const std::string& name, const std::string& description,
                    const std::string& fileHelp, std::function<int(const TFileCommandOptions&)> run,
                    int& status) {
    // Shared so the options outlive this function; CLI11 writes FILE and --json into this object,
    // and the callback later reads the same object.
    auto options = std::make_shared<TFileCommandOptions>();
    CLI::App* command = app.add_subcommand(name, description);
    command->add_option("FILE", options->FileName, fileHelp)->required();
    command->add_flag("--json", options->Json, "print JSON instead of text");
    // status is captured by reference, so it must outlive parsing; it is written only when this
    // subcommand runs.
    command->callback([options, run = std::move(run), &status] { status = run(*options); });
}

void PrintJson(json result, const std::string& error) {
    result["error"] = error.empty() ? json(nullptr) : json(error);
    // Two-space indent; error_handler_t::replace puts U+FFFD in place of invalid UTF-8 instead of
    // throwing, so names and values in other encodings still print.
    std::cout << result.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

int Finish(const TFileCommandOptions& options, const std::string& error) {
    if (error.empty()) return 0;
    // The failure line goes to standard error as "lumivo-cli: FILE: error", apart from any JSON
    // printed to standard output.
    std::cerr << "lumivo-cli: " << options.FileName << ": " << error << '\n';
    return 1;
}

void ReportNoExifData(const TFileCommandOptions& options) {
    std::cerr << options.FileName << ": no Exif data\n";
}

}  // namespace lumivo::cli
