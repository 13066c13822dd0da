#include "zancommon/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace zantir::common {
namespace {

constexpr size_t kCopyChunk = 1 << 20;

int WriteAll(int fd, std::span<const uint8_t> data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        data = data.subspan(static_cast<size_t>(n));
    }
    return 0;
}

// An open descriptor, closed on destruction.
class Fd {
  public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Returns the descriptor (negative when the open failed).
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

}  // namespace

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Discard() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_strTemp.empty()) ::unlink(m_strTemp.c_str());
    m_strTemp.clear();
}

int AtomicFileWriter::Open(const std::string& path, unsigned mode) {
    Discard();
    m_strPath = path;
    std::string temp = path + ".tmpXXXXXX";
    m_fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (m_fd < 0) return errno;
    m_strTemp = std::move(temp);
    if (::fchmod(m_fd, static_cast<mode_t>(mode)) != 0) {
        const int e = errno;
        Discard();
        return e;
    }
    return 0;
}

int AtomicFileWriter::Append(std::span<const uint8_t> data) {
    return m_fd < 0 ? EBADF : WriteAll(m_fd, data);
}

int AtomicFileWriter::SetLength(uint64_t length) {
    if (m_fd < 0) return EBADF;
    return ::ftruncate(m_fd, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

int AtomicFileWriter::Commit() {
    if (m_fd < 0) return EBADF;
    int e = ::fsync(m_fd) == 0 ? 0 : errno;
    if (::close(m_fd) != 0 && e == 0) e = errno;
    m_fd = -1;
    if (e == 0 && ::rename(m_strTemp.c_str(), m_strPath.c_str()) != 0) e = errno;
    if (e != 0) {
        Discard();
        return e;
    }
    m_strTemp.clear();
    return SyncParentFolder(m_strPath);
}

int SyncParentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) return errno;
    return ::fsync(fd.Get()) == 0 ? 0 : errno;
}

int ReplaceFile(const std::string& path, std::span<const uint8_t> data, unsigned mode) {
    AtomicFileWriter out;
    if (const int e = out.Open(path, mode)) return e;
    if (const int e = out.Append(data)) return e;
    return out.Commit();
}

int ReplaceFileSized(const std::string& path, std::span<const uint8_t> head, uint64_t length,
                     unsigned mode) {
    AtomicFileWriter out;
    if (const int e = out.Open(path, mode)) return e;
    if (const int e = out.Append(head)) return e;
    if (length > head.size()) {
        if (const int e = out.SetLength(length)) return e;
    }
    return out.Commit();
}

int ReplaceFileWithCopy(const std::string& source, const std::string& target, unsigned mode) {
    Fd in(::open(source.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (in.Get() < 0) return errno;
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    AtomicFileWriter out;
    if (const int e = out.Open(target, mode)) return e;
    std::vector<uint8_t> buffer(kCopyChunk);
    for (;;) {
        const ssize_t n = ::read(in.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        if (const int e = out.Append(std::span(buffer).first(static_cast<size_t>(n)))) return e;
    }
    return out.Commit();
}

}  // namespace zantir::common
