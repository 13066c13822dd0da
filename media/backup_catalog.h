// The catalog vsbackup.ini of a backup folder: which backups the folder
// holds, of which kind, when each was taken, and where the saved copy of
// each database file lies. Read only, through the private-profile service.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "media/backup_entry.h"
#include "platform/profile.h"

namespace media {

class CBackupCatalog {
  public:
    // Forms the catalog path: the folder text without trailing blanks, then "/vsbackup.ini".
    explicit CBackupCatalog(std::string_view folder);

    // Returns the catalog's path.
    const std::string& Path() const { return m_strPath; }
    // Returns true when the catalog passes the existence test.
    bool Exists() const;
    // Returns 0 when the catalog can be read whole (or is missing), else the
    // errno value of why not; such a catalog offers nothing.
    [[nodiscard]] int ReadError() const;

    // Returns the complete "FULL" backups for the three file lists, in catalog order.
    std::vector<CBackupEntry> SelectFullBackups(const std::vector<std::string>& dataFiles,
                                                const std::vector<std::string>& logFiles,
                                                const std::vector<std::string>& ctlFiles) const;
    // Returns the backups of every kind but "TBLS" whose section lists files,
    // each with the existing copies stored at their control file's position,
    // last catalog entry first.
    std::vector<CBackupEntry> SelectControlFileBackups(
        const std::vector<std::string>& ctlFiles) const;
    // Returns the backups of every kind but "CNTL" holding an existing copy of
    // the data file (that copy as the only saved file), in catalog order.
    std::vector<CBackupEntry> SelectDataFileBackups(std::string_view dataFile) const;
    // Returns the saved copy of the file in the entry's section (up to 510
    // characters), or empty text when there is none.
    std::string GetSavedCopy(std::string_view key, std::string_view fileName) const;
    // Returns the files the entry's section names (the database files it
    // holds copies of), in catalog order.
    std::vector<std::string> FileNames(std::string_view key) const;

  private:
    // One entry of the "BACKUP" section, as texts of the snapshot it was read from.
    struct RawEntry {
        std::string_view key;
        std::string_view kind;
        std::string_view description;
    };
    // Returns the entries of the "BACKUP" section but NEXT, in catalog order.
    static std::vector<RawEntry> ReadEntries(const platform::ProfileSnapshot& catalog);
    // Returns true when the section names a non-empty saved copy of the file
    // (read into bufferSize chars) that exists; path gets that copy.
    static bool HasExistingCopy(const platform::ProfileSnapshot& catalog, std::string_view section,
                                std::string_view fileName, size_t bufferSize, std::string& path);

    std::string m_strPath;
};

// Backup kinds of the catalog.
inline constexpr std::string_view kCatalogKindFull = "FULL";
inline constexpr std::string_view kCatalogKindDataFiles = "TBLS";
inline constexpr std::string_view kCatalogKindControlFiles = "CNTL";

}  // namespace media
