#include "recovery/recovery_db.h"

#include "ui/user_port.h"

namespace recovery {

RunState& ProgramRunState() {
    static RunState state;
    return state;
}

CRecoveryDb::CRecoveryDb(const db::ClientLibrary& library, RunState* state)
    : CDbInstance(library), m_pState(state ? state : &ProgramRunState()) {}

void CRecoveryDb::ShutDownAtOnce() {
    // Only ever the way out of a failed step: the failure already reported is the one that counts.
    (void)ShutdownInstance(db::kShutdownAbort, m_strDbName);
}

std::optional<bool> CRecoveryDb::PutBackNamedDataFile(const std::string& file) {
    const bool archiveLog = IsArchiveLogMode();
    if (archiveLog && RestoreDataFile(file, false)) return std::nullopt;
    ShutDownAtOnce();
    if (ui::UserPort* user = ui::CurrentUser()) user->BusyOff();
    return archiveLog ? false : RestoreFullBackup();
}

}  // namespace recovery
