// The failures of zanbackup as the platform's one result, ErrorStack: code
// kBackupFailed and a line saying what failed.
#pragma once

#include <string>
#include <string_view>

#include "zancommon/error_stack.h"

namespace zantir::backup {

// Returns a failure of code kBackupFailed explained by message.
ErrorStack BackupError(std::string_view message);
// Returns what a failure says: its first line without the code in front, then the lines that
// explain it (empty on success).
std::string BackupMessage(const ErrorStack& status);

}  // namespace zantir::backup
