// The control file backup dialog (template 108): a backup holding control
// files from a backup folder's catalog or from tape, or re-creating the
// control files without a backup.
#pragma once

#include <string>

#include "dialogs/backup_selection_dlg.h"

namespace dialogs {

class CCntlBackupDlg : public CBackupSelectionDlg {
    Q_OBJECT
  public:
    // Builds on template 108 over parent, to fill choice (which outlives the dialog);
    // opener opens the tape drives.
    explicit CCntlBackupDlg(recovery::CntlBackupChoice& choice, QWidget* parent = nullptr,
                            media::TapeOpener opener = platform::OpenTapeDevice);
    ~CCntlBackupDlg() override;

  protected:
    bool HasRecreateChoice() const override { return true; }
    recovery::BackupRequest Request() const override;
    void TakeFolderBackup(const std::string& folder, const recovery::FolderBackup& backup) override;
    unsigned NoBackupNote(bool onTape) const override;

  private:
    recovery::CntlBackupChoice& m_choice;
};

}  // namespace dialogs
