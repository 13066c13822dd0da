/*
 * Gives the common backup selection dialog its data file part: the request to search with, what to
 * take from a chosen folder backup, and the note for an empty result. All of it works on the
 * caller's choice object, held by reference, so no copying back is needed after the dialog closes.
 */
#include "dialogs/tbls_backup_dlg.h"

#include <utility>

#include "ui/resource_ids.h"

namespace dialogs {

CTblsBackupDlg::CTblsBackupDlg(recovery::TblsBackupChoice& choice, QWidget* parent,
                               media::TapeOpener opener)
    : CBackupSelectionDlg(ids::kDlgTblsBackup, ids::kHelpTblsBackup, parent, std::move(opener),
                          choice),
      m_choice(choice) {}

CTblsBackupDlg::~CTblsBackupDlg() = default;

bool CTblsBackupDlg::OnInitDialog() {
    SetDlgItemText(ids::kIdDataFileName, QString::fromStdString(m_choice.m_strFileName));
    // A data file in place is restored; only a missing one can be created anew.
    EnableDlgItem(ids::kIdSourceRecreate, m_choice.m_bMayRecreate);
    return CBackupSelectionDlg::OnInitDialog();
}

recovery::BackupRequest CTblsBackupDlg::Request() const { return recovery::RequestFor(m_choice); }

// The folder goes unused here: only the backup entry itself is passed on with the choice.
void CTblsBackupDlg::TakeFolderBackup(const std::string& /*folder*/,
                                      const recovery::FolderBackup& backup) {
    recovery::TakeFolderBackup(backup, m_choice);
}

unsigned CTblsBackupDlg::NoBackupNote(bool onTape) const {
    return onTape ? ids::kStrNoDataFileBackupOnTape : ids::kStrNoDataFileBackupInFolder;
}

}  // namespace dialogs
