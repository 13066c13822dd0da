/*
 * Builds the messages that stop a tool from working on an installation under the wrong account or
 * through a path others can alter. An empty string means no objection; otherwise the text names
 * the first folder found at fault. Ownership is compared with the effective user id, and
 * AccountName turns ids into names for the messages.
 */
#include "zancommon/installation_owner.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zancommon/install.h"

namespace zantir::common {

std::string AccountName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // getpwuid_r answers 0 with a null result when the id has no entry, so both are tested; such
    // an id reads as "uid 1234".
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0')
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

std::string ForeignOwnerMessage(const std::vector<std::string>& folders, std::string_view tool,
                                std::string_view command) {
    const uid_t self = ::geteuid();
    for (const std::string& folder : folders) {
        struct stat st {};
        // Followed when it is a link: what counts is whose folder the files are in.
        if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || st.st_uid == self) continue;
        const std::string owner = AccountName(st.st_uid);
        return "the installation's folder '" + folder + "' belongs to " + owner + ", not to " +
               AccountName(self) + " who runs " + std::string(tool) +
               "; an installation is worked on only as its owner: runuser -u " + owner + " -- " +
               std::string(command.empty() ? tool : command);
    }
    return {};
}

std::string OthersCanChange(const std::string& path) {
    if (path.empty() || path[0] != '/') return "'" + path + "' is not an absolute path";
    const uid_t self = ::geteuid();
    std::string at = path;
    while (at.size() > 1 && at.back() == '/') at.pop_back();
    // Walks from the path up to the root: "/a/b", "/a", "/". A part that does not exist yet is
    // passed over, and its parents still count.
    for (bool itself = true;; itself = false) {
        struct stat st {};
        if (::stat(at.c_str(), &st) == 0) {
            if (st.st_uid != self && st.st_uid != 0)
                return "'" + at + "' belongs to " + AccountName(st.st_uid);
            const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
            // Above the path, a sticky folder keeps what is in it its owners'.
            const bool kept = !itself && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
            // With mode 1777, "/tmp" is refused when it is the path itself but accepted above
            // "/tmp/x"; a parent of mode 0775, without the sticky bit, is refused.
            if (othersWrite && !kept) {
                char mode[8];
                std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
                return "'" + at + "' can be written by users other than its owner (mode " + mode +
                       ")";
            }
        } else if (errno != ENOENT && errno != ENOTDIR) {
            return "'" + at + "' cannot be examined: " + std::strerror(errno);
        }
        if (at == "/") return {};
        const size_t slash = at.rfind('/');
        // A slash at 0 means the parent is the root, where substr would give an empty string.
        at = slash == 0 ? std::string("/") : at.substr(0, slash);
    }
}

std::string ForeignInstallationMessage(std::string_view tool) {
    std::vector<std::string> folders;
    if (auto db = DatabaseFolder()) folders.push_back(*db);
    if (auto home = InstallHome()) folders.push_back(*home);
    return ForeignOwnerMessage(folders, tool);
}

}  // namespace zantir::common
