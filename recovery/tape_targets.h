// Where a restore lets a tape write: a tape names the path of every file it
// holds, and a tape from elsewhere must not be able to write anywhere else
// than over the database's own files.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace recovery {

// Returns a rule for CTapeDrive::m_fnTarget that lets a file be written only
// over one of files (compared without regard to case), under that file's
// name as files spell it; any other recorded path is refused.
std::function<std::optional<std::string>(const std::string&)> OnlyOver(
    std::vector<std::string> files);

}  // namespace recovery
