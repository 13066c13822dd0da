// Whose a file is and who besides its owner may change it: what the program
// asks before it works on an installation or trusts a backup.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

// Returns the name of the account uid ("uid N" when it has none).
std::string AccountName(uid_t uid);
// Returns the owner of path (links followed), nullopt when it cannot be examined.
std::optional<uid_t> OwnerOf(const std::string& path);

}  // namespace platform
