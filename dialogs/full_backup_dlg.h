// The full backup dialog (template 110): a complete full backup from a
// backup folder's catalog, or a full backup on tape.
#pragma once

#include <string>
#include <vector>

#include "dialogs/backup_selection_dlg.h"

namespace dialogs {

class CFullBackupDlg : public CBackupSelectionDlg {
    Q_OBJECT
  public:
    // Builds on template 110 over parent; opener opens the tape drives.
    explicit CFullBackupDlg(QWidget* parent = nullptr,
                            media::TapeOpener opener = platform::OpenTapeDevice);
    ~CFullBackupDlg() override;

    // The catalog key of each line of the list; element 0 is empty text.
    std::vector<std::string> m_arrBackupKeys;
    // In: the database's lists; they outlive the dialog.
    const std::vector<std::string>* m_pDataFiles = nullptr;
    const std::vector<std::string>* m_pLogFiles = nullptr;
    const std::vector<std::string>* m_pCtlFiles = nullptr;
    // Out (folder): the saved copy of each file, index for index with the lists.
    std::vector<std::string> m_arrDataSrc;
    std::vector<std::string> m_arrLogSrc;
    std::vector<std::string> m_arrCtlSrc;
    std::vector<std::string> m_arrNotListed;  // out (folder): backup files no list names

  protected:
    void ClearLines() override;
    std::vector<media::CBackupEntry> SelectBackups(
        const media::CBackupCatalog& catalog) const override;
    void InsertLine(int index, media::CBackupEntry entry) override;
    uint32_t ReadTapeCatalog(media::CTapeDrive& tape) const override;
    void TakeFolderResult(int line) override;
    unsigned NoBackupNote(bool onTape) const override;
};

}  // namespace dialogs
