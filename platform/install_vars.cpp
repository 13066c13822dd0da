#include "platform/install_vars.h"

#include <cstdlib>

namespace platform {

namespace {

// A name holding '=' or a zero byte cannot name a variable; the environment
// would otherwise match it against part of another entry.
bool IsVariableName(std::string_view name) {
    return !name.empty() && name.find('=') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> InstallVariable(std::string_view name) {
    if (!IsVariableName(name)) return std::nullopt;
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool SetInstallVariableDefault(std::string_view name, const std::string& value) {
    if (!IsVariableName(name) || value.find('\0') != std::string::npos) return false;
    return ::setenv(std::string(name).c_str(), value.c_str(), 0) == 0;
}

}  // namespace platform
