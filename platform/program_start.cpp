/*
 * Hands the process to another program through execv, and tells whether the installation variables
 * name a display.
 */
#include "platform/program_start.h"

#include <unistd.h>

#include <cerrno>

#include "platform/install_vars.h"

namespace platform {

int ReplaceProgram(const std::string& path, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // execv finds the end of the list by this null pointer, not by a count.
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    return errno;
}

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const std::optional<std::string> value = InstallVariable(name);
        if (value && !value->empty()) return true;
    }
    return false;
}

}  // namespace platform
