#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

// Replaces a file all at once: the new content goes to a temporary file
// beside the target, is flushed to disk and then renamed over the target, so
// a reader (or a crash) sees either the old file or the new one, never a mix.
// A target that is a symbolic link keeps the link; the file it points to is
// replaced. The temporary file is removed unless Commit succeeded.
class AtomicFileWriter {
  public:
    // newFileMode: permissions of a target that does not exist yet (the umask
    // applies); an existing target keeps its permissions and owner.
    explicit AtomicFileWriter(std::string target, mode_t newFileMode = 0666);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Returns 0 when the temporary file was created, or an errno value.
    int Open();
    // Returns the temporary file's descriptor (-1 before Open).
    int Fd() const { return m_fd; }
    // Returns 0 when all bytes were written to the temporary file, or an errno value.
    int Write(std::span<const char> bytes);
    // Lets the disk start on what was written to the descriptor (by Write or
    // directly) since the last call, while the caller prepares more, so that
    // Commit has less left to wait for; returns nothing (where the system
    // cannot, Commit simply does it all).
    void StartWriteBack();
    // Returns 0 when the temporary file was flushed and renamed over the
    // target, or an errno value (the target is then as it was).
    int Commit();

  private:
    void Discard();

    std::string m_strTarget;
    std::string m_strTemp;
    mode_t m_newFileMode;
    int m_fd = -1;
    uint64_t m_startedTo = 0;  // bytes handed to the disk by StartWriteBack
};

// Returns 0 when the file now holds exactly content, or an errno value (the
// file is then as it was).
int WriteFileAtomically(const std::string& path, std::span<const char> content);

}  // namespace platform
