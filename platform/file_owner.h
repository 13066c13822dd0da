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

// What lets another account change a file, when something does.
enum class Distrust {
    kNone,      // only its owner (the effective user or root) can change it
    kOwner,     // it or a folder above it belongs to another account
    kWritable,  // it or a folder above it can be written by others
};

struct FileTrust {
    Distrust why = Distrust::kNone;
    std::string path;   // the file, or the folder above it, at fault
    std::string owner;  // its owner's name (kOwner)
};

// Returns whether anyone but the effective user and root can change path:
// it and every folder above it must belong to one of them, and none may be
// writable by group or others (a folder above path with the sticky bit set
// lets no one replace what is in it). Parts that cannot be examined (path
// missing) are passed over: reading them fails on its own.
FileTrust WhoElseCanChange(const std::string& path);

}  // namespace platform
