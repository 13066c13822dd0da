// Copying a file so that the target appears only when it is complete.
#pragma once

#include <string>

#include "zanbackup/backup_status.h"

namespace zantir::backup {

// Copies from to a temporary file beside to, flushes it to disk and renames
// it over to; returns success or why not (no temporary file is left).
BackupStatus CopyFileAtomic(const std::string& from, const std::string& to);

// Returns the text of errno value err.
std::string ErrnoText(int err);

}  // namespace zantir::backup
