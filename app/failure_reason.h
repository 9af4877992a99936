// Why a destination failed, in the desktop program's German.
#pragma once

#include <QString>

#include "exif/restore/restore_engine.h"

namespace lumivo::app {

// A file failure worded from its kind, file and the system's reason; the library's own message as
// it is. Empty for a destination that succeeded.
QString FailureReason(const TRestoreResult& result);

}  // namespace lumivo::app
