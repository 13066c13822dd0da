// Every data file put back from backups and brought to one point through the
// archived logs, then opened with a reset of the logs: the way back when an
// online log that is gone holds work the other data files already have, so
// that a single restored file can never catch up with them. What the lost
// log held is lost; everything the archived logs hold comes back.
#include <string>

#include "db/db_error_codes.h"
#include "recovery/recovery_db.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace recovery {

bool CRecoveryDb::RestoreEveryDataFile(const std::string& reached) {
    ui::UserPort& user = User();
    if (user.ShowMessage(m_pOwner, ids::kMsgRestoreEveryDataFile, ui::kMbYesNoQuestionDefaultNo,
                         {reached}) != ui::kIdYes)
        return false;
    m_bRestoringEveryDataFile = true;
    bool recovered = true;
    // One file after another, each from the newest backup that holds it (the
    // user may choose another): the recovery starts from the oldest of them.
    for (const std::string& file : std::vector<std::string>(m_arrDataFiles)) {
        if (!RestoreDataFile(file, false)) {
            recovered = false;
            break;
        }
    }
    if (recovered) recovered = MediaRecovery(true);
    m_bRestoringEveryDataFile = false;
    if (recovered)
        user.ShowMessage(m_pOwner, ids::kMsgEveryDataFileRecovered, ui::kMbIconInformation,
                         {reached});
    return recovered;
}

}  // namespace recovery
