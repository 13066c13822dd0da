// The data file backup dialog (template 109): a backup holding a saved copy
// of one data file, from a backup folder's catalog or from tape, or creating
// the data file anew without a backup.
#pragma once

#include <string>

#include "dialogs/backup_selection_dlg.h"

namespace dialogs {

class CTblsBackupDlg : public CBackupSelectionDlg {
    Q_OBJECT
  public:
    // Builds on template 109 over parent, to fill choice (which outlives the dialog);
    // opener opens the tape drives.
    explicit CTblsBackupDlg(recovery::TblsBackupChoice& choice, QWidget* parent = nullptr,
                            media::TapeOpener opener = platform::OpenTapeDevice);
    ~CTblsBackupDlg() override;

  protected:
    bool OnInitDialog() override;
    bool HasRecreateChoice() const override { return true; }
    recovery::BackupRequest Request() const override;
    void TakeFolderBackup(const std::string& folder, const recovery::FolderBackup& backup) override;
    unsigned NoBackupNote(bool onTape) const override;

  private:
    recovery::TblsBackupChoice& m_choice;
};

}  // namespace dialogs
