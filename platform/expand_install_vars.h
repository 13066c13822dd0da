// Expanding the installation variables ($ZANTIR_HOME, ...) that a path quotes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Longest text the expansion works with at any stage, without terminator.
inline constexpr size_t kExpandMaxText = 255;
// Passes after which an expansion that still substitutes is given up.
inline constexpr int kExpandMaxPasses = 32;

// Expands every name between percent signs through the installation
// variables, repeating while a pass substitutes. Returns 0 when the
// zero-terminated result was written to dest; 1 on any failure (a variable
// without value, a text over 255 characters, a result that does not fit
// destSize with its terminator, or the pass bound reached), dest unchanged.
[[nodiscard]] int ExpandInstallVars(std::string_view source, char* dest, size_t destSize);

// Returns the expansion as above, or nullopt on failure.
[[nodiscard]] std::optional<std::string> ExpandInstallVars(std::string_view source,
                                                           size_t destSize = 256);

}  // namespace platform
