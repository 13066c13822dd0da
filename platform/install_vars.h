// The installation variables: reading and giving the process environment's values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Returns the value of the installation variable (the process environment),
// or nullopt when the variable has no value; an empty value is a value.
std::optional<std::string> InstallVariable(std::string_view name);
// Gives the installation variable value for this process and the programs it
// starts, unless it has a value already; returns false when the name cannot
// name a variable or the system refused.
bool SetInstallVariableDefault(std::string_view name, const std::string& value);

}  // namespace platform
