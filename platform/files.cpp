#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/env.h"

namespace platform {
namespace {

constexpr size_t kChunk = 1 << 20;

// Owns a descriptor for the length of a scope.
class ScopedFd {
  public:
    explicit ScopedFd(int fd) : m_fd(fd) {}
    ~ScopedFd() {
        if (m_fd >= 0) CurrentEnv().Close(m_fd);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

// Streams the rest of in to out, in the kernel where the file systems allow
// it, else through a buffer, letting the disk start on every piece and
// telling progress. Returns 0 or an errno value.
int CopyStream(int in, AtomicFileWriter& writer, const CopyProgress& progress) {
    Env& env = CurrentEnv();
    uint64_t copied = 0;
    bool inKernel = true;
    std::vector<char> buffer;
    for (;;) {
        const size_t want = kChunk;
        ssize_t n = -1;
        if (inKernel) {
            n = writer.CopyFrom(in, want);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                          errno == EOPNOTSUPP || errno == EPERM || errno == EBADF)) {
                if (copied != 0) return errno;  // positions are no longer known to agree
                inKernel = false;
                continue;
            }
        } else {
            if (buffer.empty()) buffer.resize(kChunk);
            n = env.Read(in, buffer.data(), want);
            if (n > 0) {
                if (const int rc =
                        writer.Write(std::span<const char>(buffer.data(), static_cast<size_t>(n)));
                    rc != 0)
                    return rc;
            }
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        copied += static_cast<uint64_t>(n);
        writer.StartWriteBack();
        if (progress) progress(copied);
    }
}

}  // namespace

bool FileExists(const std::string& path) {
    Env& env = CurrentEnv();
    struct stat st {};
    if (env.Stat(path, st) != 0 || S_ISDIR(st.st_mode)) return false;
    // A plain file its owner may read opens for its owner: one look at the
    // file answers the test. Anything else is opened, as the test says.
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IRUSR) != 0 && st.st_uid == env.EffectiveUser())
        return true;
    // Non-blocking, so that a pipe or a device cannot hold the test up.
    const int fd = env.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    struct stat opened {};
    const bool ok = env.FileStat(fd, opened) == 0 && !S_ISDIR(opened.st_mode);
    env.Close(fd);
    return ok;
}

std::optional<uint64_t> FileLength(const std::string& path) {
    struct stat st {};
    if (CurrentEnv().Stat(path, st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::optional<std::time_t> FileModifiedTime(const std::string& path) {
    struct stat st {};
    if (CurrentEnv().Stat(path, st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    return st.st_mtime;
}

int CopyFileReplace(const std::string& from, const std::string& to) {
    return CopyFileReplace(from, to, CopyProgress());
}

int CopyFileReplace(const std::string& from, const std::string& to, const CopyProgress& progress) {
    // Opened without waiting, so that a pipe named as the source cannot hold
    // the copy up; only plain files are copied.
    Env& env = CurrentEnv();
    ScopedFd in(env.Open(from, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (in.Get() < 0) return errno;
    struct stat st {};
    if (env.FileStat(in.Get(), st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (env.SetBlocking(in.Get(), true) != 0) return errno;
    // On a disk without room for a second copy the target is written over, as
    // a plain copy would, unless it is the source itself.
    struct stat target {};
    const bool ontoItself =
        env.Stat(to, target) == 0 && target.st_dev == st.st_dev && target.st_ino == st.st_ino;
    // A new file gets the source's permissions, never more than the owner's
    // and its group's reading.
    AtomicFileWriter writer(to, st.st_mode & 0640,
                            ontoItself ? WhenDiskFull::kFail : WhenDiskFull::kReplaceInPlace);
    writer.ExpectLength(static_cast<uint64_t>(st.st_size));
    if (int rc = writer.Open()) return rc;
    if (int rc = CopyStream(in.Get(), writer, progress)) return rc;
    return writer.Commit();
}

uint32_t FileErrorCode(int errnoValue) {
    switch (errnoValue) {
        case 0:
            return 0;
        case ENOENT:
            return 2;
        case ENOTDIR:
            return 3;
        case EACCES:
        case EPERM:
        case EISDIR:
            return 5;
        case EROFS:
            return 19;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return 112;
        default:
            return 1117;
    }
}

}  // namespace platform
