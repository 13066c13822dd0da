/*
 * Finds where a selection starts from the settings file, dropping a recorded folder whose catalog
 * is gone.
 */
#include "recovery/backup_preset.h"

#include <array>

#include "db/db_instance.h"
#include "platform/profile.h"
#include "ui/user_port.h"

namespace recovery {

std::string ReadBackupPreset(std::string_view key) {
    const ui::AppContext* app = ui::CurrentApp();
    if (app == nullptr) return {};
    std::array<char, 511> buffer{};
    const size_t n = platform::GetProfileString("BACKUP", key, "", buffer, app->SettingsFile());
    std::string location(buffer.data(), n);
    // A tape name is accepted without opening the drive; just folders are looked into.
    if (!location.empty() && !db::CDbInstance::IsTapeName(location) &&
        !db::CDbInstance::FileExists(location + "/vsbackup.ini"))
        location.clear();
    return location;
}

std::string PresetLocation(media::TapeBackupKind kind) {
    if (kind == media::kFullBackup) return ReadBackupPreset(kKeyFullBackup);
    // A folder dropped for its lost catalog also comes back empty, so it leads to the full
    // backup's place just like a key that was never written.
    std::string location = ReadBackupPreset(kind == media::kDataFileBackup ? kKeyDataFileBackup
                                                                           : kKeyControlFileBackup);
    return location.empty() ? ReadBackupPreset(kKeyFullBackup) : location;
}

}  // namespace recovery
