// The grammar of one line of an instance parameter file: name/value pairs
// separated by blanks, "=", tabs and line ends; list values in parentheses and
// quoted values continue up to their closing character on the same line.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace config {

struct ParamLine {
    // The settings of the line in the order written.
    std::vector<std::pair<std::string, std::string>> settings;
    // Names whose list or quoted value does not close on the line.
    std::vector<std::string> unclosed;
};

// Returns the settings of one line (a comment line or one without "=" gives none).
ParamLine ParseParamLine(std::string_view line);

}  // namespace config
