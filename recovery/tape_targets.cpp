/*
 * Looks a recorded path up in a captured list, first match winning.
 */
#include "recovery/tape_targets.h"

#include "platform/case_fold.h"

namespace recovery {

std::function<std::optional<std::string>(const std::string&)> OnlyOver(
    std::vector<std::string> files) {
    // The closure owns the list, so it outlives this call.
    return [files = std::move(files)](const std::string& recorded) -> std::optional<std::string> {
        for (const std::string& file : files)
            if (platform::EqualsNoCase(file, recorded)) return file;
        // An empty list refuses every path.
        return std::nullopt;
    };
}

}  // namespace recovery
