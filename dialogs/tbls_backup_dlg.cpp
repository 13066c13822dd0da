#include "dialogs/tbls_backup_dlg.h"

#include <utility>

#include "ui/resource_ids.h"

namespace dialogs {

CTblsBackupDlg::CTblsBackupDlg(QWidget* parent, media::TapeOpener opener)
    : CBackupSelectionDlg(ids::kDlgTblsBackup, ids::kHelpTblsBackup, parent, std::move(opener)) {}

CTblsBackupDlg::~CTblsBackupDlg() = default;

bool CTblsBackupDlg::OnInitDialog() {
    SetDlgItemText(ids::kIdDataFileName, QString::fromStdString(m_strFileName));
    // A data file in place is restored; only a missing one can be created anew.
    EnableDlgItem(ids::kIdSourceRecreate, m_bMayRecreate);
    return CBackupSelectionDlg::OnInitDialog();
}

void CTblsBackupDlg::ClearLines() { m_arrSavedCopies.clear(); }

std::vector<media::CBackupEntry> CTblsBackupDlg::SelectBackups(
    const media::CBackupCatalog& catalog) const {
    return catalog.SelectDataFileBackups(m_strFileName);
}

void CTblsBackupDlg::InsertLine(int index, media::CBackupEntry entry) {
    std::string copy =
        entry.m_arrSavedFiles.empty() ? std::string() : entry.m_arrSavedFiles.front();
    InsertAt(m_arrSavedCopies, index, std::move(copy));
}

uint32_t CTblsBackupDlg::ReadTapeCatalog(media::CTapeDrive& tape) const {
    return tape.ReadCatalog(media::KindDataFile, m_strFileName, nullptr);
}

void CTblsBackupDlg::TakeFolderResult(int line) {
    const auto at = static_cast<size_t>(line);
    m_strSavedCopy = at < m_arrSavedCopies.size() ? m_arrSavedCopies[at] : std::string();
}

unsigned CTblsBackupDlg::NoBackupNote(bool onTape) const {
    return onTape ? ids::kStrNoDataFileBackupOnTape : ids::kStrNoDataFileBackupInFolder;
}

}  // namespace dialogs
