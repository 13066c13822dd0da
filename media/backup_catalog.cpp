/*
 * Reads the backup list kept in a folder's vsbackup.ini and picks the backups that suit a full, a
 * control-file or a data-file selection. The BACKUP section maps each backup's key to a value
 * holding kind and description; that key is also the name of a section mapping original file names
 * to the paths of their copies. A selection takes one snapshot, walks the raw entries, filters
 * them by kind, then consults each backup's own section and the disk. Nothing is cached between
 * calls, so each one sees the file as it stands then.
 */
#include "media/backup_catalog.h"

#include <algorithm>
#include <limits>

#include "platform/case_fold.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace media {
namespace {

constexpr std::string_view kSectionBackup = "BACKUP";
constexpr std::string_view kKeyNext = "NEXT";
// Key lists are read whole: a folder of many backups lists its newest last.
constexpr size_t kKeyListSize = std::numeric_limits<size_t>::max();
// Sizes count as a buffer's would, so 255 yields at most 254 characters; less the five before the
// description, 249 remain for it.
constexpr size_t kEntryValueSize = 255;
constexpr size_t kShortPathSize = 255;
constexpr size_t kLongPathSize = 511;

}  // namespace

// Only trailing blanks are dropped: "/db/bk  " gives "/db/bk/vsbackup.ini".
CBackupCatalog::CBackupCatalog(std::string_view folder) {
    while (!folder.empty() && folder.back() == ' ') folder.remove_suffix(1);
    m_strPath = std::string(folder) + "/vsbackup.ini";
}

bool CBackupCatalog::Exists() const { return platform::FileExists(m_strPath); }

int CBackupCatalog::ReadError() const { return platform::ProfileSnapshot(m_strPath).ReadError(); }

// Splits each value by position: "abcd xyz" gives kind "abcd" and description "xyz", the fifth
// character being skipped unread. NEXT shares the section but is no backup, so it is passed over.
std::vector<CBackupCatalog::RawEntry> CBackupCatalog::ReadEntries(
    const platform::ProfileSnapshot& catalog) {
    std::vector<RawEntry> entries;
    for (std::string_view key : catalog.KeyNames(kSectionBackup, kKeyListSize)) {
        if (platform::EqualsNoCase(key, kKeyNext)) continue;
        const std::string_view value = catalog.String(kSectionBackup, key, "", kEntryValueSize);
        RawEntry entry;
        entry.key = key;
        entry.kind = value.substr(0, 4);
        // The length test keeps substr from throwing on a value shorter than five characters.
        entry.description = value.size() >= 6 ? value.substr(5) : std::string_view();
        entries.push_back(entry);
    }
    return entries;
}

// On false, path may hold the previous path or one that does not exist, so callers use it only
// after true.
bool CBackupCatalog::HasExistingCopy(const platform::ProfileSnapshot& catalog,
                                     std::string_view section, std::string_view fileName,
                                     size_t bufferSize, std::string& path) {
    const std::string_view copy = catalog.String(section, fileName, "", bufferSize);
    if (copy.empty()) return false;
    path.assign(copy);
    return platform::FileExists(path);
}

// Demands a copy of every data and log file but of just one control file. An empty ctlFiles
// therefore selects nothing, while empty data or log lists pass. Catalog order is kept.
std::vector<CBackupEntry> CBackupCatalog::SelectFullBackups(
    const std::vector<std::string>& dataFiles, const std::vector<std::string>& logFiles,
    const std::vector<std::string>& ctlFiles) const {
    std::vector<CBackupEntry> offered;
    if (!Exists()) return offered;
    // One reading of the catalog serves the whole selection.
    const platform::ProfileSnapshot catalog(m_strPath);
    std::string path;
    for (const RawEntry& raw : ReadEntries(catalog)) {
        if (!platform::EqualsNoCase(raw.kind, kCatalogKindFull)) continue;
        const auto has = [&](const std::string& name) {
            return HasExistingCopy(catalog, raw.key, name, kLongPathSize, path);
        };
        if (!std::all_of(dataFiles.begin(), dataFiles.end(), has)) continue;
        if (!std::all_of(logFiles.begin(), logFiles.end(), has)) continue;
        if (!std::any_of(ctlFiles.begin(), ctlFiles.end(), has)) continue;
        CBackupEntry entry;
        entry.m_strKey = raw.key;
        entry.m_strDescription = raw.description;
        offered.push_back(std::move(entry));
    }
    return offered;
}

std::vector<CBackupEntry> CBackupCatalog::SelectControlFileBackups(
    const std::vector<std::string>& ctlFiles) const {
    std::vector<CBackupEntry> offered;
    if (!Exists()) return offered;
    const platform::ProfileSnapshot catalog(m_strPath);
    std::string path;
    for (const RawEntry& raw : ReadEntries(catalog)) {
        if (platform::EqualsNoCase(raw.kind, kCatalogKindDataFiles)) continue;
        const std::vector<std::string_view> names = catalog.KeyNames(raw.key, kKeyListSize);
        if (names.empty()) continue;
        CBackupEntry entry;
        for (std::string_view name : names) {
            // The position in ctlFiles decides the slot, not the order of names in the section.
            const auto match = std::find_if(
                ctlFiles.begin(), ctlFiles.end(),
                [&](const std::string& ctl) { return platform::EqualsNoCase(ctl, name); });
            if (match == ctlFiles.end()) continue;
            if (!HasExistingCopy(catalog, raw.key, name, kShortPathSize, path)) continue;
            const size_t position = static_cast<size_t>(match - ctlFiles.begin());
            // Grows only as far as needed: if just the third of three control files has a copy,
            // the size becomes 3 with slots 0 and 1 empty; if just the first has, it stays 1.
            // Callers must check the size before indexing.
            if (entry.m_arrSavedFiles.size() <= position)
                entry.m_arrSavedFiles.resize(position + 1);
            entry.m_arrSavedFiles[position] = path;
        }
        entry.m_strKey = raw.key;
        entry.m_strDescription = raw.description;
        offered.push_back(std::move(entry));
    }
    // Puts the backup listed last in the catalog first.
    std::reverse(offered.begin(), offered.end());
    return offered;
}

std::vector<CBackupEntry> CBackupCatalog::SelectDataFileBackups(std::string_view dataFile) const {
    std::vector<CBackupEntry> offered;
    if (!Exists()) return offered;
    const platform::ProfileSnapshot catalog(m_strPath);
    std::string path;
    for (const RawEntry& raw : ReadEntries(catalog)) {
        if (platform::EqualsNoCase(raw.kind, kCatalogKindControlFiles)) continue;
        for (std::string_view name : catalog.KeyNames(raw.key, kKeyListSize)) {
            if (!platform::EqualsNoCase(name, dataFile)) continue;
            if (!HasExistingCopy(catalog, raw.key, name, kShortPathSize, path)) continue;
            CBackupEntry entry;
            entry.m_strKey = raw.key;
            entry.m_strDescription = raw.description;
            entry.m_arrSavedFiles.push_back(path);
            offered.push_back(std::move(entry));
            break;  // a backup is offered once, even when its section names the file twice
        }
    }
    return offered;
}

// Gives the recorded path without looking for the file, or an empty string when none is recorded.
std::string CBackupCatalog::GetSavedCopy(std::string_view key, std::string_view fileName) const {
    return std::string(
        platform::ProfileSnapshot(m_strPath).String(key, fileName, "", kLongPathSize));
}

std::vector<std::string> CBackupCatalog::FileNames(std::string_view key) const {
    const platform::ProfileSnapshot catalog(m_strPath);
    std::vector<std::string> names;
    for (std::string_view name : catalog.KeyNames(key, kKeyListSize)) names.emplace_back(name);
    return names;
}

}  // namespace media
