/*
 * Turns a connect text and environment variables into a sid, folders and the socket and lock
 * paths. SidFromConnect settles the sid, InstallHome and DatabaseFolder the folders; the path
 * builders then join what they are given and check nothing themselves.
 */
#include "zancommon/install.h"

#include <cstdlib>

#include "zancommon/file_util.h"

namespace zantir::common {

// Letters, digits and underscore leave no room for '/' or '.', so an accepted sid stays a single
// name inside the run folder.
bool IsValidSid(std::string_view sid) {
    if (sid.empty() || sid.size() > 16) return false;
    for (char c : sid) {
        bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> EnvValue(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::string(v);
}

std::optional<std::string> SidFromConnect(std::string_view connect) {
    std::string sid;
    if (connect.empty()) {
        auto env = EnvValue("ZANTIR_SID");
        if (!env) return std::nullopt;
        sid = *env;
    } else if (connect.substr(0, 2) == "2:") {
        // "2:PROD" gives PROD; "2:" alone leaves an empty sid, which IsValidSid refuses below.
        sid = std::string(connect.substr(2));
    } else {
        return std::nullopt;
    }
    if (!IsValidSid(sid)) return std::nullopt;
    return sid;
}

std::optional<std::string> InstallHome() { return EnvValue("ZANTIR_HOME"); }

std::optional<std::string> DatabaseFolder() {
    if (auto v = EnvValue("RDBMS73_CONTROL")) return v;
    if (auto home = InstallHome()) return JoinPath(*home, "database");
    return std::nullopt;
}

std::string RunFolder(std::string_view home) { return JoinPath(home, "run"); }

std::string SocketPath(std::string_view home, std::string_view sid) {
    return JoinPath(RunFolder(home), std::string(sid) + ".sock");
}

std::string LockPath(std::string_view home, std::string_view sid) {
    return JoinPath(RunFolder(home), std::string(sid) + ".lock");
}

}  // namespace zantir::common
