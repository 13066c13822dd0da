// Small file helpers shared by the server and the tools.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zancommon/error_stack.h"

namespace zantir::common {

// Writes data to path through a temporary file in the same folder, flushed and renamed over path,
// so a reader sees the old or the new content whole. Returns 0 or kOsError with the cause.
ErrorStack WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode);
// Returns the content of path, at most maxBytes, or nullopt when it cannot be
// read or is longer.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes);
// Returns path with "/" + name appended.
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace zantir::common
