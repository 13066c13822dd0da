// Writing a file so that it replaces its target all at once, or not at all.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

class Env;

// The bytes a writer lets stand written but not yet on the disk while it goes
// on: enough to keep the disk busy, few enough that the rate stays flat.
inline constexpr uint64_t kWriteBehindBytes = 32u << 20;

// What a writer does when the disk has no room for the temporary file.
enum class WhenDiskFull {
    kFail,            // the write fails; the target stays as it was
    kReplaceInPlace,  // an existing target is truncated and written over instead
};

// Replaces a file all at once: the new content goes to a temporary file
// beside the target, is flushed to disk and then renamed over the target, so
// a reader (or a crash) sees either the old file or the new one, never a mix.
// A target that is a symbolic link keeps the link; the file it points to is
// replaced. The temporary file is removed unless Commit succeeded.
//
// That needs room for a second copy. A writer told kReplaceInPlace, finding
// no room (ENOSPC, EDQUOT) for the temporary file while an existing plain
// file is the target, removes the temporary file and writes over the target
// instead, as a plain copy would: what was written so far goes into the
// target, the rest follows there, and Commit cuts and flushes it. It does so
// only when the disk certainly has room for the new content once the old is
// given up (counted in the blocks the old occupies, told by ExpectLength);
// otherwise, and for a target that does not exist, the write fails with the
// disk's error and the target is as it was. A failure after that point
// leaves the target cut short: it is used for files a restore puts back.
class AtomicFileWriter {
  public:
    // newFileMode: permissions of a target that does not exist yet (the umask
    // applies; by default the owner's and its group's, as the settings and
    // database files of an installation are); an existing target keeps its
    // permissions and owner.
    explicit AtomicFileWriter(std::string target, mode_t newFileMode = 0640,
                              WhenDiskFull whenFull = WhenDiskFull::kFail);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Tells the length the new content will have, so that a replacement in
    // place is begun only when the disk can hold it.
    // A writer not told never writes in place.
    void ExpectLength(uint64_t bytes) { m_expectedLength = bytes; }
    // Returns 0 when the temporary file (or, on a full disk, the target) is
    // open for writing, or an errno value.
    [[nodiscard]] int Open();
    // Returns 0 when all bytes were written, or an errno value.
    [[nodiscard]] int Write(std::span<const char> bytes);
    // Moves up to count bytes from descriptor in, at its position, into the
    // file in the kernel; returns the bytes moved, 0 at in's end, or -1 with
    // errno set (EXDEV, EOPNOTSUPP... where the kernel cannot).
    ssize_t CopyFrom(int in, size_t count);
    // Lets the disk start on what was written since the last call, while the
    // caller prepares more, so that Commit has less left to wait for, and
    // waits for the writes started more than kWriteBehindBytes ago; returns
    // nothing (where the system cannot, Commit simply does it all).
    void StartWriteBack();
    // Returns 0 when the new content is on disk in place of the target, or an
    // errno value (the target is then as it was, unless it was being written
    // in place). A staged writer only renames.
    [[nodiscard]] int Commit();
    // Flushes the new content to disk and closes it beside the target, which
    // it replaces only at Commit, so that several files can be replaced
    // together once every one is written; returns 0 or an errno value (the
    // temporary file is then gone). Unless committed, the destructor removes it.
    [[nodiscard]] int Stage();
    // Returns where the staged content lies until Commit: the temporary file,
    // or the target itself when it is written in place.
    const std::string& StagedPath() const { return m_bInPlace ? m_strTarget : m_strTemp; }
    // Returns the file this writer replaces (a link's target, resolved).
    const std::string& Target() const { return m_strTarget; }
    // Returns true when the disk was full and the target is written in place.
    bool InPlace() const { return m_bInPlace; }

  private:
    // Returns true for a failure that says the disk has no room.
    bool IsDiskFull(int error) const;
    // Returns 0 when the writing went over to the target, else the error to report.
    int GoInPlace(int cause);
    // Returns true when the disk can hold the content written over the target
    // (opened as target, its status st) before the temporary file is removed.
    bool InPlaceFits(Env& env, int target, const struct stat& st) const;
    void Discard();

    std::string m_strTarget;
    std::string m_strTemp;
    mode_t m_newFileMode;
    WhenDiskFull m_whenFull;
    bool m_bTargetIsFile = false;  // an existing plain file, which can be written in place
    bool m_bInPlace = false;
    bool m_bStaged = false;  // flushed and closed, not yet renamed
    int m_fd = -1;
    uint64_t m_written = 0;                    // bytes written so far
    uint64_t m_startedTo = 0;                  // bytes handed to the disk by StartWriteBack
    uint64_t m_waitedTo = 0;                   // bytes StartWriteBack waited to see written
    std::optional<uint64_t> m_expectedLength;  // nullopt: not told
};

// Returns 0 when the file now holds exactly content, or an errno value (the
// file is then as it was).
[[nodiscard]] int WriteFileAtomically(const std::string& path, std::span<const char> content);

}  // namespace platform
