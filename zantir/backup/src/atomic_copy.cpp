/*
 * Copies one file to its saved place and sums it on the way. CopyFileSummed opens the source
 * through InputFile, checks that it is a regular file, then passes each piece it reads first to
 * the sum and then to an AtomicFileWriter, whose Commit is the last step. A failure on the way
 * returns before that commit, with the errno value turned into a message.
 */
#include "atomic_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "zancommon/atomic_file.h"

namespace zantir::backup {
namespace {

// Backup copies are readable by their owner alone.
constexpr unsigned kCopyMode = 0600;
constexpr size_t kCopyChunk = 1 << 20;

}  // namespace

InputFile::InputFile(const std::string& path)
    : m_fd(open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC)) {}

InputFile::~InputFile() {
    if (m_fd >= 0) close(m_fd);
}

std::string ErrnoText(int err) { return std::strerror(err); }

ErrorStack CopyFileSummed(const std::string& from, const std::string& to, zantir::SavedSum& sum) {
    sum = {};
    const auto failed = [&](int err) {
        if (err == EINVAL || err == EISDIR)
            return BackupError("'" + from + "' is not a regular file");
        return BackupError("cannot copy '" + from + "' to '" + to + "': " + ErrnoText(err));
    };
    const InputFile in(from);
    if (in.Fd() < 0) return failed(errno);
    struct stat st {};
    if (fstat(in.Fd(), &st) != 0) return failed(errno);
    // Opening a directory for reading succeeds, so the type must be checked here. Asking the
    // descriptor and not the path keeps the check on the very file that is read below.
    if (!S_ISREG(st.st_mode)) return failed(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    common::AtomicFileWriter writer;
    if (const int rc = writer.Open(to, kCopyMode)) return failed(rc);
    std::vector<uint8_t> buffer(kCopyChunk);
    for (;;) {
        const ssize_t n = read(in.Fd(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(errno);
        if (n == 0) break;
        const std::span<const uint8_t> piece(buffer.data(), static_cast<size_t>(n));
        // What is written is what is summed, even of a file that changes meanwhile.
        sum.Add(std::span<const char>(reinterpret_cast<const char*>(piece.data()), piece.size()));
        if (const int rc = writer.Append(piece)) return failed(rc);
    }
    if (const int rc = writer.Commit()) return failed(rc);
    return ErrorStack{};
}

}  // namespace zantir::backup
