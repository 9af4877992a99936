// What the window says when a restore run is over: how many files were written, and for each one
// that was not, its name and why.
#pragma once

#include <QString>
#include <vector>

#include "app/user_dialogs.h"
#include "exif/restore/restore_engine.h"

namespace lumivo::app {

struct TRunReport {
    QString Text;
    // The destinations that were not written, in the order they were chosen; empty when all were.
    std::vector<TFileNote> Failed;
};

TRunReport MakeRunReport(const std::vector<TRestoreResult>& results);

}  // namespace lumivo::app
