#include "media/backup_catalog.h"

#include <algorithm>

#include "platform/case_fold.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace media {
namespace {

constexpr std::string_view kSectionBackup = "BACKUP";
constexpr std::string_view kKeyNext = "NEXT";
constexpr size_t kKeyListSize = 5120;
constexpr size_t kEntryValueSize = 255;
constexpr size_t kShortPathSize = 255;
constexpr size_t kLongPathSize = 511;

}  // namespace

CBackupCatalog::CBackupCatalog(std::string_view folder) {
    while (!folder.empty() && folder.back() == ' ') folder.remove_suffix(1);
    m_strPath = std::string(folder) + "/vsbackup.ini";
}

bool CBackupCatalog::Exists() const { return platform::FileExists(m_strPath); }

std::vector<std::string> CBackupCatalog::SectionKeys(std::string_view section) const {
    std::vector<char> buffer(kKeyListSize);
    const size_t length = platform::GetProfileKeyNames(section, buffer, m_strPath);
    return platform::SplitKeyNames(buffer, length);
}

std::string CBackupCatalog::ReadValue(std::string_view section, std::string_view key,
                                      size_t bufferSize) const {
    std::vector<char> buffer(bufferSize);
    const size_t length = platform::GetProfileString(section, key, "", buffer, m_strPath);
    return std::string(buffer.data(), length);
}

bool CBackupCatalog::HasExistingCopy(std::string_view section, std::string_view fileName,
                                     size_t bufferSize) const {
    const std::string copy = ReadValue(section, fileName, bufferSize);
    return !copy.empty() && platform::FileExists(copy);
}

std::vector<CBackupCatalog::RawEntry> CBackupCatalog::ReadEntries() const {
    std::vector<RawEntry> entries;
    if (!Exists()) return entries;
    for (std::string& key : SectionKeys(kSectionBackup)) {
        if (platform::EqualsNoCase(key, kKeyNext)) continue;
        const std::string value = ReadValue(kSectionBackup, key, kEntryValueSize);
        RawEntry entry;
        entry.kind = value.substr(0, 4);
        entry.description = value.size() >= 6 ? value.substr(5) : std::string();
        entry.key = std::move(key);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<CBackupEntry> CBackupCatalog::SelectFullBackups(
    const std::vector<std::string>& dataFiles, const std::vector<std::string>& logFiles,
    const std::vector<std::string>& ctlFiles) const {
    std::vector<CBackupEntry> offered;
    for (RawEntry& raw : ReadEntries()) {
        if (!platform::EqualsNoCase(raw.kind, kCatalogKindFull)) continue;
        const auto has = [&](const std::string& name) {
            return HasExistingCopy(raw.key, name, kLongPathSize);
        };
        if (!std::all_of(dataFiles.begin(), dataFiles.end(), has)) continue;
        if (!std::all_of(logFiles.begin(), logFiles.end(), has)) continue;
        if (!std::any_of(ctlFiles.begin(), ctlFiles.end(), has)) continue;
        CBackupEntry entry;
        entry.m_strKey = std::move(raw.key);
        entry.m_strDescription = std::move(raw.description);
        offered.push_back(std::move(entry));
    }
    return offered;
}

std::vector<CBackupEntry> CBackupCatalog::SelectControlFileBackups(
    const std::vector<std::string>& ctlFiles) const {
    std::vector<CBackupEntry> offered;
    for (RawEntry& raw : ReadEntries()) {
        if (platform::EqualsNoCase(raw.kind, kCatalogKindDataFiles)) continue;
        const std::vector<std::string> names = SectionKeys(raw.key);
        if (names.empty()) continue;
        CBackupEntry entry;
        for (const std::string& name : names) {
            const auto match = std::find_if(
                ctlFiles.begin(), ctlFiles.end(),
                [&](const std::string& ctl) { return platform::EqualsNoCase(ctl, name); });
            if (match == ctlFiles.end()) continue;
            const std::string copy = ReadValue(raw.key, name, kShortPathSize);
            if (copy.empty() || !platform::FileExists(copy)) continue;
            const size_t position = static_cast<size_t>(match - ctlFiles.begin());
            if (entry.m_arrSavedFiles.size() <= position)
                entry.m_arrSavedFiles.resize(position + 1);
            entry.m_arrSavedFiles[position] = copy;
        }
        entry.m_strKey = std::move(raw.key);
        entry.m_strDescription = std::move(raw.description);
        offered.push_back(std::move(entry));
    }
    std::reverse(offered.begin(), offered.end());
    return offered;
}

std::vector<CBackupEntry> CBackupCatalog::SelectDataFileBackups(std::string_view dataFile) const {
    std::vector<CBackupEntry> offered;
    for (RawEntry& raw : ReadEntries()) {
        if (platform::EqualsNoCase(raw.kind, kCatalogKindControlFiles)) continue;
        for (const std::string& name : SectionKeys(raw.key)) {
            if (!platform::EqualsNoCase(name, dataFile)) continue;
            const std::string copy = ReadValue(raw.key, name, kShortPathSize);
            if (copy.empty() || !platform::FileExists(copy)) continue;
            CBackupEntry entry;
            entry.m_strKey = raw.key;
            entry.m_strDescription = raw.description;
            entry.m_arrSavedFiles.push_back(copy);
            offered.push_back(std::move(entry));
            break;  // a backup is offered once, even when its section names the file twice
        }
    }
    return offered;
}

std::string CBackupCatalog::GetSavedCopy(std::string_view key, std::string_view fileName) const {
    return ReadValue(key, fileName, kLongPathSize);
}

}  // namespace media
