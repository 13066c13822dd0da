// Where the database's files lie when the settings file does not say: the
// installation's database folder and the default file lists in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace config {

// Returns the database folder: the first of %RDBMS73_CONTROL%, %RDBMS72_CONTROL%,
// %RDBMS71_CONTROL% that expands, else %ZANTIR_HOME% + "/database", else "/zannt/database".
std::string DefaultDatabaseFolder();

// Returns the default data files in folder, in order.
std::vector<std::string> DefaultDataFiles(const std::string& folder);
// Returns the default online log files in folder, in order; groups are DefaultLogGroups().
std::vector<std::string> DefaultLogFiles(const std::string& folder);
// Returns the log group of each default log file.
std::vector<uint32_t> DefaultLogGroups();
// Returns the default control files in folder, in order.
std::vector<std::string> DefaultCtlFiles(const std::string& folder);

}  // namespace config
