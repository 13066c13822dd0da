// The full backup dialog (template 110): a complete full backup from a
// backup folder's catalog, or a full backup on tape.
#pragma once

#include <string>

#include "dialogs/backup_selection_dlg.h"

namespace dialogs {

class CFullBackupDlg : public CBackupSelectionDlg {
    Q_OBJECT
  public:
    // Builds on template 110 over parent, to fill choice (which outlives the dialog);
    // opener opens the tape drives.
    explicit CFullBackupDlg(recovery::FullBackupChoice& choice, QWidget* parent = nullptr,
                            media::TapeOpener opener = platform::OpenTapeDevice);
    ~CFullBackupDlg() override;

  protected:
    recovery::BackupRequest Request() const override;
    void TakeFolderBackup(const std::string& folder, const recovery::FolderBackup& backup) override;
    unsigned NoBackupNote(bool onTape) const override;

  private:
    recovery::FullBackupChoice& m_choice;
};

}  // namespace dialogs
