#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Returns the value of the installation variable (the process environment),
// or nullopt when the variable has no value; an empty value is a value.
std::optional<std::string> InstallVariable(std::string_view name);

}  // namespace platform
