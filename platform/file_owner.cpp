/*
 * Answers who owns a file and who else could change it, using the current Env for file status and
 * the account database for names. WhoElseCanChange climbs from the path to the root and stops at
 * the first part that fails.
 */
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
    // An unknown uid is no error to getpwuid_r: it returns 0 and leaves found null.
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

FileTrust WhoElseCanChange(const std::string& path) {
    Env& env = CurrentEnv();
    const uid_t self = env.EffectiveUser();
    std::string at = path;
    while (at.size() > 1 && at.back() == '/') at.pop_back();
    if (at.empty()) return {};
    for (bool itself = true;; itself = false) {
        struct stat st {};
        if (env.Stat(at, st) == 0) {
            if (st.st_uid != self && st.st_uid != 0)
                return {Distrust::kOwner, at, AccountName(st.st_uid)};
            const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
            // The sticky bit protects entries inside a folder, so it excuses only folders above
            // the path, never the path itself.
            const bool kept = !itself && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
            if (othersWrite && !kept) return {Distrust::kWritable, at, {}};
        }
        const size_t slash = at.rfind('/');
        // Tested after the root was examined: "/a/b" checks "/a/b", "/a" and "/".
        if (slash == std::string::npos || at == "/") return {};
        at = slash == 0 ? std::string("/") : at.substr(0, slash);
    }
}

}  // namespace platform
