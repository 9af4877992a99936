// Failures worded for lumivo-cli's users: in English, with the system's reason, whatever language
// the library's messages are in.
#pragma once

#include <exception>
#include <string>

#include "exif/platform/exceptions.h"
#include "exif/restore/restore_engine.h"

namespace lumivo::cli {

// "cannot open missing.jpg: No such file or directory"; message as it is for a failure of no
// file kind.
std::string FailureText(const TFailure& failure, const std::string& message);
std::string FailureText(const std::exception& e);
std::string FailureText(const TRestoreResult& result);

}  // namespace lumivo::cli
