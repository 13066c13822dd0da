#include "dialogs/full_backup_dlg.h"

#include <utility>

#include "recovery/backup_choices.h"
#include "ui/resource_ids.h"

namespace dialogs {

namespace {

const std::vector<std::string> kNoFiles;

const std::vector<std::string>& ListOrNone(const std::vector<std::string>* list) {
    return list ? *list : kNoFiles;
}

// Returns the saved copy of every file of files in the backup of key.
std::vector<std::string> SavedCopies(const media::CBackupCatalog& catalog, const std::string& key,
                                     const std::vector<std::string>& files) {
    std::vector<std::string> copies;
    copies.reserve(files.size());
    for (const std::string& file : files) copies.push_back(catalog.GetSavedCopy(key, file));
    return copies;
}

}  // namespace

CFullBackupDlg::CFullBackupDlg(QWidget* parent, media::TapeOpener opener)
    : CBackupSelectionDlg(ids::kDlgFullBackup, ids::kHelpFullBackup, parent, std::move(opener)) {}

CFullBackupDlg::~CFullBackupDlg() = default;

void CFullBackupDlg::ClearLines() { m_arrBackupKeys.clear(); }

std::vector<media::CBackupEntry> CFullBackupDlg::SelectBackups(
    const media::CBackupCatalog& catalog) const {
    return catalog.SelectFullBackups(ListOrNone(m_pDataFiles), ListOrNone(m_pLogFiles),
                                     ListOrNone(m_pCtlFiles));
}

void CFullBackupDlg::InsertLine(int index, media::CBackupEntry entry) {
    InsertAt(m_arrBackupKeys, index, std::move(entry.m_strKey));
}

uint32_t CFullBackupDlg::ReadTapeCatalog(media::CTapeDrive& tape) const {
    return tape.ReadCatalog(media::KindFull, {}, nullptr);
}

void CFullBackupDlg::TakeFolderResult(int line) {
    const auto at = static_cast<size_t>(line);
    const std::string key = at < m_arrBackupKeys.size() ? m_arrBackupKeys[at] : std::string();
    m_strFolder = WithoutTrailingSpaces(GetDlgItemText(ids::kIdBackupFolder)).toStdString();
    const media::CBackupCatalog catalog(m_strFolder);
    m_arrDataSrc = SavedCopies(catalog, key, ListOrNone(m_pDataFiles));
    m_arrLogSrc = SavedCopies(catalog, key, ListOrNone(m_pLogFiles));
    m_arrCtlSrc = SavedCopies(catalog, key, ListOrNone(m_pCtlFiles));
    recovery::FullBackupChoice lists;
    lists.m_pDataFiles = m_pDataFiles;
    lists.m_pLogFiles = m_pLogFiles;
    lists.m_pCtlFiles = m_pCtlFiles;
    m_arrNotListed = recovery::FilesNotListed(catalog, key, lists);
}

unsigned CFullBackupDlg::NoBackupNote(bool onTape) const {
    return onTape ? ids::kStrNoFullBackupOnTape : ids::kStrNoFullBackupInFolder;
}

}  // namespace dialogs
