/*
 * Turns a tape name into an open sink positioned to append one backup, on a tape image file or a
 * SCSI drive. OpenTapeSink resolves the name, looks at what stands there and hands over to
 * OpenDevice or OpenImage, which check an existing tape for the label or give an empty one its
 * label and setmark. The image sink gathers records in memory and writes them in large pieces, so
 * its file is complete after Commit and can be cut back by Rollback. The device sink sends each
 * block and mark straight to the drive. Both sinks own their descriptor and close it when
 * destroyed.
 */
#include "tape_sink.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mtio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <vector>

#include "atomic_copy.h"
#include "zancommon/install.h"
#include "zancommon/installation_owner.h"
#include "zancommon/param_text.h"

namespace zantir::backup {
namespace {

constexpr std::string_view kTapePrefix = "\\\\.\\TAPE";
constexpr uint32_t kMaxBlockSize = 16u << 20;
constexpr size_t kWriteChunk = 1 << 20;
constexpr unsigned kMaxDriveNumber = 99;

// Takes the prefix in any case followed by one to four digits, so the number stays at or below
// 9999 and cannot overflow. Leading zeros are dropped: 007 gives 7. Other text gives nullopt and
// is treated as a path by the callers.
std::optional<unsigned> DriveNumber(std::string_view name) {
    if (name.size() <= kTapePrefix.size() || name.size() > kTapePrefix.size() + 4)
        return std::nullopt;
    if (!common::EqualsNoCase(name.substr(0, kTapePrefix.size()), kTapePrefix)) return std::nullopt;
    unsigned n = 0;
    for (char c : name.substr(kTapePrefix.size())) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
}

void PutLe32(std::vector<char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The bytes must be unsigned here: a plain char of 0x80 or more could be sign-extended and set the
// higher bits.
uint32_t GetLe32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The zeros behind the text are part of the label, as IsLabel wants one right after it. blockSize
// must be larger than the text.
std::vector<char> LabelBlock(uint32_t blockSize) {
    std::vector<char> block(blockSize, '\0');
    std::copy(kTapeLabelText.begin(), kTapeLabelText.end(), block.begin());
    return block;
}

// The zero byte after the text keeps a longer text that merely starts the same, such as one with a
// further digit, from passing as the label.
bool IsLabel(std::span<const char> block) {
    if (block.size() <= kTapeLabelText.size()) return false;
    return std::string_view(block.data(), kTapeLabelText.size()) == kTapeLabelText &&
           block[kTapeLabelText.size()] == '\0';
}

// A SIMH tape image, appended to at its end of recorded data.
class ImageSink final : public TapeSink {
  public:
    ImageSink(int fd, uint32_t blockSize, uint64_t end, bool created, std::string path)
        : m_fd(fd),
          m_dwBlockSize(blockSize),
          m_start(end),
          m_end(end),
          m_bCreated(created),
          m_strPath(std::move(path)) {}
    ~ImageSink() override { close(m_fd); }

    uint32_t BlockSize() const override { return m_dwBlockSize; }

    // A record is its length, the data, a zero byte if the length is odd, and the length again.
    // The padding is not counted in the length: a block of 513 bytes takes 4 + 513 + 1 + 4 = 522
    // bytes in the file. ScanImage and ImageReader step over records by the same sum.
    ErrorStack WriteBlock(std::span<const char> block) override {
        if (block.size() != m_dwBlockSize) return BackupError("block of the wrong size");
        PutLe32(m_pending, m_dwBlockSize);
        m_pending.insert(m_pending.end(), block.begin(), block.end());
        if (m_dwBlockSize % 2 != 0) m_pending.push_back('\0');
        PutLe32(m_pending, m_dwBlockSize);
        return m_pending.size() >= kWriteChunk ? Flush() : ErrorStack{};
    }
    // A mark is a single word without a trailer. It is only buffered here and reaches the file
    // with the next Flush.
    ErrorStack WriteFilemark() override {
        PutLe32(m_pending, 0);
        return ErrorStack{};
    }
    ErrorStack WriteSetmark() override {
        PutLe32(m_pending, kTapeImageSetmarkWord);
        return ErrorStack{};
    }
    ErrorStack Commit() override {
        if (auto s = Flush(); !s.ok()) return s;
        // Whatever stood behind the old end of data (an end-of-medium word) goes.
        if (ftruncate(m_fd, static_cast<off_t>(m_end)) != 0 || fsync(m_fd) != 0) {
            return BackupError("cannot write the tape image '" + m_strPath +
                               "': " + ErrnoText(errno));
        }
        // From here on Rollback keeps what was just committed: it cuts back to the new end and no
        // longer removes a file that this sink's opening created.
        m_start = m_end;
        m_bCreated = false;
        return ErrorStack{};
    }
    // Drops the buffered records and undoes those already flushed. A file created for this backup
    // is removed; one that existed is cut to the length its recorded data had at opening, which
    // for a file found empty is zero.
    void Rollback() override {
        m_pending.clear();
        if (m_bCreated) {
            unlink(m_strPath.c_str());
        } else if (ftruncate(m_fd, static_cast<off_t>(m_start)) == 0) {
            fsync(m_fd);
        }
        m_end = m_start;
    }

  private:
    // Writes the buffer at m_end, going on after short writes. m_end and m_pending change only
    // once all of it is written, so after a failure m_end still marks the end of the last complete
    // flush.
    ErrorStack Flush() {
        size_t done = 0;
        while (done < m_pending.size()) {
            const ssize_t n = pwrite(m_fd, m_pending.data() + done, m_pending.size() - done,
                                     static_cast<off_t>(m_end + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                return BackupError("cannot write the tape image '" + m_strPath +
                                   "': " + ErrnoText(errno));
            }
            done += static_cast<size_t>(n);
        }
        m_end += m_pending.size();
        m_pending.clear();
        return ErrorStack{};
    }

    int m_fd;
    uint32_t m_dwBlockSize;
    // Where Rollback cuts the file: the end of recorded data at opening or at the last Commit.
    uint64_t m_start;
    // The file offset at which the next Flush writes; the bytes in m_pending are not counted in
    // it.
    uint64_t m_end;
    bool m_bCreated;
    std::string m_strPath;
    std::vector<char> m_pending;
};

// Finds the end of recorded data of an image and its block size; returns
// success or why the image cannot be appended to.
ErrorStack ScanImage(int fd, uint64_t size, uint32_t& blockSize, uint64_t& end) {
    uint64_t offset = 0;
    bool first = true;
    std::vector<char> label;
    while (offset < size) {
        unsigned char word[4];
        if (size - offset < 4 || pread(fd, word, 4, static_cast<off_t>(offset)) != 4) {
            return BackupError("the tape image is truncated at byte " + std::to_string(offset));
        }
        const uint32_t header = GetLe32(word);
        if (header == 0xFFFFFFFFu) break;  // end of medium: appended over
        // The first record has to be the label, a data record, so a filemark or any word with its
        // top four bits set is refused at once.
        if (first && (header == 0 || header >> 28 != 0)) {
            return BackupError("the tape carries no backup label");
        }
        // Marks and gap words are four bytes long and have no trailer, so the scan steps over just
        // the word.
        if (header == 0 || header == kTapeImageSetmarkWord || header == 0xFFFFFFFEu) {
            offset += 4;
            continue;
        }
        // The top four bits are the record's class. Classes 0 and 8 both hold data in the same
        // layout and are stepped over alike; ImageReader reports class 8 as Bad.
        if (header >> 28 != 0 && header >> 28 != 8) {
            return BackupError("the tape image holds an unknown marker at byte " +
                               std::to_string(offset));
        }
        const uint64_t length = header & 0x0FFFFFFFu;
        const uint64_t padded = length + (length & 1);
        unsigned char trailer[4];
        // The two words take 8 bytes, and that is tested first because the subtraction after it
        // would wrap around for a smaller rest. The trailer must repeat the header: a 512-byte
        // record at offset 0 has its trailer at 516 and the next record at 520.
        if (size - offset < 8 || padded > size - offset - 8 ||
            pread(fd, trailer, 4, static_cast<off_t>(offset + 4 + padded)) != 4 ||
            GetLe32(trailer) != header) {
            return BackupError("the tape image is damaged at byte " + std::to_string(offset));
        }
        if (first) {
            // The length of the label record is the tape's block size. It is bounded before the
            // buffer is made, since the length field alone could ask for almost 256 MiB.
            if (length < kTapeLabelText.size() + 1 || length > kMaxBlockSize) {
                return BackupError("the tape carries no backup label");
            }
            label.resize(length);
            if (pread(fd, label.data(), length, static_cast<off_t>(offset + 4)) !=
                    static_cast<ssize_t>(length) ||
                !IsLabel(label)) {
                return BackupError("the tape carries no backup label");
            }
            blockSize = static_cast<uint32_t>(length);
            first = false;
        }
        offset += 8 + padded;
    }
    end = offset;
    return ErrorStack{};
}

std::unique_ptr<TapeSink> OpenImage(const std::string& path, uint32_t blockSize,
                                    ErrorStack& status) {
    bool created = true;
    // O_EXCL shows whether this call made the file, which decides if Rollback may remove it. A
    // file that already exists is opened by the second call without being created.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0) {
        status = BackupError("cannot open the tape image '" + path + "': " + ErrnoText(errno));
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        status = BackupError("'" + path + "' is not a tape image");
        return nullptr;
    }
    // Two backups appending at once would both write at the same end of data. The lock belongs to
    // the descriptor and lasts until the sink closes it; a tape in use is reported right away
    // instead of waited for.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        status = BackupError("the tape '" + path + "' is in use");
        return nullptr;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // A new file and an existing empty one both get the label and the setmark, through the same
    // buffer as the backup's own blocks. With the default of 512 bytes they stay in memory until a
    // later Flush. The start is 0, so Rollback takes the label back as well.
    if (size == 0) {
        const uint32_t b = blockSize != 0 ? blockSize : kDefaultTapeBlockSize;
        auto sink = std::make_unique<ImageSink>(fd, b, 0, created, path);
        status = sink->WriteBlock(LabelBlock(b));
        if (status.ok()) status = sink->WriteSetmark();
        if (!status.ok()) return nullptr;
        return sink;
    }
    uint32_t tapeBlockSize = 0;
    uint64_t end = 0;
    status = ScanImage(fd, size, tapeBlockSize, end);
    if (status.ok() && blockSize != 0 && blockSize != tapeBlockSize) {
        status = BackupError("the tape has blocks of " + std::to_string(tapeBlockSize) +
                             " bytes, not " + std::to_string(blockSize));
    }
    // No sink owns the descriptor yet, so it is closed by hand here; above, the sink's destructor
    // does it.
    if (!status.ok()) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<ImageSink>(fd, tapeBlockSize, end, false, path);
}

// A SCSI tape drive, appended to after its end of recorded data.
class DeviceSink final : public TapeSink {
  public:
    DeviceSink(int fd, uint32_t blockSize, std::string path)
        : m_fd(fd), m_dwBlockSize(blockSize), m_strPath(std::move(path)) {}
    ~DeviceSink() override { close(m_fd); }

    uint32_t BlockSize() const override { return m_dwBlockSize; }
    ErrorStack WriteBlock(std::span<const char> block) override {
        const ssize_t n = write(m_fd, block.data(), block.size());
        // A block that was written only in part is a failure too, as the rest would become a
        // separate block on the tape.
        if (n != static_cast<ssize_t>(block.size())) return Failed("write");
        return ErrorStack{};
    }
    ErrorStack WriteFilemark() override { return Op(MTWEOF, 1, "write a filemark"); }
    ErrorStack WriteSetmark() override { return Op(MTWSM, 1, "write a setmark"); }
    ErrorStack Commit() override { return ErrorStack{}; }
    void Rollback() override {}  // a tape is not taken back

    ErrorStack Op(short op, int count, const char* what) {
        mtop command{};
        command.mt_op = op;
        command.mt_count = count;
        if (ioctl(m_fd, MTIOCTOP, &command) != 0) return Failed(what);
        return ErrorStack{};
    }

  private:
    ErrorStack Failed(const char* what) {
        return BackupError(std::string("cannot ") + what + " on '" + m_strPath +
                           "': " + ErrnoText(errno));
    }
    int m_fd;
    uint32_t m_dwBlockSize;
    std::string m_strPath;
};

std::unique_ptr<TapeSink> OpenDevice(const std::string& path, uint32_t blockSize,
                                     ErrorStack& status) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        status = BackupError("cannot open the tape drive '" + path + "': " + ErrnoText(errno));
        return nullptr;
    }
    const uint32_t b = blockSize != 0 ? blockSize : kDefaultTapeBlockSize;
    auto sink = std::make_unique<DeviceSink>(fd, b, path);
    // The drive is set to fixed blocks of b bytes before the first read or write, so one
    // WriteBlock makes one block on the tape.
    status = sink->Op(MTSETBLK, static_cast<int>(b), "set the block size");
    if (status.ok()) status = sink->Op(MTREW, 1, "rewind");
    if (!status.ok()) return nullptr;
    std::vector<char> first(b);
    const ssize_t n = read(fd, first.data(), first.size());
    if (n == static_cast<ssize_t>(b) && IsLabel(first)) {
        // Reading the label left the tape just behind it; the drive must move past the recorded
        // data first, or the new backup would overwrite the old ones.
        status = sink->Op(MTEOM, 1, "find the end of the data");
    } else if (n <= 0) {
        // A blank tape: it gets the label.
        status = sink->Op(MTREW, 1, "rewind");
        if (status.ok()) status = sink->WriteBlock(LabelBlock(b));
        if (status.ok()) status = sink->WriteSetmark();
    } else {
        status = BackupError("the tape in '" + path + "' carries no backup label");
    }
    if (!status.ok()) return nullptr;
    return sink;
}

}  // namespace

std::string ResolveTapeName(std::string_view name) {
    const auto n = DriveNumber(name);
    if (!n) return std::string(name);
    if (auto configured = common::EnvValue(("ZANTIR_TAPE" + std::to_string(*n)).c_str()))
        return *configured;
    // The nst devices do not rewind when they are closed, unlike the st ones.
    return "/dev/nst" + std::to_string(*n);
}

std::optional<std::string> SettingsTapeName(std::string_view name) {
    if (const auto n = DriveNumber(name)) return "TAPE" + std::to_string(*n);
    // A path is matched against the configured drives from 0 to 99 by exact text, and the lowest
    // number wins if two name the same path. A name in the drive form was answered above without
    // looking at the environment.
    for (unsigned n = 0; n <= kMaxDriveNumber; ++n) {
        const auto configured = common::EnvValue(("ZANTIR_TAPE" + std::to_string(n)).c_str());
        if (configured && *configured == name) return "TAPE" + std::to_string(n);
    }
    return std::nullopt;
}

std::unique_ptr<TapeSink> OpenTapeSink(std::string_view name, uint32_t blockSize,
                                       ErrorStack& status) {
    if (blockSize != 0 && (blockSize < 512 || blockSize > kMaxBlockSize)) {
        status =
            BackupError("the block size must be between 512 and " + std::to_string(kMaxBlockSize));
        return nullptr;
    }
    const std::string path = ResolveTapeName(name);
    struct stat st {};
    // A character device is taken for a drive. Anything else, a path that does not exist included,
    // goes on as an image, where OpenImage creates it or refuses what is not a regular file.
    if (stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode))
        return OpenDevice(path, blockSize, status);
    // An image that others can change could have its saved files swapped
    // before a restore reads them.
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).string();
    if (auto why = common::OthersCanChange(ec ? path : absolute); !why.empty()) {
        status = BackupError("the tape image '" + path + "' is not safe: " + why +
                             "; keep it where only its owner can write");
        return nullptr;
    }
    return OpenImage(path, blockSize, status);
}

}  // namespace zantir::backup
