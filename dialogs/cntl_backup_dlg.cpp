/*
 * Fits the shared selection dialog to control files by supplying the request, the empty-list notes
 * and the transfer of a folder's backup that the base class asks for.
 */
#include "dialogs/cntl_backup_dlg.h"

#include <utility>

#include "ui/resource_ids.h"

namespace dialogs {

CCntlBackupDlg::CCntlBackupDlg(recovery::CntlBackupChoice& choice, QWidget* parent,
                               media::TapeOpener opener)
    : CBackupSelectionDlg(ids::kDlgCntlBackup, ids::kHelpCntlBackup, parent, std::move(opener),
                          choice),
      m_choice(choice) {}

CCntlBackupDlg::~CCntlBackupDlg() = default;

recovery::BackupRequest CCntlBackupDlg::Request() const { return recovery::RequestFor(m_choice); }

void CCntlBackupDlg::TakeFolderBackup(const std::string& /*folder*/,
                                      const recovery::FolderBackup& backup) {
    // The folder is not needed here: the backup's own entry is all that goes into the choice.
    recovery::TakeFolderBackup(backup, m_choice);
}

unsigned CCntlBackupDlg::NoBackupNote(bool onTape) const {
    return onTape ? ids::kStrNoCtlBackupOnTape : ids::kStrNoCtlBackupInFolder;
}

}  // namespace dialogs
