// Files that replace their targets together or not at all: each is written
// beside its target and flushed first (AtomicFileWriter::Stage), and only
// when every one is there are they renamed over their targets. A set given
// up, or destroyed before it was committed, removes what it staged, and
// every target is as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"

namespace platform {

class StagedFiles {
  public:
    StagedFiles() = default;
    ~StagedFiles() { DiscardAll(); }
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Takes a staged writer into the set.
    void Add(std::unique_ptr<AtomicFileWriter> writer);
    // Returns where the content staged for target lies, or nullopt when none is.
    std::optional<std::string> StagedPathOf(const std::string& target) const;
    // Returns how many files are staged.
    size_t Size() const { return m_arrWriters.size(); }
    // Renames every staged file over its target in the order they were added;
    // returns 0, or the errno value of the first that could not be, with
    // failed set to its target (those before it are replaced, the rest as
    // they were, their staged files removed).
    [[nodiscard]] int CommitAll(std::string& failed);
    // Removes every staged file, leaving each target as it was.
    void DiscardAll() { m_arrWriters.clear(); }

  private:
    std::vector<std::unique_ptr<AtomicFileWriter>> m_arrWriters;
};

// A disk that cannot hold what is to be staged on it.
struct RoomShortfall {
    std::string folder;   // a folder on that disk where a file is to be staged
    uint64_t needed = 0;  // bytes the staged files need there together
    uint64_t free = 0;    // bytes the disk has free
};

// Returns the first disk that lacks room for all of files (each a target and
// the length of its new content) staged beside their targets at once, the
// old content still held; nullopt when every disk has room, or does not tell.
std::optional<RoomShortfall> FindRoomShortfall(
    const std::vector<std::pair<std::string, uint64_t>>& files);

}  // namespace platform
