/*
 * Matches one word exactly against the fixed step names, and keeps what follows data-file= as the
 * path, unchecked.
 */
#include "play_plan.h"

namespace demo {

std::optional<PlayStep> ParsePlayStep(std::string_view text) {
    constexpr std::string_view kDataFile = "data-file=";
    if (text == "automatic") return PlayStep{recovery::RecoveryMode::kAutomatic, {}};
    if (text == "full") return PlayStep{recovery::RecoveryMode::kFullRestore, {}};
    if (text == "control-file") return PlayStep{recovery::RecoveryMode::kControlFile, {}};
    // A bare "data-file=" is refused, while "data-file=/d/a" gives "/d/a".
    if (text.substr(0, kDataFile.size()) == kDataFile && text.size() > kDataFile.size())
        return PlayStep{recovery::RecoveryMode::kDataFile,
                        std::string(text.substr(kDataFile.size()))};
    return std::nullopt;
}

}  // namespace demo
