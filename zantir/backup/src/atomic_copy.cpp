#include "atomic_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace zantir::backup {
namespace {

constexpr size_t kChunk = 1 << 20;

class Fd {
  public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    // Closes now; returns 0 or errno.
    int Close() {
        const int fd = m_fd;
        m_fd = -1;
        return close(fd) == 0 ? 0 : errno;
    }

  private:
    int m_fd;
};

int WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

int CopyContent(int in, int out) {
    std::vector<char> buffer(kChunk);
    for (;;) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (const int rc = WriteAll(out, buffer.data(), static_cast<size_t>(n))) return rc;
    }
}

// Makes a rename inside folder durable.
void SyncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

std::string ErrnoText(int err) { return std::strerror(err); }

BackupStatus CopyFileAtomic(const std::string& from, const std::string& to) {
    Fd in(open(from.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (in.Get() < 0) return BackupStatus::Error("cannot read '" + from + "': " + ErrnoText(errno));
    struct stat st {};
    if (fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return BackupStatus::Error("'" + from + "' is not a regular file");
    }
    const std::string temp = to + ".part." + std::to_string(getpid());
    Fd out(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out.Get() < 0)
        return BackupStatus::Error("cannot create '" + temp + "': " + ErrnoText(errno));
    int rc = CopyContent(in.Get(), out.Get());
    if (rc == 0 && fsync(out.Get()) != 0) rc = errno;
    if (const int closed = out.Close(); rc == 0) rc = closed;
    if (rc == 0 && rename(temp.c_str(), to.c_str()) != 0) rc = errno;
    if (rc != 0) {
        unlink(temp.c_str());
        return BackupStatus::Error("cannot copy '" + from + "' to '" + to + "': " + ErrnoText(rc));
    }
    SyncFolderOf(to);
    return BackupStatus::Ok();
}

}  // namespace zantir::backup
