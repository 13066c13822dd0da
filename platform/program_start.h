// Handing the process over to another program of the installation: the
// recovery program starts its window front end this way, keeping its
// process, its arguments and its terminal.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Replaces the running program with the program at path, given args (the
// first is its name as it will see it); returns only on failure, with the errno value.
int ReplaceProgram(const std::string& path, const std::vector<std::string>& args);

// Returns true when a display is there for a window: DISPLAY or
// WAYLAND_DISPLAY is set, or QT_QPA_PLATFORM names a platform of its own.
bool HasDisplay();

}  // namespace platform
