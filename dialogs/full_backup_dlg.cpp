/*
 * Fits the shared selection dialog to full backups; the base class calls these overrides while
 * scanning and on OK.
 */
#include "dialogs/full_backup_dlg.h"

#include <utility>

#include "ui/resource_ids.h"

namespace dialogs {

// The base and this class hold references to the same choice, so what either writes reaches the
// caller's object, which must outlive the dialog.
CFullBackupDlg::CFullBackupDlg(recovery::FullBackupChoice& choice, QWidget* parent,
                               media::TapeOpener opener)
    : CBackupSelectionDlg(ids::kDlgFullBackup, ids::kHelpFullBackup, parent, std::move(opener),
                          choice),
      m_choice(choice) {}

CFullBackupDlg::~CFullBackupDlg() = default;

recovery::BackupRequest CFullBackupDlg::Request() const { return recovery::RequestFor(m_choice); }

void CFullBackupDlg::TakeFolderBackup(const std::string& folder,
                                      const recovery::FolderBackup& backup) {
    recovery::TakeFolderBackup(folder, backup, m_choice);
}

unsigned CFullBackupDlg::NoBackupNote(bool onTape) const {
    return onTape ? ids::kStrNoFullBackupOnTape : ids::kStrNoFullBackupInFolder;
}

}  // namespace dialogs
