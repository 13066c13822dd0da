// Reading a password without echo.
#pragma once

#include <optional>
#include <string>

namespace zantir::admin {

// Reads one password line: from the terminal without echo when there is one,
// else the next line of standard input. Returns nullopt at end of input.
std::optional<std::string> ReadPassword(const std::string& prompt);

}  // namespace zantir::admin
