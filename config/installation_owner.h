// Whether the installation is the user's own: the program works on an
// installation only as the account that owns its folders (root included only
// on one of its own). Root repairing another account's installation would
// follow the links and catalogs that account put there with rights the
// account does not have.
#pragma once

#include <optional>
#include <string>

namespace config {

struct ForeignOwner {
    std::string folder;  // the installation's folder that is not the user's
    std::string owner;   // the account it belongs to
    std::string user;    // the account the program runs as
};

// Returns the first of the database folder and %ZANTIR_HOME% that exists and
// belongs to an account other than the effective user; nullopt when none does.
std::optional<ForeignOwner> ForeignInstallationOwner();

}  // namespace config
