// The data file backup dialog (template 109): a backup holding a saved copy
// of one data file, from a backup folder's catalog or from tape, or creating
// the data file anew without a backup.
#pragma once

#include <string>
#include <vector>

#include "dialogs/backup_selection_dlg.h"

namespace dialogs {

class CTblsBackupDlg : public CBackupSelectionDlg {
    Q_OBJECT
  public:
    // Builds on template 109 over parent; opener opens the tape drives.
    explicit CTblsBackupDlg(QWidget* parent = nullptr,
                            media::TapeOpener opener = platform::OpenTapeDevice);
    ~CTblsBackupDlg() override;

    // In: the data file to restore, as written in the data-file list.
    std::string m_strFileName;
    // In: the data file is missing, so the choice to create it anew is offered.
    bool m_bMayRecreate = true;
    // Out (folder): the saved copy of the data file in the chosen backup.
    std::string m_strSavedCopy;
    // The saved copy of each line of the list; element 0 is empty text.
    std::vector<std::string> m_arrSavedCopies;

  protected:
    bool OnInitDialog() override;
    bool HasRecreateChoice() const override { return true; }
    void ClearLines() override;
    std::vector<media::CBackupEntry> SelectBackups(
        const media::CBackupCatalog& catalog) const override;
    void InsertLine(int index, media::CBackupEntry entry) override;
    uint32_t ReadTapeCatalog(media::CTapeDrive& tape) const override;
    void TakeFolderResult(int line) override;
    unsigned NoBackupNote(bool onTape) const override;
};

}  // namespace dialogs
