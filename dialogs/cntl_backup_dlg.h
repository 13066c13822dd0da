// The control file backup dialog (template 108): a backup holding control
// files from a backup folder's catalog or from tape, or re-creating the
// control files without a backup.
#pragma once

#include <string>
#include <vector>

#include "dialogs/backup_selection_dlg.h"

namespace dialogs {

class CCntlBackupDlg : public CBackupSelectionDlg {
    Q_OBJECT
  public:
    // Builds on template 108 over parent; opener opens the tape drives.
    explicit CCntlBackupDlg(QWidget* parent = nullptr,
                            media::TapeOpener opener = platform::OpenTapeDevice);
    ~CCntlBackupDlg() override;

    // Out (folder): the saved copy of each control file at its position; empty
    // text where the backup has none; may be shorter than the list, or empty.
    std::vector<std::string> m_arrCtlSrc;
    // One entry per line of the list; entry 0 (line 0) holds no files.
    std::vector<media::CBackupEntry> m_arrEntries;
    // In: the database's control-file list; it outlives the dialog.
    const std::vector<std::string>* m_pCtlFiles = nullptr;

  protected:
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
