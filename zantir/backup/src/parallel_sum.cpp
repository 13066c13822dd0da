#include "parallel_sum.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "atomic_copy.h"
#include "zanchecksum/crc32c.h"

namespace zantir::backup {
namespace {

// One read: small enough that its bytes are still in the core's cache when
// they are summed, large enough that the call costs little beside the copy.
constexpr size_t kReadSize = 256u << 10;
constexpr uint64_t kPieceSize = kSumPieceSize;
// Beyond this many the memory, not the cores, sets the pace.
constexpr unsigned kMaxWorkers = 6;

struct PieceSum {
    uint32_t crc = 0;
    uint64_t length = 0;
    int error = 0;
};

// The file being summed, shared by the workers.
struct SumJob {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    size_t pieceCount = 0;
    std::vector<PieceSum> pieces;
    std::atomic<size_t> next{0};
    std::atomic<uint64_t> done{0};
};

// Reads [from, to) of fd (to its end for the last piece) into piece.
void SumRange(int fd, uint64_t from, uint64_t to, std::span<char> buffer, PieceSum& piece) {
    for (uint64_t at = from; at < to;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), to - at));
        const ssize_t n = pread(fd, buffer.data(), want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            piece.error = errno;
            return;
        }
        if (n == 0) return;
        const auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(buffer.data()),
                                                    static_cast<size_t>(n));
        piece.crc = Crc32c(bytes, piece.crc);
        piece.length += static_cast<uint64_t>(n);
        at += static_cast<uint64_t>(n);
    }
}

// Sums the next piece not taken through fd; returns false when none was left.
bool SumNextPiece(SumJob& job, int fd, std::span<char> buffer) {
    const size_t i = job.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= job.pieceCount) return false;
    const uint64_t from = i * kPieceSize;
    const uint64_t to = i + 1 == job.pieceCount ? UINT64_MAX : from + kPieceSize;
    SumRange(fd, from, to, buffer, job.pieces[i]);
    job.done.fetch_add(job.pieces[i].length, std::memory_order_relaxed);
    return true;
}

// A worker: its own descriptor, so that its readahead follows its own pieces.
// One that cannot open the same file leaves the pieces to the others.
void Work(SumJob& job) {
    const InputFile in(job.path);
    struct stat st {};
    if (in.Fd() < 0 || fstat(in.Fd(), &st) != 0 || st.st_dev != job.device ||
        st.st_ino != job.inode)
        return;
    (void)posix_fadvise(in.Fd(), 0, 0, POSIX_FADV_SEQUENTIAL);  // only a hint
    std::vector<char> buffer(kReadSize);
    while (SumNextPiece(job, in.Fd(), buffer)) {
    }
}

// Returns the sum of the pieces joined in order, or the first piece's error;
// a piece short of its length (but the last) means the file shrank.
int JoinPieces(const SumJob& job, zantir::SavedSum& sum) {
    sum = {};
    for (size_t i = 0; i < job.pieces.size(); ++i) {
        const PieceSum& piece = job.pieces[i];
        if (piece.error != 0) return piece.error;
        if (i + 1 < job.pieces.size() && piece.length != kPieceSize) return ESTALE;
        sum.crc32c = Crc32cCombine(sum.crc32c, piece.crc, piece.length);
        sum.length += piece.length;
    }
    return 0;
}

// Returns true when most of the file's pages are in the page cache. Pieces
// read side by side are what a cached file wants; a file on the disk is read
// fastest as one sequential stream, which the disk's readahead serves, not as
// several that make it seek between them.
bool MostlyCached(int fd, uint64_t size) {
    if (size == 0) return true;
    void* map = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return false;
    const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(static_cast<size_t>((size + page - 1) / page));
    size_t cached = 0;
    if (mincore(map, static_cast<size_t>(size), resident.data()) == 0)
        cached = static_cast<size_t>(std::count_if(resident.begin(), resident.end(),
                                                   [](unsigned char r) { return (r & 1) != 0; }));
    munmap(map, static_cast<size_t>(size));
    return cached * 2 >= resident.size();
}

}  // namespace

int SumFileInPieces(const std::string& path, zantir::SavedSum& sum, const SumProgress& progress) {
    const InputFile in(path);
    if (in.Fd() < 0) return errno;
    struct stat st {};
    if (fstat(in.Fd(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    (void)posix_fadvise(in.Fd(), 0, 0, POSIX_FADV_SEQUENTIAL);  // only a hint
    SumJob job;
    job.path = path;
    job.device = st.st_dev;
    job.inode = st.st_ino;
    const auto size = static_cast<uint64_t>(st.st_size);
    job.pieceCount =
        static_cast<size_t>(std::max<uint64_t>(1, (size + kPieceSize - 1) / kPieceSize));
    job.pieces.resize(job.pieceCount);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t helpers = MostlyCached(in.Fd(), size)
                               ? std::min<size_t>({kMaxWorkers, cores, job.pieceCount}) - 1
                               : 0;
    std::vector<std::thread> workers;
    workers.reserve(helpers);
    for (size_t w = 0; w < helpers; ++w) {
        try {
            workers.emplace_back(Work, std::ref(job));
        } catch (const std::system_error&) {
            break;  // fewer helpers: this thread sums what they leave
        }
    }
    // This thread sums too, and tells the progress between its pieces.
    std::vector<char> buffer(kReadSize);
    while (SumNextPiece(job, in.Fd(), buffer))
        if (progress) progress(job.done.load(std::memory_order_relaxed), size);
    for (std::thread& worker : workers) worker.join();
    const int rc = JoinPieces(job, sum);
    if (rc == 0 && progress && sum.length > 0) progress(sum.length, size);
    return rc;
}

}  // namespace zantir::backup
