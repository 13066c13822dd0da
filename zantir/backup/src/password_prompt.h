// Reading the INTERNAL password without echo.
#pragma once

#include <optional>
#include <string>

namespace zantir::backup {

// Returns one password line: from the terminal without echo when standard
// input is one, else the next line of standard input; nullopt at end of input.
std::optional<std::string> ReadPassword(const std::string& prompt);

}  // namespace zantir::backup
