#include "recovery/recovery_db.h"

#include "platform/case_fold.h"
#include "recovery/damaged_backups.h"
#include "recovery/journal.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace recovery {

RunState& ProgramRunState() {
    static RunState state;
    return state;
}

CRecoveryDb::CRecoveryDb(ui::UserPort& user, RecoveryPorts& ports, ui::Window* owner,
                         std::string connect, const db::ClientLibrary& library, RunState* state)
    : CDbInstance(library),
      m_user(user),
      m_ports(ports),
      m_pState(state ? state : &ProgramRunState()) {
    m_pOwner = owner;
    m_strConnect = std::move(connect);
    m_fnStatementSent = [](const std::string& statement, int rc) {
        Journal("statement", statement + (rc == 0 ? " -> 0" : " -> ZAN-" + std::to_string(rc)));
    };
}

void CRecoveryDb::ShutDownAtOnce() {
    // Only ever the way out of a failed step: the failure already reported is the one that counts.
    (void)ShutdownInstance(db::kShutdownAbort, m_strDbName);
}

bool CRecoveryDb::StartForRepair(db::StartStage stage) {
    if (!LogOnInternal(1)) return false;
    ui::BusyScope busy(m_user);
    if (const int rc = StartInstance(StartupParameters(), stage, db::OpenLogMode::kNoArchiveLog);
        rc != 0) {
        busy.Release();
        ShowDbError(rc, m_pOwner);
        // The instance may run after a failed step that followed its start.
        ShutDownAtOnce();
        return false;
    }
    return true;
}

StepEnd CRecoveryDb::PutBackNamedDataFile(const std::string& file) {
    const bool archiveLog = IsArchiveLogMode();
    if (archiveLog && RestoreDataFile(file, false)) return StepEnd::kGoOn;
    ShutDownAtOnce();
    if (archiveLog) return StepEnd::kFailed;
    return RestoreFullBackup() ? StepEnd::kDone : StepEnd::kFailed;
}

void CRecoveryDb::RememberPutBack(std::vector<std::string> files, BackupRef backup) {
    for (const std::string& file : files) JournalFileWritten(file);
    m_lastPutBack = {std::move(files), std::move(backup)};
}

bool CRecoveryDb::RefusedCopyPutBack(const std::string& file) {
    if (file.empty()) return false;
    bool putBack = false;
    for (const std::string& restored : m_lastPutBack.files)
        if (platform::EqualsNoCase(restored, file)) putBack = true;
    if (!putBack) return false;
    // Restoring the same copy again would only meet the same refusal: the
    // user is told, and the next dialog of the run offers an older backup first.
    RecordDamagedBackup(State(), m_lastPutBack.backup);
    m_user.ShowMessage(m_pOwner, ids::kMsgRestoredCopyRefused, ui::kMbIconExclamation,
                       {file, m_lastPutBack.backup.date});
    m_lastPutBack = {};
    return true;
}

}  // namespace recovery
