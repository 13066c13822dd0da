// The baseline of the commit benches: records written in place over an
// allocated file, each made durable with fdatasync.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/support/run_stats.h"

namespace benchsupport {

// A file whose first bytes are allocated and on disk, so that records
// written over them change no file metadata.
class InPlaceFile {
  public:
    ~InPlaceFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // Creates path with length bytes of zeros, synced; returns false on failure.
    bool Create(const std::string& path, size_t length) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (m_fd < 0) return false;
        std::vector<char> zeros(1 << 20, 0);
        for (size_t done = 0; done < length;) {
            const size_t n = std::min(zeros.size(), length - done);
            if (::pwrite(m_fd, zeros.data(), n, static_cast<off_t>(done)) !=
                static_cast<ssize_t>(n))
                return false;
            done += n;
        }
        return ::fsync(m_fd) == 0;
    }
    // Writes count records of size bytes one after another from the start,
    // each made durable; returns the seconds taken, or -1 on failure.
    double Commit(int count, size_t size) {
        std::vector<char> record(size, 'r');
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            const off_t at = static_cast<off_t>(i) * static_cast<off_t>(size);
            if (::pwrite(m_fd, record.data(), size, at) != static_cast<ssize_t>(size) ||
                ::fdatasync(m_fd) != 0)
                return -1;
        }
        return SecondsSince(start);
    }

  private:
    int m_fd = -1;
};

}  // namespace benchsupport
