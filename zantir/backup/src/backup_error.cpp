/*
 * Builds an error stack from a message and joins a stack into text, its first line through
 * LineText, later ones unchanged.
 */
#include "zanbackup/backup_error.h"

namespace zantir::backup {

ErrorStack BackupError(std::string_view message) { return MakeError(err::kBackupFailed, message); }

std::string BackupMessage(const ErrorStack& status) {
    std::string text;
    for (const std::string& line : status.lines) {
        if (text.empty()) {
            text = LineText(line);
        } else {
            text += "\n" + line;
        }
    }
    return text;
}

}  // namespace zantir::backup
