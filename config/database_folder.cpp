/*
 * Builds fallback paths by joining fixed file names to a folder, without checking that any of them
 * exists. The list functions take the folder as an argument, so a caller can resolve it once and
 * keep all lists under one root.
 */
#include "config/database_folder.h"

#include <optional>

#include "platform/expand_install_vars.h"

namespace config {
namespace {

constexpr size_t kExpandBuffer = 256;

std::vector<std::string> InFolder(const std::string& folder,
                                  std::initializer_list<const char*> names) {
    std::vector<std::string> paths;
    for (const char* name : names) paths.push_back(folder + "/" + name);
    return paths;
}

}  // namespace

std::string DefaultDatabaseFolder() {
    const std::optional<std::string> home =
        platform::ExpandInstallVars("%ZANTIR_HOME%", kExpandBuffer);
    // The first variable that expands wins and its folder is returned as it stands; "/database" is
    // added only to the home folder.
    for (const char* variable : {"%RDBMS73_CONTROL%", "%RDBMS72_CONTROL%", "%RDBMS71_CONTROL%"}) {
        if (auto folder = platform::ExpandInstallVars(variable, kExpandBuffer)) return *folder;
    }
    if (home) return *home + "/database";
    return "/zannt/database";
}

std::vector<std::string> DefaultDataFiles(const std::string& folder) {
    return InFolder(folder, {"sys1zntr.zan", "rbs1zntr.zan", "usr1zntr.zan", "tmp1zntr.zan"});
}

std::vector<std::string> DefaultLogFiles(const std::string& folder) {
    return InFolder(folder, {"log1zntr.zan", "log2zntr.zan"});
}

// Paired by index with DefaultLogFiles: log1zntr.zan is in group 1, log2zntr.zan in group 2.
std::vector<uint32_t> DefaultLogGroups() { return {1, 2}; }

std::vector<std::string> DefaultCtlFiles(const std::string& folder) {
    return InFolder(folder, {"ctl1zntr.zan", "ctl2zntr.zan"});
}

}  // namespace config
