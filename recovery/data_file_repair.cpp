// The automatic recovery's repair of a lost or damaged data file in an
// ARCHIVELOG database: the file is put back alone and rolled forward through
// the archived and online logs, which keeps every committed row. The full
// restore, which loses what came after its backup, is the way back only when
// that cannot be done, and only once the user has agreed to the loss.
#include <string>

#include "recovery/recovery_db.h"

namespace recovery {

bool CRecoveryDb::RepairDataFile(const std::string& file) {
    // The instance is down here: the restore need not stop it.
    if (RestoreDataFile(file, false)) {
        if (MediaRecovery(false)) return true;
        // Only a missing archived log leaves the full restore as the way on;
        // any other failure has been reported and ends the repair.
        if (m_strMissingLog.empty()) return false;
    }
    // Cancelled, no backup holds the file and it cannot be created anew, or
    // the logs do not reach: what is left loses work, so the user decides.
    return RestoreFullBackup(LossQuestion::kAlways);
}

}  // namespace recovery
