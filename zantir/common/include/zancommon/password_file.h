// The INTERNAL password file: a salted, slow hash of the password, never the
// password itself.
#pragma once

#include <string>
#include <string_view>

#include "zancommon/error_stack.h"

namespace zantir::common {

enum class PasswordCheck { Match, Mismatch, NoFile, Unreadable };

// Returns the path of the password file of sid in the database folder.
std::string PasswordFilePath(std::string_view dbFolder, std::string_view sid);
// Returns the encoded hash of password (salt and cost inside), or an empty
// text when hashing fails (out of memory).
std::string HashPassword(std::string_view password);
// Returns true when password matches the encoded hash.
bool VerifyPassword(std::string_view encodedHash, std::string_view password);
// Writes the hash of password to path atomically (owner-only permissions).
// Returns 0 or an error stack with the cause.
ErrorStack WritePasswordFile(const std::string& path, std::string_view password);
// Returns how password compares with the hash stored at path.
PasswordCheck CheckPasswordFile(const std::string& path, std::string_view password);
// Returns true when a password file exists at path.
bool PasswordFileExists(const std::string& path);

}  // namespace zantir::common
