// File helpers of the engine benches' baselines: the blocks a run changed,
// and writing that many bytes durably, as the engine must at the least.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace benchsupport {

// Flushes the file at path to the disk; returns false when that fails.
inline bool SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Returns the bytes of the blocks of blockSize that differ between the files
// at a and b (a block missing from one counts as differing), 0 when one
// cannot be read.
inline uint64_t DifferingBytes(const std::string& a, const std::string& b, size_t blockSize) {
    const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    uint64_t differing = 0;
    std::vector<char> x(blockSize), y(blockSize);
    for (off_t at = 0; fa >= 0 && fb >= 0; at += static_cast<off_t>(blockSize)) {
        const ssize_t n = ::pread(fa, x.data(), x.size(), at);
        const ssize_t m = ::pread(fb, y.data(), y.size(), at);
        if (n <= 0 && m <= 0) break;
        if (n != m ||
            std::memcmp(x.data(), y.data(), static_cast<size_t>(std::max<ssize_t>(n, 0))) != 0)
            differing += blockSize;
    }
    if (fa >= 0) ::close(fa);
    if (fb >= 0) ::close(fb);
    return differing;
}

// Writes bytes into the file at target from offset on, one MiB at a time,
// and makes them durable; returns false on any failure.
inline bool WriteDurably(const std::string& target, off_t offset, uint64_t bytes) {
    const std::vector<char> buf(1 << 20, 'b');
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    for (uint64_t done = 0; done < bytes && ok;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), bytes - done));
        ok = ::pwrite(fd, buf.data(), n, offset + static_cast<off_t>(done)) ==
             static_cast<ssize_t>(n);
        done += n;
    }
    ok = ok && ::fdatasync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace benchsupport
