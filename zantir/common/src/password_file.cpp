/*
 * Keeps one password as a salted libsodium hash in a small file: a magic line, then the hash on a
 * line of its own. WritePasswordFile hashes and writes; CheckPasswordFile reads the file, strips
 * the magic and lets VerifyPassword compare. SodiumReady must succeed before either hashing call.
 */
#include "zancommon/password_file.h"

#include <sodium.h>
#include <sys/stat.h>

#include "zancommon/file_util.h"

namespace zantir::common {
namespace {

constexpr std::string_view kMagic = "ZANPWD1\n";
// Interactive cost: slow enough to make guessing expensive, quick enough for
// a logon (and for tests that log on many times).
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
// 16 MiB. The encoded hash carries its own cost settings, so a change here affects new hashes
// while old ones still verify.
constexpr size_t kMemLimit = 16u << 20;

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

std::string PasswordFilePath(std::string_view dbFolder, std::string_view sid) {
    return JoinPath(dbFolder, "pwd" + std::string(sid) + ".zan");
}

std::string HashPassword(std::string_view password) {
    if (!SodiumReady()) return {};
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), kOpsLimit, kMemLimit) != 0)
        return {};
    return std::string(out);
}

bool VerifyPassword(std::string_view encodedHash, std::string_view password) {
    // crypto_pwhash_STRBYTES counts the terminating zero, so a hash of that length or more cannot
    // be genuine.
    if (!SodiumReady() || encodedHash.empty() || encodedHash.size() >= crypto_pwhash_STRBYTES)
        return false;
    std::string hash(encodedHash);  // zero-terminated for the library
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

ErrorStack WritePasswordFile(const std::string& path, std::string_view password) {
    std::string hash = HashPassword(password);
    if (hash.empty()) return MakeError(err::kOsError, "cannot hash the password (out of memory)");
    return WriteFileAtomic(path, std::string(kMagic) + hash + "\n", 0600);
}

bool PasswordFileExists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as present and CheckPasswordFile does
    // not report NoFile for it.
    return ::lstat(path.c_str(), &st) == 0;
}

PasswordCheck CheckPasswordFile(const std::string& path, std::string_view password) {
    if (!PasswordFileExists(path)) return PasswordCheck::NoFile;
    auto content = ReadSmallFile(path, 4096);
    // Content shorter than the magic compares unequal too, so a truncated magic is Unreadable; a
    // damaged hash after a good magic ends as Mismatch.
    if (!content || content->compare(0, kMagic.size(), kMagic) != 0)
        return PasswordCheck::Unreadable;
    std::string_view hash(*content);
    hash.remove_prefix(kMagic.size());
    if (auto end = hash.find('\n'); end != std::string_view::npos) hash = hash.substr(0, end);
    return VerifyPassword(hash, password) ? PasswordCheck::Match : PasswordCheck::Mismatch;
}

}  // namespace zantir::common
