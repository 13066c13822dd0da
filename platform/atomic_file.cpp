#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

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

// Removes what an earlier writer of the same target left when it was killed
// mid-write: its temporary file holds a copy as large as the file, which a
// nearly full disk may need for this write. Only a name in this writer's form
// whose process is gone is removed; a live writer's file, or one of another
// thread of this process, is left alone.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
    Env& env = CurrentEnv();
    std::vector<std::string> names;
    if (env.ReadFolder(folder, names) != 0) return;
    const std::string prefix = "." + name + ".tmp.";
    for (const std::string& entry : names) {
        if (entry.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = entry.substr(prefix.size());
        const size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string::npos || dot > 9) continue;
        if (rest.find_first_not_of("0123456789") != dot) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dot)));
        if (pid <= 0 || pid == getpid() || env.ProcessExists(pid)) continue;
        (void)env.Unlink((folder == "/" ? "" : folder) + "/" + entry);  // another try next time
    }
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

AtomicFileWriter::AtomicFileWriter(std::string target, mode_t newFileMode, WhenDiskFull whenFull)
    : m_strTarget(ResolveTarget(target)), m_newFileMode(newFileMode), m_whenFull(whenFull) {}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::IsDiskFull(int error) const {
    return !m_bInPlace && (error == ENOSPC || error == EDQUOT);
}

int AtomicFileWriter::Open() {
    if (m_fd >= 0) return EBUSY;
    Env& env = CurrentEnv();
    struct stat existing {};
    const bool exists = env.Stat(m_strTarget, existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return EISDIR;
    m_bTargetIsFile = exists && S_ISREG(existing.st_mode);
    const std::string folder = FolderOf(m_strTarget);
    // Room for the suffix within the longest file name a folder allows.
    const std::string name = NameOf(m_strTarget).substr(0, 200);
    RemoveStaleTemporaries(folder, name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = (folder == "/" ? "" : folder) + "/." + name + ".tmp." + UniqueSuffix();
        const int fd =
            env.Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : m_newFileMode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            const int rc = errno;
            return IsDiskFull(rc) ? GoInPlace(rc) : rc;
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

namespace {

// The room a file gives back when cut to nothing: the blocks it occupies, not
// its length, since a sparse file gives back less than it is long; the smaller
// of the two, so that the room counted is certain.
uint64_t Occupied(const struct stat& s) {
    const uint64_t blocks = s.st_blocks > 0 ? static_cast<uint64_t>(s.st_blocks) * 512 : 0;
    return std::min(static_cast<uint64_t>(s.st_size), blocks);
}

// Returns 0 when the first written bytes of the file at from are appended to
// target, else the errno value of the failed call (EIO: from is shorter).
int CopyWritten(Env& env, const std::string& from, int target, uint64_t written) {
    const int copy = env.Open(from, O_RDONLY | O_CLOEXEC, 0);
    if (copy < 0) return errno;
    int rc = 0;
    std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(written, 1 << 20)));
    for (uint64_t done = 0; rc == 0 && done < written;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), written - done));
        const ssize_t n = env.ReadAt(copy, buffer.data(), want, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            rc = n < 0 ? errno : EIO;
            break;
        }
        for (ssize_t put = 0; put < n;) {
            const ssize_t w = env.Write(target, buffer.data() + put, static_cast<size_t>(n - put));
            if (w < 0) {
                if (errno == EINTR) continue;
                rc = errno;
                break;
            }
            put += w;
        }
        done += static_cast<uint64_t>(n);
    }
    env.Close(copy);
    return rc;
}

}  // namespace

bool AtomicFileWriter::InPlaceFits(Env& env, int target, const struct stat& st) const {
    // The old content gives its room up first, then what the temporary file
    // holds is copied over, and only then is the temporary file removed: the
    // disk must hold both the copy and, afterwards, the rest of the content.
    // The free space a disk tells is whole blocks, so a content that fits in
    // bytes fits in blocks; a disk that does not tell its free space, or a
    // content of a length not told, is not written over.
    const std::optional<uint64_t> free = env.FreeSpace(target);
    if (!free || !m_expectedLength) return false;
    struct stat temp {};
    const uint64_t tempHeld = m_fd >= 0 && env.FileStat(m_fd, temp) == 0 ? Occupied(temp) : 0;
    const uint64_t room = *free + Occupied(st);
    return m_written <= room && *m_expectedLength <= room + tempHeld;
}

int AtomicFileWriter::GoInPlace(int cause) {
    if (m_whenFull != WhenDiskFull::kReplaceInPlace || !m_bTargetIsFile) return cause;
    Env& env = CurrentEnv();
    const int target = env.Open(m_strTarget, O_RDWR | O_NOCTTY | O_CLOEXEC, 0);
    if (target < 0) return cause;
    struct stat st {};
    if (env.FileStat(target, st) != 0 || !S_ISREG(st.st_mode) || !InPlaceFits(env, target, st)) {
        env.Close(target);
        return cause;
    }
    const uint64_t written = m_written;
    int rc = env.Truncate(target, 0) == 0 ? 0 : errno;
    if (rc == 0 && written > 0) rc = CopyWritten(env, m_strTemp, target, written);
    // From here on the writer writes the target: the temporary file goes.
    Discard();
    m_fd = target;
    m_bInPlace = true;
    m_startedTo = 0;
    m_waitedTo = 0;
    if (rc != 0) Discard();
    return rc;
}

int AtomicFileWriter::Write(std::span<const char> bytes) {
    if (m_fd < 0) return EBADF;
    Env& env = CurrentEnv();
    while (!bytes.empty()) {
        const ssize_t n = env.Write(m_fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            const int rc = errno;
            if (!IsDiskFull(rc)) return rc;
            if (const int moved = GoInPlace(rc); moved != 0) return moved;
            continue;
        }
        bytes = bytes.subspan(static_cast<size_t>(n));
        m_written += static_cast<uint64_t>(n);
    }
    return 0;
}

ssize_t AtomicFileWriter::CopyFrom(int in, size_t count) {
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    Env& env = CurrentEnv();
    for (;;) {
        const ssize_t n = env.CopyRange(in, m_fd, count);
        if (n >= 0) {
            m_written += static_cast<uint64_t>(n);
            return n;
        }
        const int rc = errno;
        if (!IsDiskFull(rc)) return -1;
        if (const int moved = GoInPlace(rc); moved != 0) {
            errno = moved;
            return -1;
        }
    }
}

void AtomicFileWriter::StartWriteBack() {
    if (m_fd < 0) return;
    Env& env = CurrentEnv();
    const off_t written = env.Seek(m_fd, 0, SEEK_CUR);
    if (written <= static_cast<off_t>(m_startedTo)) return;
    env.StartWriteBack(m_fd, static_cast<off_t>(m_startedTo),
                       written - static_cast<off_t>(m_startedTo));
    m_startedTo = static_cast<uint64_t>(written);
    // Dirty pages are held to a window behind the writing: a long copy that
    // let them pile up would have the kernel throttle it at its own moments,
    // and the rate would fall as the file grows.
    if (m_startedTo - m_waitedTo > kWriteBehindBytes) {
        const uint64_t upto = m_startedTo - kWriteBehindBytes;
        env.WaitWriteBack(m_fd, static_cast<off_t>(m_waitedTo),
                          static_cast<off_t>(upto - m_waitedTo));
        m_waitedTo = upto;
    }
}

int AtomicFileWriter::Stage() {
    if (m_bStaged) return 0;
    if (m_fd < 0) return EBADF;
    Env& env = CurrentEnv();
    int rc = env.Sync(m_fd) == 0 ? 0 : errno;
    // A disk that finds out only now that it is full (delayed allocation,
    // network file systems) is met as at a write.
    if (IsDiskFull(rc) && GoInPlace(rc) == 0) rc = env.Sync(m_fd) == 0 ? 0 : errno;
    if (rc != 0) {
        Discard();
        return rc;
    }
    rc = env.Close(m_fd) == 0 ? 0 : errno;
    m_fd = -1;  // closed even when close reports an error
    if (rc != 0) {
        Discard();
        return rc;
    }
    m_bStaged = true;
    return 0;
}

int AtomicFileWriter::Commit() {
    if (const int rc = Stage(); rc != 0) return rc;
    m_bStaged = false;
    // The target written in place was cut to nothing when the writing went over to it.
    if (m_bInPlace) return 0;
    Env& env = CurrentEnv();
    if (env.Rename(m_strTemp, m_strTarget) != 0) {
        const int rc = errno;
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
