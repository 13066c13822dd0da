// The data-file mode: one data file of an ARCHIVELOG database restored and
// rolled forward through the logs.
#include <optional>
#include <string>

#include "recovery/recovery_db.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace recovery {

bool CRecoveryDb::RecoverDataFile(const std::string& file) {
    const std::optional<db::LogMode> logMode = AskArchiveLogMode();
    if (!logMode) return false;
    if (*logMode != db::LogMode::kArchiveLog) {
        User().ShowMessage(m_pOwner, ids::kMsgNoArchiveLog, ui::kMbIconExclamation);
        return false;
    }
    if (!RestoreDataFile(file, true)) return false;
    return MediaRecovery(false);
}

}  // namespace recovery
