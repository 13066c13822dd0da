#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include "platform/env.h"

namespace platform {
namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write really replaces: through a symbolic link to its target.
std::string ResolveTarget(const std::string& target) {
    Env& env = CurrentEnv();
    struct stat st {};
    if (env.LinkStat(target, st) == 0 && S_ISLNK(st.st_mode)) {
        if (auto real = env.RealPath(target)) return std::move(*real);
    }
    return target;
}

std::string UniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 rng{std::random_device{}()};
    return std::to_string(getpid()) + "." + std::to_string(counter++) + "." +
           std::to_string(rng() % 1000000007ULL);
}

int SyncFolder(const std::string& folder) {
    Env& env = CurrentEnv();
    const int dfd = env.Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dfd < 0) return errno;
    const int rc = env.Sync(dfd) == 0 ? 0 : errno;
    env.Close(dfd);
    // Some file systems cannot sync a folder; the rename itself has happened.
    return rc == EINVAL ? 0 : rc;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string target, mode_t newFileMode)
    : m_strTarget(ResolveTarget(target)), m_newFileMode(newFileMode) {}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

int AtomicFileWriter::Open() {
    if (m_fd >= 0) return EBUSY;
    Env& env = CurrentEnv();
    struct stat existing {};
    const bool exists = env.Stat(m_strTarget, existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return EISDIR;
    const std::string folder = FolderOf(m_strTarget);
    // Room for the suffix within the longest file name a folder allows.
    const std::string name = NameOf(m_strTarget).substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = (folder == "/" ? "" : folder) + "/." + name + ".tmp." + UniqueSuffix();
        const int fd =
            env.Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : m_newFileMode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        m_fd = fd;
        m_strTemp = std::move(temp);
        if (exists) {
            if (existing.st_uid != env.EffectiveUser() || existing.st_gid != env.EffectiveGroup())
                (void)env.ChangeOwner(m_fd, existing.st_uid,
                                      existing.st_gid);  // best effort, as the owner allows
            if (env.ChangeMode(m_fd, existing.st_mode & 07777) != 0) {
                const int rc = errno;
                Discard();
                return rc;
            }
        }
        return 0;
    }
    return EEXIST;
}

int AtomicFileWriter::Write(std::span<const char> bytes) {
    if (m_fd < 0) return EBADF;
    Env& env = CurrentEnv();
    while (!bytes.empty()) {
        const ssize_t n = env.Write(m_fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return 0;
}

void AtomicFileWriter::StartWriteBack() {
    if (m_fd < 0) return;
    Env& env = CurrentEnv();
    const off_t written = env.Seek(m_fd, 0, SEEK_CUR);
    if (written <= static_cast<off_t>(m_startedTo)) return;
    env.StartWriteBack(m_fd, static_cast<off_t>(m_startedTo),
                       written - static_cast<off_t>(m_startedTo));
    m_startedTo = static_cast<uint64_t>(written);
}

int AtomicFileWriter::Commit() {
    if (m_fd < 0) return EBADF;
    Env& env = CurrentEnv();
    int rc = env.Sync(m_fd) == 0 ? 0 : errno;
    if (env.Close(m_fd) != 0 && rc == 0) rc = errno;
    m_fd = -1;
    if (rc == 0 && env.Rename(m_strTemp, m_strTarget) != 0) rc = errno;
    if (rc != 0) {
        Discard();
        return rc;
    }
    m_strTemp.clear();
    // The target is replaced now; a folder that cannot be synced only leaves
    // the rename's durability to the file system.
    (void)SyncFolder(FolderOf(m_strTarget));
    return 0;
}

void AtomicFileWriter::Discard() {
    Env& env = CurrentEnv();
    if (m_fd >= 0) {
        env.Close(m_fd);
        m_fd = -1;
    }
    if (!m_strTemp.empty()) {
        env.Unlink(m_strTemp);
        m_strTemp.clear();
    }
}

int WriteFileAtomically(const std::string& path, std::span<const char> content) {
    AtomicFileWriter writer(path);
    if (int rc = writer.Open()) return rc;
    if (int rc = writer.Write(content)) return rc;
    return writer.Commit();
}

}  // namespace platform
