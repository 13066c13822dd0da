// Where a restore's selection dialog starts: the latest backup of a kind as
// the settings file records it, a folder only while it still holds a catalog.
#pragma once

#include <string>
#include <string_view>

#include "media/tape_backup_kind.h"

namespace recovery {

// Keys of the settings file's section BACKUP.
inline constexpr std::string_view kKeyFullBackup = "FULLBACK";
inline constexpr std::string_view kKeyControlFileBackup = "CNTLBACK";
inline constexpr std::string_view kKeyDataFileBackup = "TBLSBACK";

// Returns the value of key in section BACKUP of the settings file (read into
// 511 characters): a tape drive name as it stands, a folder only when it holds
// vsbackup.ini, otherwise empty text.
std::string ReadBackupPreset(std::string_view key);

// Returns where the selection of a restore of kind starts: its own key (the
// data-file and control-file restores fall back to the full backup's).
std::string PresetLocation(media::TapeBackupKind kind);

}  // namespace recovery
