// The environment file of an installation (zantir.env): lines of
// "export NAME='value'" that a shell sources, written and read here alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zantir::common {

using EnvironmentVariables = std::vector<std::pair<std::string, std::string>>;

// Returns the line "export NAME='value'\n", value quoted for a shell (a
// single quote inside is written '\'').
std::string ExportLine(std::string_view name, std::string_view value);
// Returns the variables that the export lines of text set, in order, as a
// shell sourcing it would set them; other lines, names that are no shell
// names and values with an unclosed quote are passed over.
EnvironmentVariables ParseEnvironmentText(std::string_view text);
// Returns the variables of the environment file at path, or nullopt when it
// cannot be read or is larger than any environment file.
std::optional<EnvironmentVariables> ReadEnvironmentFile(const std::string& path);

}  // namespace zantir::common
