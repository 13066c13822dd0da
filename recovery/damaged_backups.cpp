/*
 * Matches backups by place and date against the run's list of damaged ones. Recording, lookup and
 * preset all go through IsDamagedBackup, so they agree on what counts as the same backup.
 */
#include "recovery/damaged_backups.h"

#include "db/db_instance.h"
#include "media/backup_date.h"
#include "platform/case_fold.h"

namespace recovery {
namespace {

// Returns true when two date texts name the same moment: by the date order
// when both begin with a whole date, else only when they are the same text.
bool SameDate(std::string_view a, std::string_view b) {
    if (media::ReadBackupDate(a).count == 6 && media::ReadBackupDate(b).count == 6)
        return media::CompareBackupDates(a, b) == 0;
    return a == b;
}

}  // namespace

std::string BackupPlace(std::string_view location) {
    while (!location.empty() && location.back() == ' ') location.remove_suffix(1);
    return std::string(location);
}

bool IsDamagedBackup(const std::vector<BackupRef>& damaged, std::string_view location,
                     std::string_view date) {
    const std::string place = BackupPlace(location);
    // A backup without a place or a date matches nothing, so it is not reported as damaged.
    if (place.empty() || date.empty()) return false;
    // The place asked for decides how every entry is compared: a tape name without regard to case,
    // a folder exactly, so "/bak/A" and "/bak/a" differ.
    const bool tape = db::CDbInstance::IsTapeName(place);
    for (const BackupRef& backup : damaged) {
        const std::string other = BackupPlace(backup.location);
        const bool samePlace = tape ? platform::EqualsNoCase(other, place) : other == place;
        if (samePlace && SameDate(backup.date, date)) return true;
    }
    return false;
}

std::size_t PresetBackup(const std::vector<BackupRef>& damaged, std::string_view location,
                         const std::vector<std::string>& dates) {
    // An empty list also gives 0, so check dates before indexing with the result. With entries 0
    // and 1 damaged and 2 not, the loop returns 2.
    if (dates.empty() || !IsDamagedBackup(damaged, location, dates.front())) return 0;
    for (std::size_t i = 1; i < dates.size(); ++i)
        if (!IsDamagedBackup(damaged, location, dates[i])) return i;
    return 0;
}

void RecordDamagedBackup(RunState& state, const BackupRef& backup) {
    if (IsDamagedBackup(state.damagedBackups, backup.location, backup.date)) return;
    state.damagedBackups.push_back({BackupPlace(backup.location), backup.date});
}

}  // namespace recovery
