/*
 * Reads files whole and keeps their parsed documents by path, so that an unchanged file costs one
 * stat call. Load holds the mutex throughout: it compares the file's identity and times with the
 * entry kept, and on a mismatch drops that entry, reads through ReadWholeFile, parses and stores
 * the result. Callers share the document by pointer, so dropping an entry never takes it from
 * under them.
 */
#include "platform/profile_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/env.h"

namespace platform {
namespace {

int64_t Nanoseconds(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

FileReadStatus ReadWholeFile(const std::string& path, std::string& text, struct stat* stOut) {
    text.clear();
    Env& env = CurrentEnv();
    // O_NONBLOCK keeps a named pipe without a writer from blocking the open; the file type is only
    // checked afterwards, on the descriptor.
    const int fd = env.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? FileReadStatus::kMissing
                                                   : FileReadStatus::kError;
    struct stat st {};
    FileReadStatus status = FileReadStatus::kOk;
    int cause = 0;
    if (env.FileStat(fd, st) != 0) {
        cause = errno;
        status = FileReadStatus::kError;
    } else if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxProfileFileSize) {
        cause = S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? EFBIG : EINVAL;
        status = FileReadStatus::kError;
    } else {
        text.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // Read to the end even when the file grew since fstat, within the limit.
        for (;;) {
            if (got == text.size()) {
                if (text.size() >= kMaxProfileFileSize) {
                    cause = EFBIG;
                    status = FileReadStatus::kError;
                    break;
                }
                // A full buffer does not prove the end, only a read of 0 does: a 100-byte file
                // fills 100, grows to 4196, reads 0 and is cut back to 100.
                text.resize(text.size() + 4096);
            }
            const ssize_t n = env.Read(fd, text.data() + got, text.size() - got);
            if (n < 0) {
                if (errno == EINTR) continue;
                cause = errno;
                status = FileReadStatus::kError;
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        text.resize(got);
    }
    if (stOut) *stOut = st;
    env.Close(fd);
    if (status != FileReadStatus::kOk) text.clear();
    // Set last, because closing the file may change errno and callers read the cause from there.
    if (status == FileReadStatus::kError) errno = cause != 0 ? cause : EIO;
    return status;
}

bool ProfileCache::FileKey::operator==(const FileKey& o) const {
    return dev == o.dev && ino == o.ino && size == o.size &&
           Nanoseconds(mtime) == Nanoseconds(o.mtime) && Nanoseconds(ctime) == Nanoseconds(o.ctime);
}

ProfileCache::FileKey ProfileCache::KeyOf(const struct stat& st) {
    return FileKey{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

std::shared_ptr<const ProfileDocument> ProfileCache::Load(const std::string& path, int* error) {
    struct stat st {};
    std::lock_guard lock(m_mutex);
    if (error) *error = 0;
    if (CurrentEnv().Stat(path, st) != 0) {
        if (error && errno != ENOENT && errno != ENOTDIR) *error = errno;
        m_mapEntries.erase(path);
        return nullptr;
    }
    if (const auto it = m_mapEntries.find(path); it != m_mapEntries.end()) {
        if (it->second.trusted && it->second.key == KeyOf(st)) return it->second.doc;
        m_mapEntries.erase(it);
    }
    std::string text;
    struct stat readSt {};
    switch (ReadWholeFile(path, text, &readSt)) {
        case FileReadStatus::kOk:
            break;
        case FileReadStatus::kMissing:
            return nullptr;
        case FileReadStatus::kError:
            // Taken before any other call can overwrite what ReadWholeFile left in errno.
            if (error) *error = errno;
            return nullptr;
    }
    auto doc = std::make_shared<const ProfileDocument>(ProfileDocument::Parse(std::move(text)));
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // With a change at 10.0 s, a read at 11.5 s is not trusted and one at 12.5 s is. A change time
    // ahead of the clock gives a negative difference, so it is not trusted either.
    const bool trusted = Nanoseconds(now) - Nanoseconds(readSt.st_ctim) > kRacyWindowNs;
    if (m_mapEntries.size() >= kMaxEntries) m_mapEntries.erase(m_mapEntries.begin());
    // The key comes from the descriptor that was read, not from the earlier look at the path, so a
    // file swapped in between cannot lend its identity to other bytes.
    m_mapEntries[path] = Entry{KeyOf(readSt), trusted, doc};
    return doc;
}

void ProfileCache::Forget(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_mapEntries.erase(path);
}

ProfileCache& ProfileCache::Instance() {
    static ProfileCache cache;
    return cache;
}

}  // namespace platform
