// Writing one backup into a backup folder: a saved copy of each file and the
// backup's entry in the folder's catalog vsbackup.ini (section "BACKUP" with
// its NEXT key and one line per backup; one section per backup mapping each
// database file to its saved copy).
#pragma once

#include <string>

#include "zanbackup/backup_error.h"
#include "zanbackup/backup_set.h"

namespace zantir::backup {

// Saves the files into folder (created when missing) and adds the backup to
// its catalog; stores the backup's key in key. On failure the folder and the
// catalog are left as they were. Returns success or why not.
ErrorStack WriteFolderBackup(const std::string& folder, const BackupSet& set, std::string& key);

// Sets the settings key of kind in section "BACKUP" of the settings file to
// value, changing no other line; returns success or why not.
ErrorStack RecordLatestBackup(const std::string& settingsFile, BackupKind kind,
                              const std::string& value);

}  // namespace zantir::backup
