#include "zancommon/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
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

// Returns false when no process pid exists, or only its exit status waits
// for its parent (a killed writer not yet reaped).
bool ProcessExists(pid_t pid) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() || line[end + 2] != 'Z';
}

// Removes what an earlier writer of path left when it was killed mid-write:
// its temporary file, as large as the file, may hold the room this write
// needs. Only a name in this writer's form whose process is gone is removed.
void RemoveStaleTemporaries(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    const std::string prefix =
        (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp.";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string::npos || dot > 9) continue;
        if (rest.find_first_not_of("0123456789") != dot) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dot)));
        if (pid <= 0 || pid == ::getpid() || ProcessExists(pid)) continue;
        stale.push_back((folder == "/" ? "" : folder) + "/" + name);
    }
    ::closedir(dir);
    for (const std::string& file : stale) ::unlink(file.c_str());  // another try next time
}

}  // namespace

mode_t CreationMask() {
    // Read from the kernel's account of the process: setting the mask to
    // learn it would change it for a moment under other threads.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "Umask:") != 0) continue;
        char* end = nullptr;
        const unsigned long mask = std::strtoul(line.c_str() + 6, &end, 8);
        if (end != line.c_str() + 6 && mask <= 0777) return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}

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
    RemoveStaleTemporaries(path);
    // The writer's process id in the name tells a later writer whether it is still at work.
    std::string temp = path + ".tmp." + std::to_string(::getpid()) + ".XXXXXX";
    m_fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (m_fd < 0) return errno;
    m_strTemp = std::move(temp);
    // As open(2) would make it: the file mode creation mask takes away what
    // the user does not grant.
    if (::fchmod(m_fd, static_cast<mode_t>(mode) & 07777 & ~CreationMask()) != 0) {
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
