// Where an instance lives: the SID, the installation and database folders,
// the run folder with the socket and the lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zantir::common {

// Returns true when sid is usable as an instance name: 1 to 16 letters,
// digits or underscores (it becomes part of file names).
bool IsValidSid(std::string_view sid);
// Returns the SID of a connect string: "2:" + SID, or ZANTIR_SID when empty;
// nullopt when it names no valid local instance.
std::optional<std::string> SidFromConnect(std::string_view connect);
// Returns the value of an environment variable, nullopt when unset or empty.
std::optional<std::string> EnvValue(const char* name);
// Returns the installation folder (ZANTIR_HOME), nullopt when unset.
std::optional<std::string> InstallHome();
// Returns the database folder: RDBMS73_CONTROL, else home + "/database".
std::optional<std::string> DatabaseFolder();
// Returns home + "/run".
std::string RunFolder(std::string_view home);
// Returns the socket path of sid in the run folder.
std::string SocketPath(std::string_view home, std::string_view sid);
// Returns the lock-file path of sid in the run folder (it holds the pid).
std::string LockPath(std::string_view home, std::string_view sid);

}  // namespace zantir::common
