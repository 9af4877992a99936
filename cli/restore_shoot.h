// `lumivo-cli restore --pair ORIGINALS EDITS`: a whole shoot restored in one run, each edit from
// the original named like it.
#pragma once

#include "cli/restore_command.h"

namespace lumivo::cli {

// Pairs, prints the pairing (--dry-run) or restores every pair, and answers the exit status: 1 when
// a file failed, the folders cannot be read, or (with --strict) an edit has no original; 2 when
// DEST is not one folder.
int RunRestoreShoot(const TRestoreCommandOptions& options);

}  // namespace lumivo::cli
