/*
 * Reads and writes whole small files held in memory. Writing goes through ReplaceFile and turns
 * its error number into an ErrorStack, while reading gives no cause: a failure, or a file above
 * the caller's limit, is nullopt.
 */
#include "zancommon/file_util.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "zancommon/atomic_file.h"

namespace zantir::common {
namespace {

ErrorStack OsError(std::string_view what, const std::string& path, int err) {
    ErrorStack e =
        MakeError(err::kOsError, std::string(what) + " '" + path + "': " + std::strerror(err));
    return e;
}

}  // namespace

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    out += '/';
    out.append(name);
    return out;
}

ErrorStack WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    if (const int e = ReplaceFile(path, bytes, mode)) return OsError("cannot write", path, e);
    return {};
}

std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes) {
    // O_NOFOLLOW makes the open fail when the last part of path is a symbolic link, so such a file
    // counts as unreadable.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        // Checked after each chunk, so at most maxBytes plus 4096 bytes are gathered; a file of
        // exactly maxBytes is accepted.
        if (out.size() > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return out;
}

}  // namespace zantir::common
