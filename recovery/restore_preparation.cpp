// Restore preparation: stopping a running instance before its files are
// overwritten, asking the database's log mode, and creating a lost data file anew.
#include <optional>

#include "db/db_error_codes.h"
#include "recovery/recovery_db.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace recovery {

bool CRecoveryDb::ProbeInstanceIfUnknown() {
    if (m_nInstanceUp != -1) return true;
    if (const int rc = ConnectInternal(m_strConnect); rc != 0) {
        ShowDbError(rc, m_pOwner);
        return false;
    }
    return true;
}

bool CRecoveryDb::ShutDownForRestore() {
    if (m_nInstanceUp != 1) return true;
    // The flag may be left from earlier in the run (a repair opened the database
    // and the instance has stopped since): look again before logging on to it.
    if (!m_bLoggedOn && ConnectInternal(m_strConnect) == 0 && m_nInstanceUp != 1) return true;
    if (!LogOnInternal(0)) return false;
    ui::BusyScope busy(User());
    db::ShutdownMode mode = db::kShutdownOrderly;
    db::CDbRowSet rows;
    if (Execute(&rows, db::kStmtSessions) != 0) mode = db::kShutdownAbort;
    if (mode == db::kShutdownOrderly && rows.GetSize() > 1) {
        const int answer =
            User().ShowMessage(m_pOwner, ids::kMsgOtherSessions, ui::kMbYesNoQuestionDefaultNo);
        if (answer != ui::kIdYes) {
            rows.RemoveAll();
            return false;
        }
        mode = db::kShutdownAbort;
    }
    rows.RemoveAll();
    if (const int rc = ShutdownInstance(mode, m_strDbName); rc != 0) {
        busy.Release();
        ShowDbError(rc, m_pOwner);
        return false;
    }
    return true;
}

std::optional<db::LogMode> CRecoveryDb::AskArchiveLogMode() {
    if (m_nInstanceUp == 1) {
        if (!m_bLoggedOn && !LogOnInternal(0)) return std::nullopt;
        // Asked afresh; a started instance whose database is not mounted
        // cannot say, and the mode the database was last seen in stands.
        (void)IsArchiveLogMode();  // it keeps what it reads in m_logMode
        return m_logMode.value_or(db::LogMode::kNoArchiveLog);
    }
    // Only a mounted database can say: mount it for the question, as media
    // recovery would, and leave it as it was.
    if (!StartForRepair(db::kStageMount)) return std::nullopt;
    int closed = 0;
    bool archiveLog = false;
    {
        ui::BusyScope busy(User());
        archiveLog = IsArchiveLogMode();
        closed = ShutdownInstance(db::kShutdownOrderly, m_strDbName);
    }
    if (closed != 0) {
        ShowDbError(closed, m_pOwner);
        return std::nullopt;
    }
    return archiveLog ? db::LogMode::kArchiveLog : db::LogMode::kNoArchiveLog;
}

bool CRecoveryDb::CreateDataFile(const std::string& file) {
    if (m_nInstanceUp == 0 && !StartForRepair(db::kStageMount)) return false;
    int rc = 0;
    {
        ui::BusyScope busy(User());
        // The database name goes into the text as it stands, so only a plain word may.
        rc = db::IsPlainName(m_strDbName)
                 ? Execute(nullptr, db::kStmtCreateDataFile, {m_strDbName, db::QuoteDoubled(file)})
                 : db::kDbErrBadName;
    }
    if (rc != 0) {
        ShowDbError(rc, m_pOwner);
        return false;
    }
    return true;
}

}  // namespace recovery
