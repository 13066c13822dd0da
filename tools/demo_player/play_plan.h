// What the demo player does with the main window: the recovery modes it
// starts, one press of START each, in order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recovery/recovery_modes.h"

namespace demo {

struct PlayStep {
    recovery::RecoveryMode mode = recovery::RecoveryMode::kAutomatic;
    std::string dataFile;  // the data file chosen in the list (data-file mode only)
};

// Returns the step written as automatic, full, control-file or data-file=PATH;
// nullopt for anything else.
std::optional<PlayStep> ParsePlayStep(std::string_view text);

}  // namespace demo
