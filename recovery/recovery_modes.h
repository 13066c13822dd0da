// The four recovery modes of the main window's START button: which radio
// button chooses each, and the message shown when it succeeds.
#pragma once

#include <array>
#include <cstddef>

#include "ui/resource_ids.h"

namespace recovery {

enum class RecoveryMode : int {
    kAutomatic = 0,    // restart, read the refusal, repair, until the database opens
    kFullRestore = 1,  // RestoreFullBackup
    kDataFile = 2,     // RecoverDataFile with the main window's data file
    kControlFile = 3,  // RestoreControlFile with the first control file, copies skipped
};

struct RecoveryModeInfo {
    RecoveryMode mode;
    int radioId;              // the main window's radio button
    unsigned successMessage;  // shown with the information icon
};

// In the order in which the main window tests the radio buttons.
inline constexpr std::array<RecoveryModeInfo, 4> kRecoveryModes = {{
    {RecoveryMode::kAutomatic, ids::kIdModeAutomatic, ids::kMsgAutomaticDone},
    {RecoveryMode::kFullRestore, ids::kIdModeFull, ids::kMsgFullRestoreDone},
    {RecoveryMode::kDataFile, ids::kIdModeDataFile, ids::kMsgDataFileDone},
    {RecoveryMode::kControlFile, ids::kIdModeCtlFile, ids::kMsgControlFileDone},
}};

// Returns the table line of mode.
constexpr const RecoveryModeInfo& ModeInfo(RecoveryMode mode) {
    return kRecoveryModes[static_cast<std::size_t>(mode)];
}

}  // namespace recovery
