/*
 * Compares the owner of each installation folder with the effective user and reports the first
 * mismatch, with both accounts given by name.
 */
#include "config/installation_owner.h"

#include "config/database_folder.h"
#include "platform/env.h"
#include "platform/expand_install_vars.h"
#include "platform/file_owner.h"

namespace config {

std::optional<ForeignOwner> ForeignInstallationOwner() {
    const uid_t self = platform::CurrentEnv().EffectiveUser();
    std::vector<std::string> folders = {DefaultDatabaseFolder()};
    if (auto home = platform::ExpandInstallVars("%ZANTIR_HOME%", 256)) folders.push_back(*home);
    for (const std::string& folder : folders) {
        // A folder for which no owner is returned is passed over, so it never counts as foreign.
        const std::optional<uid_t> owner = platform::OwnerOf(folder);
        if (owner && *owner != self)
            return ForeignOwner{folder, platform::AccountName(*owner), platform::AccountName(self)};
    }
    return std::nullopt;
}

}  // namespace config
