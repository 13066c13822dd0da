#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/atomic_file.h"

namespace platform {
namespace {

std::mutex g_mutex;
std::optional<uint64_t> g_copyFault;

std::optional<uint64_t> CopyFault() {
    std::lock_guard lock(g_mutex);
    return g_copyFault;
}

constexpr size_t kChunk = 1 << 20;

// Owns a descriptor for the length of a scope.
class ScopedFd {
  public:
    explicit ScopedFd(int fd) : m_fd(fd) {}
    ~ScopedFd() {
        if (m_fd >= 0) close(m_fd);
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
    const int out = writer.Fd();
    const auto fault = CopyFault();
    uint64_t copied = 0;
    bool inKernel = true;
    std::vector<char> buffer;
    for (;;) {
        size_t want = kChunk;
        if (fault) {
            if (copied >= *fault) return ENOSPC;
            want = static_cast<size_t>(std::min<uint64_t>(want, *fault - copied));
        }
        ssize_t n = -1;
        if (inKernel) {
            n = copy_file_range(in, nullptr, out, nullptr, want, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                          errno == EOPNOTSUPP || errno == EPERM || errno == EBADF)) {
                if (copied != 0) return errno;  // positions are no longer known to agree
                inKernel = false;
                continue;
            }
        } else {
            if (buffer.empty()) buffer.resize(kChunk);
            n = read(in, buffer.data(), want);
            if (n > 0) {
                for (ssize_t done = 0; done < n;) {
                    const ssize_t w =
                        write(out, buffer.data() + done, static_cast<size_t>(n - done));
                    if (w < 0) {
                        if (errno == EINTR) continue;
                        return errno;
                    }
                    done += w;
                }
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
    // The program never changes its effective user, so it is asked once.
    static const uid_t kEffectiveUser = geteuid();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // A plain file its owner may read opens for its owner: one look at the
    // file answers the test. Anything else is opened, as the test says.
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IRUSR) != 0 && st.st_uid == kEffectiveUser)
        return true;
    // Non-blocking, so that a pipe or a device cannot hold the test up.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened {};
    const bool ok = fstat(fd, &opened) == 0 && !S_ISDIR(opened.st_mode);
    close(fd);
    return ok;
}

std::optional<uint64_t> FileLength(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

int CopyFileReplace(const std::string& from, const std::string& to) {
    return CopyFileReplace(from, to, CopyProgress());
}

int CopyFileReplace(const std::string& from, const std::string& to, const CopyProgress& progress) {
    // Opened without waiting, so that a pipe named as the source cannot hold
    // the copy up; only plain files are copied.
    ScopedFd in(open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.Get() < 0) return errno;
    struct stat st {};
    if (fstat(in.Get(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (fcntl(in.Get(), F_SETFL, fcntl(in.Get(), F_GETFL) & ~O_NONBLOCK) != 0) return errno;
    AtomicFileWriter writer(to, st.st_mode & 0777);
    if (int rc = writer.Open()) return rc;
    if (int rc = CopyStream(in.Get(), writer, progress)) return rc;
    return writer.Commit();
}

void SetCopyFaultForTesting(std::optional<uint64_t> failAfterBytes) {
    std::lock_guard lock(g_mutex);
    g_copyFault = failAfterBytes;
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
