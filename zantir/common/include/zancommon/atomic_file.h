// Replacing a file so that a crash leaves the old or the new content whole,
// and flushing the folder entry that makes a new name last. Results are 0 or
// an errno value.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>

namespace zantir::common {

// The new content of one path: written to a temporary file of a name of its
// own beside the path (two writers of the same path never share one), and
// put in place by Commit. The temporary is removed unless committed.
class AtomicFileWriter {
  public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary beside path with permissions mode less the
    // process's file mode creation mask; returns 0 or errno.
    [[nodiscard]] int Open(const std::string& path, unsigned mode);
    // Appends data to the temporary; returns 0 or errno.
    [[nodiscard]] int Append(std::span<const uint8_t> data);
    // Sets the temporary's length (zeros beyond the data take no space); returns 0 or errno.
    [[nodiscard]] int SetLength(uint64_t length);
    // Flushes the temporary, renames it over the path and flushes the folder;
    // returns 0 or errno (the path keeps its old content when the rename fails).
    [[nodiscard]] int Commit();

  private:
    void Discard();

    int m_fd = -1;
    std::string m_strPath;
    std::string m_strTemp;
};

// Returns the process's file mode creation mask (umask).
mode_t CreationMask();
// Flushes the folder that holds path, so that a created or renamed entry
// lasts; returns 0 or errno.
[[nodiscard]] int SyncParentFolder(const std::string& path);
// Replaces path with data, atomically and durably; returns 0 or errno.
[[nodiscard]] int ReplaceFile(const std::string& path, std::span<const uint8_t> data,
                              unsigned mode);
// Replaces path with head followed by zeros up to length bytes (the zeros
// take no space), atomically and durably; returns 0 or errno.
int ReplaceFileSized(const std::string& path, std::span<const uint8_t> head, uint64_t length,
                     unsigned mode);
// Replaces target with a copy of the regular file source (read to its end),
// atomically and durably; returns 0 or errno (EINVAL or EISDIR for a source
// that is no regular file).
int ReplaceFileWithCopy(const std::string& source, const std::string& target, unsigned mode);

}  // namespace zantir::common
