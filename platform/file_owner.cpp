#include "platform/file_owner.h"

#include <pwd.h>
#include <sys/stat.h>

#include <vector>

#include "platform/env.h"

namespace platform {

std::string AccountName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0')
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

std::optional<uid_t> OwnerOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || CurrentEnv().Stat(path, st) != 0) return std::nullopt;
    return st.st_uid;
}

}  // namespace platform
