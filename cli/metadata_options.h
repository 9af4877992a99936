// What restore and write both take to shape the metadata a destination gets: `--exclude GROUPS`,
// `--only GROUPS`, `--keep GROUPS`, `--shift-time SHIFT`, `--shift-gps-time`, `--time-zone ZONE`.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "exif/restore/restore_engine.h"

namespace lumivo::cli {

struct TMetadataOptions {
    std::string Exclude;
    std::string Only;
    std::string Keep;
    std::string ShiftTime;
    bool ShiftGPSTime = false;
    std::string TimeZone;
};

// Adds the options; their values are checked as the command line is parsed.
void AddMetadataOptions(CLI::App& command, TMetadataOptions& options);

// The engine's selection and time correction from the options (checked already).
void ApplyMetadataOptions(const TMetadataOptions& options, TRestoreOptions& run);

}  // namespace lumivo::cli
