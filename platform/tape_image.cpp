/*
 * Presents a tape image file as a drive that can only be read. ParseAt classifies the record at a
 * file offset without moving the tape; Read, Space and SeekAbsolute then step over it with
 * Advance, which keeps the file offset and the block number in step. SkipDataRun shortens long
 * moves by leaping over runs of equal records, and m_offsets gives seeks a nearer place to start.
 * Bounds are checked against the file size taken when the image was opened. A sidecar file beside
 * the image can script load and status results and override settings.
 */
#include "platform/tape_image.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/env.h"

namespace platform {
namespace {

// Also the limit for reading a record through the cache: its padded data and its two length words
// must fit together.
constexpr size_t kCacheSize = 1 << 20;
// Whatever lies beyond this many bytes of a sidecar file is ignored.
constexpr size_t kSidecarMax = 4096;
constexpr uint32_t kMaxBlockSize = 16u << 20;
// Runs of data records passed unread while spacing: the longest tried
// first, then each an eighth of the one before, down to the shortest.
constexpr uint64_t kLongestSkip = 4096;
// A long run is tried as 4096, 512, 64 and then 8 records.
constexpr uint64_t kShortestSkip = 8;

// Put together byte by byte, so neither the host's byte order nor the alignment of p matters. The
// casts come before the shifts to keep the top byte out of a signed int.
uint32_t LittleEndian32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The result points into the caller's text. Dropping '\r' lets lines that end in CR LF parse like
// others.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The whole trimmed text must be one decimal number: "12x", "-1", an empty text and a value above
// 32 bits all give nullopt.
std::optional<uint32_t> ParseNumber(std::string_view s) {
    s = Trim(s);
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Entries that are not numbers are left out without shifting the rest into error: "0, x, 1110"
// gives 0 and 1110.
std::deque<uint32_t> ParseCodes(std::string_view s) {
    std::deque<uint32_t> codes;
    while (!s.empty()) {
        const size_t comma = s.find(',');
        if (auto code = ParseNumber(s.substr(0, comma))) codes.push_back(*code);
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    return codes;
}

uint32_t OpenErrorCode(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return kTapeFileNotFound;
        case EACCES:
        case EPERM:
            return kTapeAccessDenied;
        case EWOULDBLOCK:
            return kTapeSharingViolation;
        default:
            return kTapeIoDevice;
    }
}

}  // namespace

std::string TapeImageDevice::SidecarPath(const std::string& imagePath) {
    return imagePath + ".drive";
}

std::unique_ptr<TapeImageDevice> TapeImageDevice::Open(const std::string& path, uint32_t& error) {
    // Only read here, never written: the program reads tapes.
    Env& env = CurrentEnv();
    const int fd = env.Open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) {
        error = OpenErrorCode(errno);
        return nullptr;
    }
    struct stat st {};
    if (env.FileStat(fd, st) != 0 || !S_ISREG(st.st_mode)) {
        env.Close(fd);
        error = kTapeFileNotFound;
        return nullptr;
    }
    // A drive serves one user at a time.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Taken before Close, which may change errno.
        error = OpenErrorCode(errno);
        env.Close(fd);
        return nullptr;
    }
    // The device owns fd from here; its destructor closes it, which also gives up the lock.
    std::unique_ptr<TapeImageDevice> device(
        new TapeImageDevice(fd, static_cast<uint64_t>(st.st_size)));
    const Record first = device->ParseAt(0);
    // An image that begins with data takes its block size from the first record. The sidecar is
    // read afterwards, so a block_size line there wins.
    if (first.kind == RecordKind::Data) device->m_dwBlockSize = first.length;
    device->ReadSidecar(path);
    error = kTapeOk;
    return device;
}

TapeImageDevice::TapeImageDevice(int fd, uint64_t size) : m_fd(fd), m_fileSize(size) {}

TapeImageDevice::~TapeImageDevice() { CurrentEnv().Close(m_fd); }

// The sidecar is optional: without one, the settings stay as they are. Lines without '=' and
// unknown keys are passed over, and a repeated key replaces the earlier value. For example,
// "status=1110,0" makes the first GetStatus report kTapeMediaChanged and the second report ready.
void TapeImageDevice::ReadSidecar(const std::string& imagePath) {
    Env& env = CurrentEnv();
    // O_NONBLOCK keeps the open from waiting for a writer should the path be a FIFO.
    const int fd =
        env.Open(SidecarPath(imagePath), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) return;
    std::string text(kSidecarMax, '\0');
    const ssize_t n = env.Read(fd, text.data(), text.size());
    env.Close(fd);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t eol = rest.find('\n');
        const std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = line.substr(eq + 1);
        if (key == "load") {
            m_loadResults = ParseCodes(value);
        } else if (key == "status") {
            m_statusResults = ParseCodes(value);
        } else if (key == "block_size") {
            if (auto size = ParseNumber(value); size && *size <= kMaxBlockSize)
                m_dwBlockSize = *size;
        } else if (key == "report_setmarks") {
            if (auto flag = ParseNumber(value)) m_bReportSetmarks = *flag != 0;
        }
    }
}

// Returns count bytes at offset, moving the window only when they are not wholly inside it. With a
// window of 100 bytes from 1000, 4 bytes at 1096 are served from memory, while 4 at 1098 cause a
// refill. The pointer holds only until the next refill, which overwrites the buffer.
inline const char* TapeImageDevice::CacheView(uint64_t offset, size_t count) {
    if (offset >= m_cacheStart && offset - m_cacheStart <= m_cacheLength &&
        count <= m_cacheLength - (offset - m_cacheStart))
        return m_cache.data() + (offset - m_cacheStart);
    return Refill(offset, count);
}

// Moves the window to begin at offset and fills it as far as the file allows. Returns null when
// the request is larger than the cache, reaches past the end of the file or could not be read in
// full.
const char* TapeImageDevice::Refill(uint64_t offset, size_t count) {
    if (count > kCacheSize || offset > m_fileSize || count > m_fileSize - offset) return nullptr;
    // A small image takes no more room than its own size.
    if (m_cache.empty())
        m_cache.resize(static_cast<size_t>(std::min<uint64_t>(kCacheSize, m_fileSize)));
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kCacheSize, m_fileSize - offset));
    // The length is cleared along with the move, so that a failed read leaves an empty window and
    // not old bytes under a new offset.
    m_cacheStart = offset;
    m_cacheLength = 0;
    while (m_cacheLength < want) {
        const ssize_t n =
            CurrentEnv().ReadAt(m_fd, m_cache.data() + m_cacheLength, want - m_cacheLength,
                                static_cast<off_t>(offset + m_cacheLength));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the image shrank or cannot be read: what was read stays valid
        m_cacheLength += static_cast<size_t>(n);
    }
    return m_cacheLength >= count ? m_cache.data() : nullptr;
}

// Reads past the cache and leaves its window alone; succeeds only with all count bytes. It serves
// records too large for the cache and the scattered probes of SkipDataRun, which would otherwise
// refill the window each time.
bool TapeImageDevice::ReadDirect(uint64_t offset, char* dest, size_t count) {
    if (offset > m_fileSize || count > m_fileSize - offset) return false;
    for (size_t done = 0; done < count;) {
        const ssize_t n =
            CurrentEnv().ReadAt(m_fd, dest + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Returns the record at offset, with gap words before it skipped and not counted as blocks. Where
// the image makes no sense, the record goes back with the kind it was constructed with. The caller
// has to Advance to move past it.
TapeImageDevice::Record TapeImageDevice::ParseAt(uint64_t offset) {
    Record record;
    for (;;) {
        record.start = offset;
        // Only the exact end of the file is the end of data; one to three bytes left over fail the
        // read of the next word instead.
        if (offset == m_fileSize) {
            record.kind = RecordKind::EndOfData;
            return record;
        }
        const char* word = CacheView(offset, 4);
        if (word == nullptr) return record;  // truncated
        const uint32_t header = LittleEndian32(reinterpret_cast<const unsigned char*>(word));
        if (header == kTapeImageGapWord) {
            offset += 4;
            continue;
        }
        record.next = offset + 4;
        if (header == 0) {
            record.kind = RecordKind::Filemark;
        } else if (header == kTapeImageEndOfMediumWord) {
            record.kind = RecordKind::EndOfMedium;
        } else if (header == kTapeImageSetmarkWord) {
            record.kind = RecordKind::Setmark;
        } else {
            // The top four bits are the class, the lower 28 the length: 0x80000200 is a record of
            // 512 bytes marked as bad data.
            const uint32_t recordClass = header >> 28;
            if (recordClass != 0 && recordClass != 8) return record;  // an unknown marker
            const uint64_t length = header & 0x0FFFFFFFu;
            // Data of odd length is followed by a fill byte: 513 bytes take 514, and 522 with both
            // length words.
            const uint64_t padded = length + (length & 1);
            // Compared by subtraction from what is left, so no sum can wrap.
            if (m_fileSize - offset < 8 || padded > m_fileSize - offset - 8)
                return record;  // truncated
            // A record that fits is brought into the cache whole, from its
            // start: its trailer and its data are then read from there, and a
            // record that crossed the cache's end is read from the disk once.
            unsigned char trailer[4];
            record.cached = padded + 8 <= kCacheSize;
            if (record.cached) {
                const char* whole = CacheView(offset, static_cast<size_t>(padded + 8));
                if (whole == nullptr) return record;
                std::memcpy(trailer, whole + 4 + padded, 4);
            } else if (!ReadDirect(offset + 4 + padded, reinterpret_cast<char*>(trailer), 4)) {
                return record;
            }
            // The trailer must repeat the whole header word, class bits included.
            if (LittleEndian32(trailer) != header) return record;
            record.kind = RecordKind::Data;
            record.length = static_cast<uint32_t>(length);
            record.badData = recordClass == 8;
            record.next = offset + 8 + padded;
        }
        return record;
    }
}

// Filemarks and setmarks count as blocks just like data. Call this only when StopCode gave
// kTapeOk: at the end of data, ParseAt sets no next offset.
void TapeImageDevice::Advance(const Record& record) {
    m_offset = record.next;
    ++m_position;
    m_offsets.Note(m_position, m_offset);
}

// Checks only the two length words, never the data between. A record marked as bad data does not
// match, since its class bits are part of the word compared.
bool TapeImageDevice::DataRecordAt(uint64_t offset, uint32_t length) {
    const uint64_t padded = uint64_t{length} + (length & 1);
    unsigned char header[4], trailer[4];
    return offset + 8 + padded <= m_fileSize &&
           ReadDirect(offset, reinterpret_cast<char*>(header), 4) &&
           LittleEndian32(header) == length &&
           ReadDirect(offset + 4 + padded, reinterpret_cast<char*>(trailer), 4) &&
           LittleEndian32(trailer) == length;
}

// Passes up to most data records and returns true, or returns false with the tape unmoved, so the
// caller goes on with a single ParseAt. With most at 1000 it tries runs of 1000, 125 and 15; below
// 8 it does not try at all.
bool TapeImageDevice::SkipDataRun(uint64_t most) {
    // A file's data on a tape of fixed blocks is a run of records of one
    // length: where they stand follows from the length alone, so spacing need
    // not read them. A mark or a record of another length inside the run
    // moves the ones after it, which the probes at its middle and end see.
    const uint32_t length = m_dwBlockSize;
    if (length == 0 || m_offset >= m_fileSize) return false;
    // Blocks of 512 bytes stand 520 apart, so a run of 4096 passes 2129920 bytes.
    const uint64_t stride = 8 + uint64_t{length} + (length & 1);
    for (uint64_t k = std::min(kLongestSkip, most); k >= kShortestSkip; k /= 8) {
        // The run has to end within the file; dividing here also bounds the products below.
        if (k > (m_fileSize - m_offset) / stride) continue;
        if (!DataRecordAt(m_offset, length) || !DataRecordAt(m_offset + (k / 2) * stride, length) ||
            !DataRecordAt(m_offset + (k - 1) * stride, length))
            continue;
        // Kept from before the move, because the loop below derives each address from them. If the
        // index stride were 100, a run from block 250 to 762 would note 300, 400 and so on up to
        // 700.
        const uint64_t from = m_position;
        const uint64_t base = m_offset;
        m_position += k;
        m_offset += k * stride;
        // The index takes the addresses it keeps, in order, as a read would give them.
        for (uint64_t p = (from / m_offsets.Stride() + 1) * m_offsets.Stride(); p <= m_position;
             p = (p / m_offsets.Stride() + 1) * m_offsets.Stride())
            m_offsets.Note(p, base + (p - from) * stride);
        return true;
    }
    return false;
}

// Nonzero for the kinds a tape cannot move over. Data and marks give kTapeOk, and the caller
// decides what they mean.
uint32_t TapeImageDevice::StopCode(RecordKind kind) {
    switch (kind) {
        case RecordKind::EndOfData:
            return kTapeNoDataDetected;
        case RecordKind::EndOfMedium:
            return kTapeEndOfMedia;
        case RecordKind::Bad:
            return kTapeDataError;
        case RecordKind::Data:
        case RecordKind::Filemark:
        case RecordKind::Setmark:
            break;
    }
    return kTapeOk;
}

// Each load uses up one scripted result; once they run out, loads succeed. A scripted failure
// leaves the position as it was, and so does an unload.
uint32_t TapeImageDevice::Prepare(TapePrepareOp op, bool) {
    if (op == TapePrepareOp::kLoad) {
        if (!m_loadResults.empty()) {
            const uint32_t result = m_loadResults.front();
            m_loadResults.pop_front();
            if (result != kTapeOk) return result;
        }
        m_offset = 0;
        m_position = 0;
    }
    return kTapeOk;
}

// Each call uses up one scripted result, so a caller that polls sees them in order and then a
// ready drive.
uint32_t TapeImageDevice::GetStatus() {
    if (m_statusResults.empty()) return kTapeOk;
    const uint32_t result = m_statusResults.front();
    m_statusResults.pop_front();
    return result;
}

uint32_t TapeImageDevice::GetMediaInfo(TapeMediaInfo& info) {
    info = TapeMediaInfo{};
    // Capacity and remaining are file bytes, so they include length words, marks and gaps.
    info.capacity = m_fileSize;
    info.remaining = m_fileSize - m_offset;
    info.blockSize = m_dwBlockSize;
    info.partitionCount = 1;
    info.writeProtected = true;
    return kTapeOk;
}

// Changes how the image is read, not the image: Read refuses data records of another length, and 0
// accepts any length but also turns off SkipDataRun.
uint32_t TapeImageDevice::SetMediaBlockSize(uint32_t blockSize) {
    if (blockSize > kMaxBlockSize) return kTapeInvalidParameter;
    m_dwBlockSize = blockSize;
    return kTapeOk;
}

uint32_t TapeImageDevice::GetDriveInfo(TapeDriveInfo& info) {
    info = TapeDriveInfo{};
    info.reportSetmarks = m_bReportSetmarks;
    info.defaultBlockSize = 512;
    info.minimumBlockSize = 1;
    info.maximumBlockSize = kMaxBlockSize;
    info.featuresLow = TAPE_DRIVE_FIXED | TAPE_DRIVE_REPORT_SMKS | TAPE_DRIVE_VARIABLE_BLOCK |
                       TAPE_DRIVE_GET_ABSOLUTE_BLK;
    info.featuresHigh = TAPE_DRIVE_LOAD_UNLOAD | TAPE_DRIVE_REWIND_IMMEDIATE |
                        TAPE_DRIVE_SET_BLOCK_SIZE | TAPE_DRIVE_LOAD_UNLD_IMMED |
                        TAPE_DRIVE_SET_REPORT_SMKS | TAPE_DRIVE_ABSOLUTE_BLK |
                        TAPE_DRIVE_ABS_BLK_IMMED | TAPE_DRIVE_END_OF_DATA | TAPE_DRIVE_FILEMARKS |
                        TAPE_DRIVE_SETMARKS | TAPE_DRIVE_SPACE_IMMEDIATE;
    return kTapeOk;
}

// Only setmark reporting has an effect; the other settings are accepted and dropped.
uint32_t TapeImageDevice::SetDriveInfo(const TapeDriveSettings& settings) {
    m_bReportSetmarks = settings.reportSetmarks;
    return kTapeOk;
}

// Moves forward until count marks of the wanted kind are behind the tape; a count of 0 moves
// nothing. A setmark met while counting filemarks ends the move just past it when reporting is on.
// Filemarks met while counting setmarks are passed silently.
uint32_t TapeImageDevice::Space(RecordKind counted, uint64_t count) {
    while (count > 0) {
        // Data records never count here, so the run needs no limit.
        if (SkipDataRun(UINT64_MAX)) continue;
        const Record record = ParseAt(m_offset);
        if (const uint32_t stop = StopCode(record.kind)) return stop;
        Advance(record);
        if (record.kind == counted) {
            --count;
        } else if (record.kind == RecordKind::Setmark && m_bReportSetmarks) {
            return kTapeSetmarkDetected;
        }
    }
    return kTapeOk;
}

// Starts from the index entry, not from the current position, so seeking backwards works the same
// way. The entry must not lie beyond block, or the loop would not run and the tape would stay
// there. A seek that fails leaves the tape at the record that stopped it.
uint32_t TapeImageDevice::SeekAbsolute(uint64_t block) {
    const TapeImageOffsetIndex::Entry known = m_offsets.Nearest(block);
    m_position = known.position;
    m_offset = known.offset;
    while (m_position < block) {
        // Limited to the distance left, so a run cannot carry the tape past block.
        if (SkipDataRun(block - m_position)) continue;
        const Record record = ParseAt(m_offset);
        if (const uint32_t stop = StopCode(record.kind)) return stop;
        Advance(record);
    }
    return kTapeOk;
}

uint32_t TapeImageDevice::SetPosition(TapePositionMethod method, uint32_t partition,
                                      uint64_t offset, bool) {
    switch (method) {
        case TapePositionMethod::kRewind:
            m_offset = 0;
            m_position = 0;
            return kTapeOk;
        case TapePositionMethod::kAbsoluteBlock:
            // The image has a single partition; both 0 and 1 are taken to mean it.
            if (partition > 1) return kTapeInvalidParameter;
            return SeekAbsolute(offset);
        case TapePositionMethod::kSpaceFilemarks:
            return Space(RecordKind::Filemark, offset);
        case TapePositionMethod::kSpaceSetmarks:
            return Space(RecordKind::Setmark, offset);
    }
    return kTapeInvalidParameter;
}

uint32_t TapeImageDevice::GetPosition(uint64_t& absoluteBlock) {
    absoluteBlock = m_position;
    return kTapeOk;
}

// The tape moves past the record before its kind, quality and length are judged, so a mark, bad
// data or a wrong block length is reported once and the next call goes on after it. The end of
// data, the end of the medium and an unreadable record return before the move, so repeated calls
// report them again.
uint32_t TapeImageDevice::Read(std::span<char> buffer, uint32_t& bytesRead) {
    bytesRead = 0;
    const Record record = ParseAt(m_offset);
    if (const uint32_t stop = StopCode(record.kind)) return stop;
    Advance(record);
    if (record.kind == RecordKind::Filemark) return kTapeFilemarkDetected;
    if (record.kind == RecordKind::Setmark) return kTapeSetmarkDetected;
    if (record.badData) return kTapeDataError;
    if (m_dwBlockSize != 0 && record.length != m_dwBlockSize) return kTapeInvalidBlockLength;
    // A small buffer is filled and the rest of the record is lost to the next call: 1000 bytes
    // read into 512 give 512 and kTapeMoreData, with the tape at the following record.
    const size_t take = std::min<size_t>(record.length, buffer.size());
    if (record.cached) {
        // Asked for again by offset, as ParseAt hands out no pointer; the record is normally still
        // in the window it filled.
        const char* data = CacheView(record.start + 4, take);
        if (data == nullptr) return kTapeDataError;
        std::memcpy(buffer.data(), data, take);
    } else if (!ReadDirect(record.start + 4, buffer.data(), take)) {
        return kTapeDataError;
    }
    bytesRead = static_cast<uint32_t>(take);
    return record.length > buffer.size() ? kTapeMoreData : kTapeOk;
}

}  // namespace platform
