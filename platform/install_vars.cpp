#include "platform/install_vars.h"

#include <cstdlib>

namespace platform {

std::optional<std::string> InstallVariable(std::string_view name) {
    // A name holding '=' or a zero byte cannot name a variable; the environment
    // would otherwise match it against part of another entry.
    if (name.empty() || name.find('=') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return std::nullopt;
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace platform
