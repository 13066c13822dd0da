#include "dialogs/cntl_backup_dlg.h"

#include <utility>

#include "ui/resource_ids.h"

namespace dialogs {

namespace {
const std::vector<std::string> kNoFiles;
}

CCntlBackupDlg::CCntlBackupDlg(QWidget* parent, media::TapeOpener opener)
    : CBackupSelectionDlg(ids::kDlgCntlBackup, ids::kHelpCntlBackup, parent, std::move(opener)) {}

CCntlBackupDlg::~CCntlBackupDlg() = default;

void CCntlBackupDlg::ClearLines() { m_arrEntries.clear(); }

std::vector<media::CBackupEntry> CCntlBackupDlg::SelectBackups(
    const media::CBackupCatalog& catalog) const {
    // Last catalog entry first, so that of two backups of the same date the
    // later one stands above.
    return catalog.SelectControlFileBackups(m_pCtlFiles ? *m_pCtlFiles : kNoFiles);
}

void CCntlBackupDlg::InsertLine(int index, media::CBackupEntry entry) {
    InsertAt(m_arrEntries, index, std::move(entry));
}

uint32_t CCntlBackupDlg::ReadTapeCatalog(media::CTapeDrive& tape) const {
    return tape.ReadCatalog(media::KindControlFile, {}, m_pCtlFiles ? m_pCtlFiles : &kNoFiles);
}

void CCntlBackupDlg::TakeFolderResult(int line) {
    const auto at = static_cast<size_t>(line);
    m_arrCtlSrc.clear();
    if (at < m_arrEntries.size()) m_arrCtlSrc = m_arrEntries[at].m_arrSavedFiles;
}

unsigned CCntlBackupDlg::NoBackupNote(bool onTape) const {
    return onTape ? ids::kStrNoCtlBackupOnTape : ids::kStrNoCtlBackupInFolder;
}

}  // namespace dialogs
