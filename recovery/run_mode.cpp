// A recovery mode of the START button run once, with the journal's lines
// around it and the mode's message when it succeeds.
#include <string>

#include "recovery/journal.h"
#include "recovery/recovery_db.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace recovery {

namespace {
const char* ModeName(RecoveryMode mode) {
    switch (mode) {
        case RecoveryMode::kAutomatic:
            return "automatic recovery";
        case RecoveryMode::kFullRestore:
            return "full restore";
        case RecoveryMode::kDataFile:
            return "data file restore";
        case RecoveryMode::kControlFile:
            return "control file restore";
    }
    return "?";
}
}  // namespace

bool CRecoveryDb::RunMode(RecoveryMode mode, const std::string& dataFile) {
    Journal("mode", std::string(ModeName(mode)) +
                        (mode == RecoveryMode::kDataFile ? " " + dataFile : std::string()));
    const bool done = RunModeOnce(mode, dataFile);
    Journal("result", done ? "repaired" : "not repaired");
    return done;
}

bool CRecoveryDb::RunModeOnce(RecoveryMode mode, const std::string& dataFile) {
    // The instance ended under the session in an earlier run (killed, say):
    // that logon is over, and whether an instance runs is asked afresh.
    if (m_bLoggedOn && ChannelLost()) (void)LogOff();  // over the lost channel it can only fail
    if (!ProbeInstanceIfUnknown()) return false;
    bool done = false;
    switch (mode) {
        case RecoveryMode::kAutomatic:
            return AutomaticRecovery();  // shows its own message
        case RecoveryMode::kFullRestore:
            // Chosen by hand, perhaps for a damage that needs far less: a
            // database newer than the backup is not thrown back unasked.
            done = RestoreFullBackup(LossQuestion::kWhenFilesNewer);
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
    if (done) User().ShowMessage(m_pOwner, ModeInfo(mode).successMessage, ui::kMbIconInformation);
    return done;
}

}  // namespace recovery
