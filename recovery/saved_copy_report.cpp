/*
 * Completes the reference to the backup a restore works from and tells the user what the checks of
 * its copies found. Both reporting functions name the backup through BackupDateOf and write to the
 * caller's RunState before they show their message.
 */
#include "recovery/saved_copy_report.h"

#include "media/backup_date.h"
#include "recovery/damaged_backups.h"
#include "ui/resource_ids.h"

namespace recovery {

BackupRef ChosenBackup(const BackupRef& chosen, const std::string& place, const std::string& date) {
    BackupRef backup = chosen;
    // Place and date are filled in separately; a date empty on both sides stays empty, and
    // BackupDateOf then names the place.
    if (backup.location.empty()) backup.location = place;
    if (backup.date.empty()) backup.date = date;
    return backup;
}

std::string TapeDriveName(const media::CTapeDrive& tape) {
    constexpr std::string_view kDevicePrefix = "\\\\.\\";
    const std::string& device = tape.m_strDeviceName;
    // Only a prefix at the very start is cut: "\\.\TAPE0" gives "TAPE0", while "TAPE0" comes back
    // unchanged.
    return device.rfind(kDevicePrefix, 0) == 0 ? device.substr(kDevicePrefix.size()) : device;
}

std::string BackupDateOf(const BackupRef& backup) {
    if (backup.date.empty()) return BackupPlace(backup.location);
    // Without a space, find gives npos and substr takes the whole text.
    const size_t space = backup.date.find(' ');
    const std::string first = backup.date.substr(0, space);
    return media::ReadBackupDate(first).count == 6 ? first : backup.date;
}

void ReportDamagedCopy(ui::UserPort& user, ui::Window* owner, RunState& state,
                       const std::string& file, const BackupRef& backup) {
    RecordDamagedBackup(state, backup);
    user.ShowMessage(owner, ids::kMsgSavedCopyDamaged, ui::kMbIconExclamation,
                     {file, BackupDateOf(backup)});
}

void NoteUncheckedBackup(ui::UserPort& user, ui::Window* owner, RunState& state,
                         const BackupRef& backup) {
    // Here the lookup searches the list of backups already mentioned, not the damaged ones.
    if (IsDamagedBackup(state.uncheckedBackups, backup.location, backup.date)) return;
    state.uncheckedBackups.push_back({BackupPlace(backup.location), backup.date});
    user.ShowMessage(owner, ids::kMsgBackupUnchecked, ui::kMbIconInformation,
                     {BackupDateOf(backup)});
}

}  // namespace recovery
