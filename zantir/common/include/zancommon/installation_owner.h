// Who an installation belongs to: the account that owns its folders. The
// tools and the instance server work on an installation only as that account
// (root included only on an installation of its own), as a database server
// refuses to run as root and its tools run as its owner: root following a
// link or a catalog that another account planted would write or read where
// that account cannot.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantir::common {

// Returns the name of the account uid ("uid N" when it has none).
std::string AccountName(uid_t uid);
// Returns "" when every folder of folders that exists belongs to the
// effective user, else why tool refuses: the folder, its owner and how to
// run command as that owner (runuser -u OWNER -- command; command is tool
// when empty).
std::string ForeignOwnerMessage(const std::vector<std::string>& folders, std::string_view tool,
                                std::string_view command = {});
// Returns ForeignOwnerMessage for the installation of the environment: its
// database folder (RDBMS73_CONTROL, else ZANTIR_HOME/database) and ZANTIR_HOME.
std::string ForeignInstallationMessage(std::string_view tool);

// Returns "" when no one but the effective user and root can change path
// (a folder, or a file and the folders above it), else why not: which of
// them belongs to another account, or can be written by others (group or
// anyone; a folder above path with the sticky bit set lets no one replace
// what is in it). A path that does not exist yet is judged by its folder.
std::string OthersCanChange(const std::string& path);

}  // namespace zantir::common
