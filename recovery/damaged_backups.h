// The backups found damaged in this run: a restore records the backup whose
// saved copy failed its check (and the automatic recovery one whose restored
// file the next start named again), and the selection dialogs mark such a
// backup in their list and preset the next older one that is not damaged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "recovery/run_state.h"

namespace recovery {

// Returns the place of a backup as the record compares it: a folder text
// without its trailing spaces, a tape drive name ("TAPE0") as it stands.
std::string BackupPlace(std::string_view location);

// Returns true when damaged holds the backup at location of date: the same
// place (a tape drive name in any case) and a date equal in the date order.
bool IsDamagedBackup(const std::vector<BackupRef>& damaged, std::string_view location,
                     std::string_view date);

// Returns which of the backups at location to preset, given their date texts
// newest first: the newest, unless it is damaged; then the newest that is not
// (the newest again when every one is).
std::size_t PresetBackup(const std::vector<BackupRef>& damaged, std::string_view location,
                         const std::vector<std::string>& dates);

// Adds backup to the run's record unless it is there already.
void RecordDamagedBackup(RunState& state, const BackupRef& backup);

}  // namespace recovery
