// What the automatic recovery would do, learnt without doing it: the
// instance's refusal to open, the file it names, the repair chosen for it,
// the backup its selection would preset and whether committed work after
// that backup would be lost. The front ends only print it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/db_instance.h"
#include "media/tape_backup_kind.h"
#include "recovery/repair_choice.h"
#include "recovery/run_state.h"

namespace recovery {

struct RecoveryPlan {
    enum class Outcome {
        kOpens,          // the database opens as it is: nothing to repair
        kRefused,        // the instance refuses to open with code
        kNotChecked,     // the logon failed or was cancelled (shown): nothing learnt
        kRunsUnmounted,  // an instance runs without its database mounted: it is not stopped
    };
    Outcome outcome = Outcome::kNotChecked;
    bool instanceWasRunning = false;  // the plan left it running
    int code = 0;                     // the refusal
    std::string text;                 // its error text
    std::string file;                 // the file it names, "" when none
    NamedFileKind kind = NamedFileKind::kNone;
    Repair repair = Repair::kReport;
    // The control-file copy or log member the repair would copy over file ("" when none).
    std::string copyFrom;
    // The selection the repair opens (no selection: nullopt) and the backup it
    // would preset there (an empty date: that place offers none; an empty
    // location: the settings file names no backup).
    std::optional<media::TapeBackupKind> selection;
    BackupRef backup;
    std::optional<db::LogMode> logMode;  // as the instance or the parameter file tells it
    bool logModeFromParameters = false;  // the mount failed: the parameter file's mode
    // The first log the recovery would need (0: not known) and the first
    // archived log of the run from there to the online logs that is missing (0: none).
    uint64_t sequenceNeeded = 0;
    uint64_t firstMissingArchive = 0;
    std::string missingArchive;  // the path it is looked for at
    uint64_t onlineFrom = 0;     // the oldest online log's sequence (0: not known)
    enum class Loss {
        kNone,         // every committed row is kept
        kAfterBackup,  // what was committed after the backup is lost
        kUnknown,      // it cannot be told beforehand
    };
    Loss loss = Loss::kUnknown;
};

}  // namespace recovery
