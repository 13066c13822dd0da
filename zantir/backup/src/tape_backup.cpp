/*
 * Saves the files of a backup set to tape as one backup: a header block with the moment and kind,
 * then for a file its path and size block, its data blocks and its sum block, with a filemark
 * between files and a setmark after the last. The sink is opened first, since the block size it
 * settles on bounds how long a path may be. From there one status carries the outcome from step to
 * step; the first failure skips the rest and leads to Rollback, and Commit comes after the
 * setmark.
 */
#include "zanbackup/tape_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <vector>

#include "atomic_copy.h"
#include "tape_sink.h"
#include "zanchecksum/saved_sum.h"

namespace zantir::backup {
namespace {

constexpr size_t kMaxTapePath = 259;

void Put16(std::vector<char>& block, size_t at, uint16_t v) {
    block[at] = static_cast<char>(v & 0xFF);
    block[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::vector<char>& block, size_t at, uint32_t v) {
    Put16(block, at, static_cast<uint16_t>(v & 0xFFFF));
    Put16(block, at + 2, static_cast<uint16_t>(v >> 16));
}

// The moment fills bytes 0 to 15 as eight 16-bit fields and the kind bytes 16 to 19, low byte
// first. DateOfHeader in verify.cpp reads the same offsets, so the two must change together.
std::vector<char> HeaderBlock(uint32_t blockSize, const BackupSet& set) {
    std::vector<char> block(blockSize, '\0');
    const BackupMoment& m = set.moment;
    const uint16_t fields[8] = {m.year, m.month,  m.dayOfWeek, m.day,
                                m.hour, m.minute, m.second,    m.milliseconds};
    for (size_t i = 0; i < 8; ++i) Put16(block, 2 * i, fields[i]);
    Put32(block, 16, static_cast<uint32_t>(set.kind));
    return block;
}

// Reads exactly count bytes; returns false at an early end or an error.
bool ReadExactly(int fd, char* dest, size_t count) {
    while (count > 0) {
        const ssize_t n = read(fd, dest, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        dest += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

ErrorStack WriteFile(TapeSink& sink, const std::string& path) {
    const uint32_t b = sink.BlockSize();
    InputFile in(path);
    if (in.Fd() < 0) return BackupError("cannot read '" + path + "': " + ErrnoText(errno));
    struct stat st {};
    if (fstat(in.Fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return BackupError("'" + path + "' is not a regular file");
    }
    if (static_cast<uint64_t>(st.st_size) > std::numeric_limits<uint32_t>::max()) {
        return BackupError("'" + path + "' is larger than a tape file header can describe (4 GiB)");
    }
    const uint32_t size = static_cast<uint32_t>(st.st_size);
    std::vector<char> block(b, '\0');
    std::copy(path.begin(), path.end(), block.begin());
    // The size follows the zero byte that ends the path: a 10-byte path has its zero at 10 and its
    // size at 11 to 14, 15 bytes in all.
    Put32(block, path.size() + 1, size);
    if (auto s = sink.WriteBlock(block); !s.ok()) return s;
    uint64_t remaining = size;
    zantir::SavedSum sum;
    for (;;) {
        std::fill(block.begin(), block.end(), '\0');
        const size_t take = static_cast<size_t>(std::min<uint64_t>(b, remaining));
        if (!ReadExactly(in.Fd(), block.data(), take)) {
            return BackupError("'" + path + "' changed while it was being saved");
        }
        sum.Add(std::span<const char>(block.data(), take));
        if (auto s = sink.WriteBlock(block); !s.ok()) return s;
        // The data ends with a block that is not full, so a size that is an exact multiple of b
        // adds a block of zeros: with b 512, 1024 bytes take three blocks, 1000 take two and an
        // empty file takes one. ReadTapeFile counts by the same rule.
        if (remaining < b) break;
        remaining -= b;
    }
    // The sum block after the data, which a reader spacing over the filemark passes by.
    std::fill(block.begin(), block.end(), '\0');
    zantir::FormatTapeSumBlock(sum, block);
    return sink.WriteBlock(block);
}

}  // namespace

ErrorStack WriteTapeBackup(std::string_view tape, uint32_t blockSize, const BackupSet& set) {
    if (set.files.empty()) return BackupError("nothing to save");
    ErrorStack status;
    auto sink = OpenTapeSink(tape, blockSize, status);
    if (!sink) return status;
    for (const std::string& path : set.files) {
        // The paths are checked before the header block is written, because WriteFile relies on
        // the path, its zero byte and four size bytes fitting into one block.
        if (path.empty() || path.size() > kMaxTapePath || path.size() + 5 > sink->BlockSize() ||
            path.find('\0') != std::string::npos) {
            sink->Rollback();
            return BackupError("the path '" + path + "' does not fit a tape file header");
        }
    }
    status = sink->WriteBlock(HeaderBlock(sink->BlockSize(), set));
    for (size_t i = 0; status.ok() && i < set.files.size(); ++i) {
        if (i > 0) status = sink->WriteFilemark();
        if (status.ok()) status = WriteFile(*sink, set.files[i]);
    }
    if (status.ok()) status = sink->WriteSetmark();
    if (status.ok()) status = sink->Commit();
    if (!status.ok()) {
        sink->Rollback();
        return status;
    }
    // A restore finds a tape backup by its date text and takes the first
    // listed, so the next backup on this tape must not carry the same second.
    WaitPastSecond(set.moment);
    return status;
}

}  // namespace zantir::backup
