// What a restore tells the user of the checks of its saved copies: a copy
// that differs from what was saved (nothing of it written; the backup is
// recorded damaged for the rest of the run), and, once per backup, that a
// backup written before checksums was restored unchecked.
#pragma once

#include <string>

#include "media/tape_drive.h"
#include "recovery/run_state.h"
#include "ui/user_port.h"

namespace recovery {

// Returns the backup a selection dialog chose, with place and date taken from
// what the restore knows where the dialog gave none.
BackupRef ChosenBackup(const BackupRef& chosen, const std::string& place,
                       const std::string& date = std::string());

// Returns the drive name by which the dialogs list a tape's drive ("TAPE0").
std::string TapeDriveName(const media::CTapeDrive& tape);

// Returns the date by which the messages name a backup: the date at the start
// of its date text (a folder backup's description begins with it), the whole
// text when it has no date, or its place when it has no text.
std::string BackupDateOf(const BackupRef& backup);

// Shows that the saved copy of file in backup is damaged and nothing of it
// was written, and records backup as damaged.
void ReportDamagedCopy(ui::UserPort& user, ui::Window* owner, RunState& state,
                       const std::string& file, const BackupRef& backup);

// Says that backup has no checksums, unless it was said already in this run.
void NoteUncheckedBackup(ui::UserPort& user, ui::Window* owner, RunState& state,
                         const BackupRef& backup);

}  // namespace recovery
