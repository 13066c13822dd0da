// A platform Env for tests: it fails chosen calls the way a full disk, a bad
// sector or a locked file would, keeps a small model of a disk's free space,
// and answers the program folder, language, version and user as the test
// sets them. It is the platform's Env for as long as it lives; whatever it is
// not told passes on to the real system. Faults on a descriptor's reads and
// writes know its path only when it was opened while the FaultEnv lived.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/env.h"

namespace testsupport {

// The kinds of call a FaultEnv can make fail.
enum class EnvCall {
    kOpen,
    kRead,   // Read, ReadAt and the reading side of CopyRange
    kWrite,  // Write and the writing side of CopyRange
    kSync,
    kTruncate,
    kRename,  // matched against both names
    kUnlink,
    kStat,  // Stat and LinkStat
    kReadFolder,
};

// One hint or wait about the disk's writing of a file's range.
struct WriteBackCall {
    bool wait = false;  // WaitWriteBack, else StartWriteBack
    uint64_t offset = 0;
    uint64_t length = 0;
};

// One injected failure.
struct EnvFault {
    EnvCall call;
    int error;             // the errno value the call fails with
    std::string pathPart;  // only calls on a path holding this text; empty: any path
    unsigned nth = 1;      // the first matching call that fails: 1 is the next one
    unsigned times = 1;    // matching calls that fail from there on; 0: every one
    int openFlags = 0;     // kOpen only: only opens with all these flags (O_CREAT, ...)
};

class FaultEnv : public platform::PosixEnv {
  public:
    FaultEnv() : m_pPrevious(platform::InstallEnv(this)) {}
    ~FaultEnv() override { platform::InstallEnv(m_pPrevious); }
    FaultEnv(const FaultEnv&) = delete;
    FaultEnv& operator=(const FaultEnv&) = delete;

    // Adds a failure; the first fault that matches a call decides.
    void Inject(EnvFault fault) {
        std::lock_guard lock(m_mutex);
        m_arrFaults.push_back({std::move(fault), 0});
    }
    // Puts the files whose path holds pathPart on a disk with bytes free:
    // writes that grow them take from it, truncating and removing them gives
    // back the room they occupy (a sparse file's holes give nothing), and a write that does not fit
    // writes what does, then fails with error (ENOSPC, EDQUOT). nullopt: room without end again.
    void SetFreeSpace(std::optional<uint64_t> bytes, std::string pathPart = "",
                      int error = ENOSPC) {
        std::lock_guard lock(m_mutex);
        m_free = bytes;
        m_strDiskPart = std::move(pathPart);
        m_nDiskError = error;
    }
    // Makes FreeSpace answer nullopt (the file system does not tell) for the
    // files whose path holds pathPart; nullopt: it answers again.
    void HideFreeSpace(std::optional<std::string> pathPart) {
        std::lock_guard lock(m_mutex);
        m_hiddenFreePart = std::move(pathPart);
    }
    // Returns the bytes the modelled disk has free (nullopt: no model).
    std::optional<uint64_t> FreeSpace() const {
        std::lock_guard lock(m_mutex);
        return m_free;
    }
    // Makes every read of a path holding pathPart return at most maxBytes
    // (0 ends it).
    void ShortReads(size_t maxBytes, std::string pathPart = "") {
        std::lock_guard lock(m_mutex);
        m_nShortRead = maxBytes;
        m_strShortPart = std::move(pathPart);
    }
    // Makes the bytes [offset, offset + length) of the files whose path holds
    // pathPart unreadable, as a bad sector: a read that reaches them returns
    // what comes before them, a read that starts in them fails with EIO.
    void BadSector(std::string pathPart, uint64_t offset, uint64_t length) {
        std::lock_guard lock(m_mutex);
        m_arrBadSectors.push_back({std::move(pathPart), offset, length});
    }
    // Ends every fault, the disk model, short reads, bad sectors and hidden
    // free space.
    void Heal() {
        std::lock_guard lock(m_mutex);
        m_arrFaults.clear();
        m_free.reset();
        m_nShortRead = 0;
        m_arrBadSectors.clear();
        m_hiddenFreePart.reset();
    }
    // Returns how many calls of the kind were made on a path holding pathPart.
    unsigned Calls(EnvCall call, std::string_view pathPart = "") const {
        std::lock_guard lock(m_mutex);
        unsigned n = 0;
        for (const auto& [c, path] : m_arrCalls)
            if (c == call && path.find(pathPart) != std::string::npos) ++n;
        return n;
    }
    // Returns the write-back hints and waits on paths holding pathPart, in order.
    std::vector<WriteBackCall> WriteBacks(std::string_view pathPart) const {
        std::lock_guard lock(m_mutex);
        std::vector<WriteBackCall> calls;
        for (const auto& [path, call] : m_arrWriteBacks)
            if (path.find(pathPart) != std::string::npos) calls.push_back(call);
        return calls;
    }
    // Returns how many injected failures, full-disk refusals and bad-sector
    // reads have struck.
    unsigned Failures() const {
        std::lock_guard lock(m_mutex);
        return m_nFailures;
    }

    // Makes ProgramFolder answer folder (nullopt: the real one).
    void SetProgramFolder(std::optional<std::string> folder) {
        std::lock_guard lock(m_mutex);
        m_programFolder = std::move(folder);
    }
    // Makes LanguageCode answer code exactly (nullopt: the locale's).
    void SetLanguageCode(std::optional<std::string> code) {
        std::lock_guard lock(m_mutex);
        m_language = std::move(code);
    }
    // Makes GetVersionInfo answer version, nullopt meaning the system does
    // not tell.
    void SetVersionInfo(std::optional<platform::VersionInfo> version) {
        std::lock_guard lock(m_mutex);
        m_version = version;
    }
    // Makes GetVersionInfo read the system again.
    void UseRealVersionInfo() {
        std::lock_guard lock(m_mutex);
        m_version.reset();
    }
    // Makes the process look as if it ran as user (nullopt: the real one).
    void SetEffectiveUser(std::optional<uid_t> user) {
        std::lock_guard lock(m_mutex);
        m_user = user;
    }

    int Open(const std::string& path, int flags, mode_t mode) override {
        std::lock_guard lock(m_mutex);
        if (Strikes(EnvCall::kOpen, path, flags)) return -1;
        // Opening with O_TRUNC gives the old length back.
        const uint64_t freed = (flags & O_TRUNC) != 0 ? Length(path) : 0;
        const int fd = PosixEnv::Open(path, flags, mode);
        if (fd >= 0) {
            m_mapPaths[fd] = path;
            if (m_free) *m_free += freed;
        }
        return fd;
    }
    int Close(int fd) override {
        std::lock_guard lock(m_mutex);
        m_mapPaths.erase(fd);
        return PosixEnv::Close(fd);
    }
    ssize_t Read(int fd, void* buffer, size_t count) override {
        std::lock_guard lock(m_mutex);
        const std::string path = PathOf(fd);
        if (Strikes(EnvCall::kRead, path)) return -1;
        const std::optional<size_t> readable =
            Readable(path, PosixEnv::Seek(fd, 0, SEEK_CUR), count);
        if (!readable) return -1;
        return PosixEnv::Read(fd, buffer, Shortened(path, *readable));
    }
    ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset) override {
        std::lock_guard lock(m_mutex);
        const std::string path = PathOf(fd);
        if (Strikes(EnvCall::kRead, path)) return -1;
        const std::optional<size_t> readable = Readable(path, offset, count);
        if (!readable) return -1;
        return PosixEnv::ReadAt(fd, buffer, Shortened(path, *readable), offset);
    }
    ssize_t Write(int fd, const void* buffer, size_t count) override {
        std::lock_guard lock(m_mutex);
        const std::string path = PathOf(fd);
        if (Strikes(EnvCall::kWrite, path)) return -1;
        const Extent extent = ExtentOf(fd, path);
        const std::optional<size_t> fits = Fitting(extent, count);
        if (!fits) return -1;
        const ssize_t n = PosixEnv::Write(fd, buffer, *fits);
        Grew(extent, n);
        return n;
    }
    ssize_t CopyRange(int in, int out, size_t count) override {
        std::lock_guard lock(m_mutex);
        const std::string from = PathOf(in);
        const std::string to = PathOf(out);
        if (Strikes(EnvCall::kRead, from) || Strikes(EnvCall::kWrite, to)) return -1;
        const std::optional<size_t> readable =
            Readable(from, PosixEnv::Seek(in, 0, SEEK_CUR), count);
        if (!readable) return -1;
        const Extent extent = ExtentOf(out, to);
        const std::optional<size_t> fits = Fitting(extent, Shortened(from, *readable));
        if (!fits) return -1;
        const ssize_t n = PosixEnv::CopyRange(in, out, *fits);
        Grew(extent, n);
        return n;
    }
    void StartWriteBack(int fd, off_t offset, off_t length) override {
        NoteWriteBack(fd, {false, static_cast<uint64_t>(offset), static_cast<uint64_t>(length)});
        PosixEnv::StartWriteBack(fd, offset, length);
    }
    void WaitWriteBack(int fd, off_t offset, off_t length) override {
        NoteWriteBack(fd, {true, static_cast<uint64_t>(offset), static_cast<uint64_t>(length)});
        PosixEnv::WaitWriteBack(fd, offset, length);
    }
    int Sync(int fd) override {
        std::lock_guard lock(m_mutex);
        if (Strikes(EnvCall::kSync, PathOf(fd))) return -1;
        return PosixEnv::Sync(fd);
    }
    int Truncate(int fd, off_t length) override {
        std::lock_guard lock(m_mutex);
        const std::string path = PathOf(fd);
        if (Strikes(EnvCall::kTruncate, path)) return -1;
        struct stat st {};
        const bool known = OnDisk(path) && m_free && PosixEnv::FileStat(fd, st) == 0;
        if (known && length > st.st_size && static_cast<uint64_t>(length - st.st_size) > *m_free) {
            ++m_nFailures;
            errno = m_nDiskError;
            return -1;
        }
        const int rc = PosixEnv::Truncate(fd, length);
        if (rc == 0 && known) {
            if (length > st.st_size)
                *m_free -= static_cast<uint64_t>(length - st.st_size);
            else
                *m_free += std::min(static_cast<uint64_t>(st.st_size - length), Occupied(st));
        }
        return rc;
    }
    int Stat(const std::string& path, struct stat& st) override {
        std::lock_guard lock(m_mutex);
        if (Strikes(EnvCall::kStat, path)) return -1;
        return PosixEnv::Stat(path, st);
    }
    int LinkStat(const std::string& path, struct stat& st) override {
        std::lock_guard lock(m_mutex);
        if (Strikes(EnvCall::kStat, path)) return -1;
        return PosixEnv::LinkStat(path, st);
    }
    int Rename(const std::string& from, const std::string& to) override {
        std::lock_guard lock(m_mutex);
        if (Strikes(EnvCall::kRename, from + "\n" + to)) return -1;
        const uint64_t freed = Releasable(to);
        const int rc = PosixEnv::Rename(from, to);
        if (rc == 0 && m_free) *m_free += freed;
        return rc;
    }
    int Unlink(const std::string& path) override {
        std::lock_guard lock(m_mutex);
        if (Strikes(EnvCall::kUnlink, path)) return -1;
        const uint64_t freed = Releasable(path);
        const int rc = PosixEnv::Unlink(path);
        if (rc == 0 && m_free) *m_free += freed;
        return rc;
    }
    int ReadFolder(const std::string& folder, std::vector<std::string>& names) override {
        std::lock_guard lock(m_mutex);
        if (Strikes(EnvCall::kReadFolder, folder)) return -1;
        return PosixEnv::ReadFolder(folder, names);
    }
    std::optional<uint64_t> FreeSpace(int fd) override {
        {
            std::lock_guard lock(m_mutex);
            const std::string path = PathOf(fd);
            if (m_hiddenFreePart && path.find(*m_hiddenFreePart) != std::string::npos)
                return std::nullopt;
            if (OnDisk(path)) return m_free;
        }
        return PosixEnv::FreeSpace(fd);
    }
    uid_t EffectiveUser() override {
        {
            std::lock_guard lock(m_mutex);
            if (m_user) return *m_user;
        }
        return PosixEnv::EffectiveUser();
    }
    std::string ProgramFolder() override {
        {
            std::lock_guard lock(m_mutex);
            if (m_programFolder) return *m_programFolder;
        }
        return PosixEnv::ProgramFolder();
    }
    std::string LanguageCode() override {
        {
            std::lock_guard lock(m_mutex);
            if (m_language) return *m_language;
        }
        return PosixEnv::LanguageCode();
    }
    std::optional<platform::VersionInfo> GetVersionInfo() override {
        {
            std::lock_guard lock(m_mutex);
            if (m_version) return *m_version;
        }
        return PosixEnv::GetVersionInfo();
    }

  private:
    struct BadRange {
        std::string pathPart;
        uint64_t offset;
        uint64_t length;
    };
    struct Armed {
        EnvFault fault;
        unsigned seen;  // matching calls so far
    };

    std::string PathOf(int fd) const {
        const auto it = m_mapPaths.find(fd);
        return it == m_mapPaths.end() ? std::string() : it->second;
    }
    bool OnDisk(const std::string& path) const {
        return m_free.has_value() && path.find(m_strDiskPart) != std::string::npos;
    }

    // Records the call; returns true (errno set) when a fault strikes it.
    bool Strikes(EnvCall call, const std::string& path, int flags = 0) {
        m_arrCalls.emplace_back(call, path);
        for (Armed& armed : m_arrFaults) {
            const EnvFault& f = armed.fault;
            if (f.call != call || path.find(f.pathPart) == std::string::npos) continue;
            if (call == EnvCall::kOpen && (flags & f.openFlags) != f.openFlags) continue;
            const unsigned n = ++armed.seen;
            if (n < f.nth || (f.times != 0 && n >= f.nth + f.times)) continue;
            ++m_nFailures;
            errno = f.error;
            return true;
        }
        return false;
    }

    // Returns the bytes of a read of count at offset that come before a bad
    // sector, or nullopt (errno EIO) for a read that starts in one.
    std::optional<size_t> Readable(const std::string& path, off_t offset, size_t count) {
        if (offset < 0) return count;
        const uint64_t from = static_cast<uint64_t>(offset);
        for (const BadRange& bad : m_arrBadSectors) {
            if (path.find(bad.pathPart) == std::string::npos) continue;
            if (from >= bad.offset && from < bad.offset + bad.length) {
                ++m_nFailures;
                errno = EIO;
                return std::nullopt;
            }
            if (from < bad.offset && from + count > bad.offset)
                count = static_cast<size_t>(bad.offset - from);
        }
        return count;
    }

    size_t Shortened(const std::string& path, size_t count) const {
        if (m_nShortRead == 0 || path.find(m_strShortPart) == std::string::npos) return count;
        return std::min(count, m_nShortRead);
    }

    // Where a write on a file of the modelled disk starts, and the file's length.
    struct Extent {
        bool onDisk = false;
        uint64_t pos = 0;
        uint64_t size = 0;
    };
    Extent ExtentOf(int fd, const std::string& path) {
        Extent e;
        struct stat st {};
        const off_t pos = PosixEnv::Seek(fd, 0, SEEK_CUR);
        if (!OnDisk(path) || pos < 0 || PosixEnv::FileStat(fd, st) != 0) return e;
        e.onDisk = true;
        e.pos = static_cast<uint64_t>(pos);
        e.size = static_cast<uint64_t>(st.st_size);
        return e;
    }
    // Returns the bytes of a write of count that the modelled disk takes, or
    // nullopt (errno set) when not one byte fits.
    std::optional<size_t> Fitting(const Extent& e, size_t count) {
        if (!e.onDisk || count == 0) return count;
        const uint64_t room = (e.pos < e.size ? e.size - e.pos : 0) + *m_free;
        if (room == 0) {
            ++m_nFailures;
            errno = m_nDiskError;
            return std::nullopt;
        }
        return static_cast<size_t>(std::min<uint64_t>(count, room));
    }
    // Takes from the disk what a write of n bytes added past the file's end.
    void Grew(const Extent& e, ssize_t n) {
        if (!e.onDisk || n <= 0 || !m_free) return;
        const uint64_t end = e.pos + static_cast<uint64_t>(n);
        const uint64_t added = end > std::max(e.size, e.pos) ? end - std::max(e.size, e.pos) : 0;
        // A write past the end leaves a hole that takes nothing.
        *m_free -= std::min(*m_free, added);
    }
    // Returns the length of a plain file of the modelled disk, else 0.
    uint64_t Length(const std::string& path) {
        struct stat st {};
        if (!OnDisk(path) || PosixEnv::Stat(path, st) != 0 || !S_ISREG(st.st_mode)) return 0;
        return Occupied(st);
    }
    // Returns the room a plain file takes: its length, less its holes.
    static uint64_t Occupied(const struct stat& st) {
        const uint64_t blocks = st.st_blocks > 0 ? static_cast<uint64_t>(st.st_blocks) * 512 : 0;
        return std::min(static_cast<uint64_t>(st.st_size), blocks);
    }

    // Returns the bytes removing the name would give back to the modelled disk.
    uint64_t Releasable(const std::string& path) {
        struct stat st {};
        if (!OnDisk(path) || PosixEnv::LinkStat(path, st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_nlink != 1)
            return 0;
        return Occupied(st);
    }

    void NoteWriteBack(int fd, WriteBackCall call) {
        std::lock_guard lock(m_mutex);
        m_arrWriteBacks.emplace_back(PathOf(fd), call);
    }

    platform::Env* m_pPrevious;
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, WriteBackCall>> m_arrWriteBacks;
    std::vector<Armed> m_arrFaults;
    std::vector<BadRange> m_arrBadSectors;
    std::vector<std::pair<EnvCall, std::string>> m_arrCalls;
    std::unordered_map<int, std::string> m_mapPaths;
    unsigned m_nFailures = 0;
    std::optional<uint64_t> m_free;
    std::string m_strDiskPart;
    std::optional<std::string> m_hiddenFreePart;
    int m_nDiskError = ENOSPC;
    size_t m_nShortRead = 0;
    std::string m_strShortPart;
    std::optional<std::string> m_programFolder;
    std::optional<std::string> m_language;
    std::optional<std::optional<platform::VersionInfo>> m_version;
    std::optional<uid_t> m_user;
};

}  // namespace testsupport
