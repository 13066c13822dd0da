#include "platform/staged_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>

#include "platform/env.h"

namespace platform {
namespace {

// A file takes whole blocks; counted with this block size and one block more
// for its folder entry and metadata, the room asked for is never too little.
constexpr uint64_t kBlock = 4096;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void StagedFiles::Add(std::unique_ptr<AtomicFileWriter> writer) {
    if (writer) m_arrWriters.push_back(std::move(writer));
}

std::optional<std::string> StagedFiles::StagedPathOf(const std::string& target) const {
    const AtomicFileWriter probe(target);  // resolves a link as the writers did
    for (const auto& writer : m_arrWriters)
        if (writer->Target() == probe.Target()) return writer->StagedPath();
    return std::nullopt;
}

int StagedFiles::CommitAll(std::string& failed) {
    failed.clear();
    for (auto& writer : m_arrWriters) {
        if (const int rc = writer->Commit(); rc != 0) {
            failed = writer->Target();
            DiscardAll();
            return rc;
        }
    }
    m_arrWriters.clear();
    return 0;
}

std::optional<RoomShortfall> FindRoomShortfall(
    const std::vector<std::pair<std::string, uint64_t>>& files) {
    Env& env = CurrentEnv();
    struct Disk {
        std::string folder;
        uint64_t needed = 0;
    };
    std::map<dev_t, Disk> disks;
    for (const auto& [target, length] : files) {
        const AtomicFileWriter probe(target);  // where its temporary file goes
        const std::string folder = FolderOf(probe.Target());
        struct stat st {};
        if (env.Stat(folder, st) != 0) continue;  // the write itself will say why
        Disk& disk = disks[st.st_dev];
        if (disk.folder.empty()) disk.folder = folder;
        disk.needed += (length + kBlock - 1) / kBlock * kBlock + kBlock;
    }
    for (const auto& [device, disk] : disks) {
        const int fd = env.Open(disk.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (fd < 0) continue;
        const std::optional<uint64_t> free = env.FreeSpace(fd);
        env.Close(fd);
        if (free && *free < disk.needed) return RoomShortfall{disk.folder, disk.needed, *free};
    }
    return std::nullopt;
}

}  // namespace platform
