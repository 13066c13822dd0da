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

}  // namespace zantir::common
