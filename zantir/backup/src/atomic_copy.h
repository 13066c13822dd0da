// Copying a file so that the target appears only when it is complete.
#pragma once

#include <string>

#include "zanbackup/backup_status.h"
#include "zanchecksum/saved_sum.h"

namespace zantir::backup {

// Copies from to a temporary file beside to, taking every byte copied into
// sum, flushes it to disk and renames it over to; returns success or why not
// (no temporary file is left).
BackupStatus CopyFileSummed(const std::string& from, const std::string& to, zantir::SavedSum& sum);

// Returns the text of errno value err.
std::string ErrnoText(int err);

}  // namespace zantir::backup
