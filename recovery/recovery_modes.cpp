// The recovery modes of the START button, the automatic recovery that
// restarts the instance and repairs what its refusal names until the
// database opens, and the data-file mode.
#include <string>
#include <string_view>

#include "recovery/recovery_db.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace recovery {
namespace {

constexpr int kCrashRecoveryNeeded = 265;  // the log mode cannot change before crash recovery
// The files are newer than the control file: it is an old copy.
constexpr std::string_view kMarkerOldControlFile = "ZAN-01207";

// The repairs of the automatic recovery.
enum class Repair {
    kMediaRecovery,  // the instance crashed, or the control file is old: recover
    kControlFile,    // restore the control file named
    kFullRestore,    // a data file is lost: put the whole backup back
    kLogFile,        // repair the online log named
    kReport,         // nothing the program can do: report the error
};

// Returns the repair for start error code with text naming file, the first
// rule that applies. An old control file names a data file too: media
// recovery then takes the control file as a backup and brings back the work
// the data files hold, which a full restore would throw away.
Repair RepairFor(const CRecoveryDb& db, int code, std::string_view text, const std::string& file) {
    if (code == kCrashRecoveryNeeded) return Repair::kMediaRecovery;
    if (text.find(kMarkerOldControlFile) != std::string_view::npos) return Repair::kMediaRecovery;
    if (db.IsControlFile(file)) return Repair::kControlFile;
    if (db.IsDataFile(file)) return Repair::kFullRestore;
    if (db.IsLogFile(file)) return Repair::kLogFile;
    return Repair::kReport;
}

}  // namespace

bool CRecoveryDb::AutomaticRecovery() {
    ui::UserPort* user = ui::CurrentUser();
    if (!ShutDownForRestore()) return false;
    if (!LogOnInternal(1)) return false;
    if (user) user->BusyOn();
    // A media recovery that succeeded and is asked for again at once would
    // run again and again without end: the second time the error is reported.
    bool justRecovered = false;
    // A full restore (here, or handed over by media recovery or re-creation)
    // puts the database back as it was at the backup: the user is told that
    // what came later is not in it, not only that it opened.
    const int fullRestoresBefore = m_nFullRestoresDone;
    for (;;) {
        const int rc = StartInstance(StartupParameters(), db::kStageOpen, 0);
        if (rc == 0) {
            if (user) {
                user->BusyOff();
                user->ShowMessage(m_pOwner,
                                  m_nFullRestoresDone != fullRestoresBefore
                                      ? ids::kMsgAutomaticFromFullBackup
                                      : ids::kMsgAutomaticDone,
                                  ui::kMbIconInformation);
            }
            (void)LogOff();  // the database stays open; the session is not needed any more
            return true;
        }
        if (user) user->BusyOff();
        const std::string text(ErrorText(rc));
        const std::string file = FileNameFromError(text);
        ShutDownAtOnce();

        Repair repair = RepairFor(*this, rc, text, file);
        if (repair == Repair::kMediaRecovery && justRecovered) repair = Repair::kReport;
        justRecovered = false;
        bool repaired = false;
        switch (repair) {
            case Repair::kMediaRecovery:
                repaired = justRecovered = MediaRecovery(false);
                break;
            case Repair::kControlFile:
                repaired = RestoreControlFile(file, false);
                break;
            case Repair::kFullRestore:
                repaired = RestoreFullBackup();
                break;
            case Repair::kLogFile:
                repaired = RepairLogFile(file);
                break;
            case Repair::kReport:
                ShowDbError(rc, m_pOwner);
                return false;
        }
        if (!repaired) return false;
        if (!LogOnInternal(1)) return false;
        if (user) user->BusyOn();
    }
}

bool CRecoveryDb::RecoverDataFile(const std::string& file) {
    // The log mode is asked of the running instance through the session.
    if (m_nInstanceUp == 1 && !m_bLoggedOn && !LogOnInternal(0)) return false;
    if (!IsArchiveLogMode()) {
        if (ui::UserPort* user = ui::CurrentUser())
            user->ShowMessage(m_pOwner, ids::kMsgNoArchiveLog, ui::kMbIconExclamation);
        return false;
    }
    if (!RestoreDataFile(file, true)) return false;
    return MediaRecovery(false);
}

bool CRecoveryDb::RunMode(RecoveryMode mode, const std::string& dataFile) {
    // The instance ended under the session in an earlier run (killed, say):
    // that logon is over, and whether an instance runs is asked afresh.
    if (m_bLoggedOn && ChannelLost()) (void)LogOff();  // over the lost channel it can only fail
    bool done = false;
    switch (mode) {
        case RecoveryMode::kAutomatic:
            return AutomaticRecovery();  // shows its own message
        case RecoveryMode::kFullRestore:
            done = RestoreFullBackup();
            break;
        case RecoveryMode::kDataFile:
            done = RecoverDataFile(dataFile);
            break;
        case RecoveryMode::kControlFile: {
            if (m_arrCtlFiles.empty()) return false;
            const std::string first = m_arrCtlFiles.front();
            done = RestoreControlFile(first, true);
            break;
        }
        default:
            return false;
    }
    if (done) {
        if (ui::UserPort* user = ui::CurrentUser())
            user->ShowMessage(m_pOwner, ModeInfo(mode).successMessage, ui::kMbIconInformation);
    }
    return done;
}

}  // namespace recovery
