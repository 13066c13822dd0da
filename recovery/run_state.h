// What the restore and recovery operations remember for the whole run of the
// program, across every press of START and every database object: the
// remembered attempts of the log-file repair and the control-file restore,
// the backups found damaged (and those said to have no checksums), the
// progress running total and the tape file counter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace recovery {

class CJournal;

// An attempt on one damaged file: the file, and the position in its list of
// the copy used last (the list's length once everything has been tried).
struct RememberedAttempt {
    std::string file;
    std::size_t index = 0;
    // The backups were offered and the step did not end well (cancelled, or
    // it failed): asked again, it offers them again rather than refuse.
    bool offerAgain = false;
};

// A backup as the selection dialogs offer it: where it lies (a backup folder,
// or a tape drive name) and its date text.
struct BackupRef {
    std::string location;
    std::string date;
};

struct RunState {
    RememberedAttempt logRepair;    // RepairLogFile
    RememberedAttempt controlFile;  // RestoreControlFile
    // Backups found damaged in this run (a copy that failed its check, or a
    // restore whose file the next start named again): never preset again.
    std::vector<BackupRef> damagedBackups;
    // Backups already said to have been written without checksums.
    std::vector<BackupRef> uncheckedBackups;
    uint64_t progressTotal = 0;    // bytes of the files already stepped over
    uint32_t tapeFileCounter = 0;  // files read from tape in this run
    CJournal* pJournal = nullptr;  // the journal of the run's repairs, when the front end keeps one
};

// Returns the program's one run-wide state.
RunState& ProgramRunState();

}  // namespace recovery
