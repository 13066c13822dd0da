// Plain POSIX file access with whole-buffer reads and writes. Results are 0 or
// an errno value (kShortRead when a file ends before the bytes asked for).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace zantir {

inline constexpr int kShortRead = -1;
// The permissions of every file the engine makes.
inline constexpr unsigned kFileMode = 0640;

// An open file descriptor, closed on destruction.
class File {
  public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing file for reading (and writing when writable).
    [[nodiscard]] int Open(const std::string& path, bool writable);
    // Creates a new file; fails with EEXIST when it is there already.
    [[nodiscard]] int CreateNew(const std::string& path);
    // Opens an existing file for writing past the page cache (O_DIRECT): each
    // write then needs offset, length and memory aligned to DirectAlignment.
    // Returns EINVAL where the file system cannot.
    [[nodiscard]] int OpenDirect(const std::string& path);
    // Returns the alignment direct writes to this file need, 0 when unknown.
    size_t DirectAlignment() const;
    // Returns true while a descriptor is held.
    bool IsOpen() const { return m_fd >= 0; }
    // Reads exactly out.size() bytes at offset.
    [[nodiscard]] int ReadAt(uint64_t offset, std::span<uint8_t> out) const;
    // Writes all of data at offset.
    [[nodiscard]] int WriteAt(uint64_t offset, std::span<const uint8_t> data);
    // Writes all of the parts one after the other from offset on, with as
    // few calls as the kernel takes them in (no copy into one buffer).
    [[nodiscard]] int WriteGatheredAt(uint64_t offset,
                                      std::span<const std::span<const uint8_t>> parts);
    // Writes all of data at offset and makes it durable as Sync does, in one
    // system call where the kernel can (a commit's latency is mostly calls).
    [[nodiscard]] int WriteDurablyAt(uint64_t offset, std::span<const uint8_t> data);
    // Flushes data (and metadata needed to read it back) to the disk.
    [[nodiscard]] int Sync();
    // Starts writing the file's changed data to the disk without waiting for
    // it; returns 0 or the error.
    int StartWriteBack();
    // Sets the file's length.
    [[nodiscard]] int Truncate(uint64_t length);
    // Returns the length, or -1 on failure.
    int64_t Size() const;
    // Returns the first offset at or after offset that may hold data other
    // than a hole (offset itself where the file system cannot tell), or end
    // when only holes follow.
    uint64_t NextData(uint64_t offset, uint64_t end) const;
    // Returns where the first hole at or after offset begins (end when the
    // file system cannot tell or none comes before end).
    uint64_t NextHole(uint64_t offset, uint64_t end) const;
    // Closes the descriptor.
    void Close();

  private:
    int m_fd = -1;
};

// Bytes in memory aligned for direct writes; zeroed when made.
class AlignedBytes {
  public:
    AlignedBytes() = default;
    // Makes size zero bytes aligned to alignment (a power of two), in the
    // memory it holds when that is of the same size and alignment (made
    // again for every log, the bytes are not taken anew each time); returns
    // false when the memory is not there.
    [[nodiscard]] bool Make(size_t size, size_t alignment);
    // Returns the bytes.
    std::span<uint8_t> Span() const { return {m_pBytes.get(), m_nSize}; }

  private:
    struct Free {
        size_t alignment;
        void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t(alignment)); }
    };
    std::unique_ptr<uint8_t[], Free> m_pBytes{nullptr, Free{1}};
    size_t m_nSize = 0;
};

// Returns true when something exists at path.
bool PathExists(const std::string& path);
// Reads a whole file of at most maxBytes into *out (EFBIG when larger).
[[nodiscard]] int ReadWholeFile(const std::string& path, uint64_t maxBytes,
                                std::vector<uint8_t>* out);
// Returns the operating system's text for an errno value (or short read).
std::string ErrorText(int error);

}  // namespace zantir
