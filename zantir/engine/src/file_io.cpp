/*
 * Wraps one file descriptor and turns partial or interrupted system calls into whole transfers
 * that end in 0 or an error. Reads and writes name their own offset, so they share no file
 * position. The write methods and Sync first ask the fault hooks, and an error from a hook is
 * returned in place of doing the work. A write counts as durable only after Sync or
 * WriteDurablyAt. AlignedBytes supplies the zeroed memory that direct writes need.
 */
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "write_faults.h"

namespace zantir {
namespace {

// Writes all of data at offset of fd; returns 0 or the error.
int WriteAll(int fd, uint64_t offset, std::span<const uint8_t> data) {
    size_t done = 0;
    // The kernel may take fewer bytes than asked: if 4096 of 8192 are written, the next call sends
    // the other 4096 at offset + 4096.
    while (done < data.size()) {
        ssize_t n =
            ::pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

File& File::operator=(File&& other) noexcept {
    // Without this test a move onto itself would close the descriptor it is meant to keep.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

int File::Open(const std::string& path, bool writable) {
    Close();
    m_fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (m_fd < 0) return errno;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A directory opened for reading gets this far and gives EISDIR; a pipe or device gives
        // EINVAL.
        int e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        Close();
        return e;
    }
    return 0;
}

int File::CreateNew(const std::string& path) {
    Close();
    // O_EXCL makes the test for an existing file and the creation one step, so two creators cannot
    // both succeed.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    return m_fd < 0 ? errno : 0;
}

int File::OpenDirect(const std::string& path) {
    Close();
    m_fd = ::open(path.c_str(), O_RDWR | O_DIRECT | O_CLOEXEC);
    if (m_fd < 0) return errno;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return EINVAL;
    }
    return 0;
}

size_t File::DirectAlignment() const {
#ifdef STATX_DIOALIGN
    struct statx st {};
    // The empty path with AT_EMPTY_PATH asks about m_fd itself. The returned mask tells whether
    // the kernel filled in the alignment fields.
    if (::statx(m_fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &st) != 0 ||
        (st.stx_mask & STATX_DIOALIGN) == 0)
        return 0;
    // Both are powers of two, so the larger serves both: 512 for offsets and 4 for memory gives
    // 512.
    return std::max<size_t>(st.stx_dio_offset_align, st.stx_dio_mem_align);
#else
    return 0;
#endif
}

int File::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n =
            ::pread(m_fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // The file ended early; the first done bytes of out have already been overwritten.
        if (n == 0) return kShortRead;
        done += static_cast<size_t>(n);
    }
    return 0;
}

int File::WriteAt(uint64_t offset, std::span<const uint8_t> data) {
    if (int e = InjectedWriteFault(m_fd, offset, data.size())) return e;
    return WriteAll(m_fd, offset, data);
}

int File::WriteGatheredAt(uint64_t offset, std::span<const std::span<const uint8_t>> parts) {
    size_t total = 0;
    for (const auto& part : parts) total += part.size();
    // The hook is asked once for the whole length, however many calls the parts then need.
    if (int e = InjectedWriteFault(m_fd, offset, total)) return e;
    constexpr size_t kMaxParts = 64;
    iovec vec[kMaxParts];
    size_t next = 0;  // the first part not wholly written
    size_t skip = 0;  // bytes of it written already
    while (next < parts.size()) {
        size_t n = 0;
        for (size_t i = next; i < parts.size() && n < kMaxParts; ++i, ++n) {
            // Only the first part of a batch can be partly written already. With parts of 100, 50
            // and 200 bytes and 120 written, next is 1 and skip is 20, so the next call starts
            // with the last 30 bytes of the second part.
            const size_t from = i == next ? skip : 0;
            vec[n] = {const_cast<uint8_t*>(parts[i].data() + from), parts[i].size() - from};
        }
        const ssize_t done = ::pwritev(m_fd, vec, static_cast<int>(n), static_cast<off_t>(offset));
        if (done < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (done == 0) return EIO;  // a regular file takes some bytes or fails
        offset += static_cast<uint64_t>(done);
        // Moves past what was written: whole parts, then part of the next.
        for (size_t left = static_cast<size_t>(done); left > 0 && next < parts.size();) {
            const size_t rest = parts[next].size() - skip;
            if (left < rest) {
                skip += left;
                break;
            }
            left -= rest;
            skip = 0;
            ++next;
        }
        // Only an empty part can match here. Left in place, empty parts at the end would make the
        // next pwritev return 0, and a finished write would fail with EIO.
        while (next < parts.size() && parts[next].size() == skip) {
            skip = 0;
            ++next;
        }
    }
    return 0;
}

int File::WriteDurablyAt(uint64_t offset, std::span<const uint8_t> data) {
    if (int e = InjectedWriteFault(m_fd, offset, data.size())) return e;
    // One call below both writes and syncs, so both hooks are asked before it.
    if (int e = InjectedSyncFault(m_fd)) return e;
    // RWF_DSYNC makes each call's bytes durable as fdatasync would.
    size_t done = 0;
    while (done < data.size()) {
        iovec part{const_cast<uint8_t*>(data.data() + done), data.size() - done};
        ssize_t n = ::pwritev2(m_fd, &part, 1, static_cast<off_t>(offset + done), RWF_DSYNC);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A kernel or file system without the flag: write, then sync.
            if (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS) break;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    if (done == data.size()) return 0;
    // Bytes that earlier calls took are durable already, so only the rest is written again; the
    // sync then covers it.
    if (int e = WriteAll(m_fd, offset + done, data.subspan(done))) return e;
    return Sync();
}

int File::StartWriteBack() {
    // Offset 0 with length 0 means the whole file. This neither waits nor flushes metadata or the
    // disk's own cache, so Sync is still needed for durability.
    return ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 ? 0 : errno;
}

int File::Sync() {
    if (int e = InjectedSyncFault(m_fd)) return e;
    return ::fdatasync(m_fd) == 0 ? 0 : errno;
}

int File::Truncate(uint64_t length) {
    return ::ftruncate(m_fd, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

int64_t File::Size() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return -1;
    return st.st_size;
}

uint64_t File::NextData(uint64_t offset, uint64_t end) const {
    if (offset >= end) return end;
    const off_t at = ::lseek(m_fd, static_cast<off_t>(offset), SEEK_DATA);
    // ENXIO means no data follows offset. Any other error answers offset, so the caller treats the
    // range as data and skips nothing.
    if (at < 0) return errno == ENXIO ? end : offset;
    return std::min(static_cast<uint64_t>(at), end);
}

uint64_t File::NextHole(uint64_t offset, uint64_t end) const {
    if (offset >= end) return end;
    const off_t at = ::lseek(m_fd, static_cast<off_t>(offset), SEEK_HOLE);
    // An error answers end, which again counts the whole range as data.
    return at < 0 ? end : std::min(static_cast<uint64_t>(at), end);
}

void File::Close() {
    if (m_fd >= 0) ::close(m_fd);
    // Clearing the number makes a second Close harmless; otherwise it could close an unrelated
    // file that was given the same number since.
    m_fd = -1;
}

bool AlignedBytes::Make(size_t size, size_t alignment) {
    // The alignment is kept in the deleter because aligned memory must be freed with the alignment
    // it was taken with.
    if (m_pBytes == nullptr || m_nSize != size || m_pBytes.get_deleter().alignment != alignment) {
        auto* bytes = static_cast<uint8_t*>(
            ::operator new[](size, std::align_val_t(alignment), std::nothrow));
        // The old memory is still held at this point, so a failure leaves the previous bytes and
        // size as they were.
        if (bytes == nullptr) return false;
        m_pBytes = std::unique_ptr<uint8_t[], Free>(bytes, Free{alignment});
        m_nSize = size;
    }
    // Reused memory still holds its earlier contents, so it is cleared on both paths.
    std::memset(m_pBytes.get(), 0, size);
    return true;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // gone.
    return ::lstat(path.c_str(), &st) == 0;
}

int ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* out) {
    File f;
    if (int e = f.Open(path, false)) return e;
    int64_t size = f.Size();
    if (size < 0) return errno;
    // The limit is tested before the buffer is sized, so an oversized file costs no memory.
    if (static_cast<uint64_t>(size) > maxBytes) return EFBIG;
    out->assign(static_cast<size_t>(size), 0);
    return f.ReadAt(0, *out);
}

std::string ErrorText(int error) {
    // kShortRead is not an errno value, so strerror has no text for it.
    if (error == kShortRead) return "file is shorter than expected";
    return std::strerror(error);
}

}  // namespace zantir
