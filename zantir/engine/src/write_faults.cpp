#include "write_faults.h"

#if ZANTIR_TEST_HOOKS

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace zantir {
namespace {

constexpr uint64_t kPage = 4096;

using FileId = std::pair<dev_t, ino_t>;

struct Limit {
    uint64_t room = 0;
    std::optional<uint64_t> base;  // bytes on disk when the limit first met a write
};

// The list as last read, and the limits it names by file identity (a file
// renamed over a listed one is another file, without a limit).
struct Faults {
    std::mutex mutex;
    std::string listPath;
    ino_t listIno = 0;
    timespec listTime{};
    off_t listSize = -1;
    std::map<FileId, Limit> limits;
    std::set<FileId> failingSyncs;
};

Faults& State() {
    static Faults* faults = new Faults();  // lives to process end, like the files it limits
    return *faults;
}

// Reads the list again when it is another file or has changed since.
void Reload(Faults& f, const std::string& listPath) {
    struct stat st {};
    if (::stat(listPath.c_str(), &st) != 0) {
        f.limits.clear();
        f.failingSyncs.clear();
        f.listSize = -1;
        return;
    }
    if (listPath == f.listPath && st.st_ino == f.listIno && st.st_size == f.listSize &&
        st.st_mtim.tv_sec == f.listTime.tv_sec && st.st_mtim.tv_nsec == f.listTime.tv_nsec)
        return;
    f.listPath = listPath;
    f.listIno = st.st_ino;
    f.listSize = st.st_size;
    f.listTime = st.st_mtim;
    std::map<FileId, Limit> limits;
    std::set<FileId> failingSyncs;
    std::ifstream in(listPath);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        uint64_t room = 0;
        std::string path;
        const bool sync = line.rfind("sync ", 0) == 0;
        if (sync) words.ignore(5);
        if ((!sync && !(words >> room)) || !(words >> std::ws) || !std::getline(words, path) ||
            path.empty())
            continue;
        struct stat target {};
        if (::stat(path.c_str(), &target) != 0) continue;
        const FileId id{target.st_dev, target.st_ino};
        if (sync) {
            failingSyncs.insert(id);
            continue;
        }
        Limit limit;
        limit.room = room;
        // A limit that stays as it was keeps counting from where it began.
        if (auto old = f.limits.find(id); old != f.limits.end() && old->second.room == room)
            limit = old->second;
        limits[id] = limit;
    }
    f.limits = std::move(limits);
    f.failingSyncs = std::move(failingSyncs);
}

// Returns the bytes of [from, to) of the file that are holes now, in whole pages.
uint64_t HoleBytes(int fd, uint64_t from, uint64_t to, uint64_t fileSize) {
    from = from / kPage * kPage;
    to = (to + kPage - 1) / kPage * kPage;
    uint64_t holes = 0;
    uint64_t pos = from;
    while (pos < to) {
        if (pos >= fileSize) return holes + (to - pos);
        const off_t hole = ::lseek(fd, static_cast<off_t>(pos), SEEK_HOLE);
        if (hole < 0 || static_cast<uint64_t>(hole) >= to) break;
        off_t data = ::lseek(fd, hole, SEEK_DATA);
        const uint64_t end = data < 0 ? to : std::min<uint64_t>(static_cast<uint64_t>(data), to);
        holes += end - static_cast<uint64_t>(hole);
        pos = end;
    }
    return holes;
}

}  // namespace

int InjectedWriteFault(int fd, uint64_t offset, size_t size) {
    const char* listPath = std::getenv("ZANTIR_TEST_WRITE_FAULTS");
    if (listPath == nullptr || *listPath == '\0') return 0;
    Faults& f = State();
    std::lock_guard lock(f.mutex);
    Reload(f, listPath);
    if (f.limits.empty()) return 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return 0;
    const auto it = f.limits.find({st.st_dev, st.st_ino});
    if (it == f.limits.end()) return 0;
    Limit& limit = it->second;
    const uint64_t onDisk = static_cast<uint64_t>(st.st_blocks) * 512;
    if (!limit.base) limit.base = onDisk;
    const uint64_t taken = onDisk > *limit.base ? onDisk - *limit.base : 0;
    const uint64_t more = HoleBytes(fd, offset, offset + size, static_cast<uint64_t>(st.st_size));
    return taken + more > limit.room ? ENOSPC : 0;
}

int InjectedSyncFault(int fd) {
    const char* listPath = std::getenv("ZANTIR_TEST_WRITE_FAULTS");
    if (listPath == nullptr || *listPath == '\0') return 0;
    Faults& f = State();
    std::lock_guard lock(f.mutex);
    Reload(f, listPath);
    if (f.failingSyncs.empty()) return 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return 0;
    return f.failingSyncs.count({st.st_dev, st.st_ino}) != 0 ? EIO : 0;
}

}  // namespace zantir

#endif
