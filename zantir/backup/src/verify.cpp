/*
 * Checks saved copies against the sums recorded with them and lists the outcome of each in a
 * report. VerifyFolder goes by the catalog: it reads the files named there and compares length and
 * CRC with the catalog's checksum section. VerifyTape reads a tape from front to back through a
 * TapeReader, which turns an image or a drive into the same sequence of blocks and marks, and
 * ReadTapeFile checks one file of it. A bad copy is not an error of either function, so callers
 * have to look at the report as well as the returned status.
 */
#include "zanbackup/verify.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mtio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>

#include "atomic_copy.h"
#include "parallel_sum.h"
#include "profile_text.h"
#include "tape_sink.h"
#include "zanbackup/backup_set.h"
#include "zanchecksum/saved_sum.h"
#include "zancommon/file_util.h"
#include "zancommon/param_text.h"

namespace zantir::backup {
namespace {

constexpr size_t kReadChunk = 4u << 20;
constexpr size_t kMaxCatalogSize = 16u << 20;
// Has to be no smaller than the limit of the same name in tape_sink.cpp, or ImageReader would
// report the largest blocks as Bad.
constexpr uint32_t kMaxBlockSize = 16u << 20;
constexpr size_t kMaxTapePath = 259;

// Joins width bytes, low byte first: the bytes 0x00 0x02 give 512. The caller makes sure that at +
// width lies within bytes, and width may be at most 8.
uint64_t GetLe(std::span<const char> bytes, size_t at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

// Reads the file at path to its end, summing it; returns 0 or an errno value.
int SumFile(const std::string& path, zantir::SavedSum& sum, const std::string& file,
            const VerifyProgress& progress) {
    return SumFileInPieces(path, sum, [&](uint64_t done, uint64_t length) {
        if (progress) progress(file, done, length);
    });
}

// An empty field of the selection matches everything. The key is compared without regard to case,
// the date exactly.
bool Selected(const VerifySelection& selection, const std::string& key, const std::string& date) {
    if (!selection.key.empty() && !common::EqualsNoCase(selection.key, key)) return false;
    return selection.date.empty() || selection.date == date;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One record of a tape: a data block, a mark, or the end of what is recorded.
struct TapeRecord {
    // Bad covers both a record that cannot be read and one that is marked as faulty on the tape.
    enum Kind { Data, Filemark, Setmark, End, Bad } kind = End;
    std::vector<char> data;
};

// Reads a tape record by record: a SIMH image or a SCSI tape device.
class TapeReader {
  public:
    virtual ~TapeReader() = default;
    // Returns the next record.
    virtual TapeRecord Next() = 0;
};

class ImageReader final : public TapeReader {
  public:
    explicit ImageReader(int fd) : m_fd(fd) {}
    TapeRecord Next() override {
        uint32_t word = 0;
        // The end of the file counts as the end of the tape, so an image needs no end-of-medium
        // word.
        if (!Word(word)) return {TapeRecord::End, {}};
        if (word == 0) return {TapeRecord::Filemark, {}};
        if (word == kTapeImageSetmarkWord) return {TapeRecord::Setmark, {}};
        if (word == 0xFFFFFFFFu) return {TapeRecord::End, {}};
        if (word == 0xFFFFFFFEu) return Next();  // an erase gap
        const uint32_t flags = word >> 28;
        // The order of the tests matters: the special words above also have their top bits set and
        // would be taken for unknown classes here.
        if (flags != 0 && flags != 8) return {TapeRecord::Bad, {}};
        const uint32_t length = word & 0x0FFFFFFFu;
        // Tested before the buffer is made, so a damaged length word cannot ask for up to 256 MiB.
        if (length > kMaxBlockSize) return {TapeRecord::Bad, {}};
        // A class 8 record is read through like any other and then returned as Bad, which leaves
        // the reader at the start of the next record.
        TapeRecord record{flags == 8 ? TapeRecord::Bad : TapeRecord::Data,
                          std::vector<char>(length)};
        uint32_t trailer = 0;
        // These reads must run in this order, as each one moves on in the file: the data, the
        // padding byte of an odd length, then the trailer that has to repeat the leading word.
        if (!Bytes(record.data.data(), length) || !Skip(length % 2) || !Word(trailer) ||
            trailer != word)
            return {TapeRecord::Bad, {}};
        return record;
    }

  private:
    // Makes sure at least one unread byte is in the buffer. It reads again only when the buffer is
    // used up, so no unread bytes are overwritten.
    bool Fill() {
        if (m_used < m_buffer.size()) return true;
        m_buffer.resize(kReadChunk);
        for (;;) {
            const ssize_t n = read(m_fd, m_buffer.data(), m_buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                m_buffer.clear();
                m_used = 0;
                return false;
            }
            m_buffer.resize(static_cast<size_t>(n));
            m_used = 0;
            return true;
        }
    }
    // Collects count bytes across as many refills as it takes. A null out passes over them without
    // copying, which is how Skip works.
    bool Bytes(char* out, size_t count) {
        while (count > 0) {
            if (!Fill()) return false;
            const size_t take = std::min(count, m_buffer.size() - m_used);
            if (out) std::memcpy(out, m_buffer.data() + m_used, take);
            if (out) out += take;
            m_used += take;
            count -= take;
        }
        return true;
    }
    bool Skip(size_t count) { return Bytes(nullptr, count); }
    bool Word(uint32_t& word) {
        char bytes[4];
        if (!Bytes(bytes, 4)) return false;
        word = static_cast<uint32_t>(GetLe(bytes, 0, 4));
        return true;
    }

    int m_fd;
    std::vector<char> m_buffer;
    size_t m_used = 0;
};

class DeviceReader final : public TapeReader {
  public:
    explicit DeviceReader(int fd) : m_fd(fd) {}
    TapeRecord Next() override {
        // The length of a block is not known before it is read, so the buffer has room for the
        // largest one and is cut to what came.
        std::vector<char> block(kMaxBlockSize);
        ssize_t n = -1;
        do {
            n = read(m_fd, block.data(), block.size());
        } while (n < 0 && errno == EINTR);
        if (n < 0) return {TapeRecord::Bad, {}};
        // Data sets the count of marks back, so only marks that directly follow each other add up
        // to the end of the tape.
        if (n > 0) {
            m_nMarks = 0;
            block.resize(static_cast<size_t>(n));
            return {TapeRecord::Data, std::move(block)};
        }
        // Two marks in a row without data between: the end of what is recorded.
        if (++m_nMarks > 1) return {TapeRecord::End, {}};
        mtget status{};
        // A read of 0 bytes says only that a mark was met; the drive's status tells which kind. If
        // the status cannot be had, the mark counts as a filemark.
        if (ioctl(m_fd, MTIOCGET, &status) == 0 && GMT_SM(status.mt_gstat))
            return {TapeRecord::Setmark, {}};
        return {TapeRecord::Filemark, {}};
    }

  private:
    int m_fd;
    int m_nMarks = 0;
};

// Picks out the eight 16-bit fields where HeaderBlock put them. The caller has made sure that the
// block holds at least 20 bytes.
std::string DateOfHeader(std::span<const char> block) {
    const auto field = [&](size_t at) { return static_cast<uint16_t>(GetLe(block, at, 2)); };
    return DateText(BackupMoment{field(0), field(2), field(4), field(6), field(8), field(10),
                                 field(12), field(14), 0});
}

// Reads one file of a backup from its header on: data blocks, then its sum
// block or the mark after it, which is returned in mark. Returns the copy.
VerifiedCopy ReadTapeFile(TapeReader& tape, const std::vector<char>& header, uint32_t blockSize,
                          const std::string& date, const VerifyProgress& progress,
                          TapeRecord::Kind& mark) {
    // The copy starts as Damaged, so an early return needs to set only the reason. A tape backup
    // has no key of its own and its date is used for it.
    VerifiedCopy copy{date, date, "", "", CopyState::Damaged, ""};
    // With this default, a file header that makes no sense also makes VerifyTape stop reading the
    // tape.
    mark = TapeRecord::End;
    const auto zero = std::find(
        header.begin(),
        header.begin() + static_cast<std::ptrdiff_t>(std::min(header.size(), kMaxTapePath + 1)),
        '\0');
    if (zero == header.end() || static_cast<size_t>(zero - header.begin()) + 5 > header.size()) {
        copy.why = "a block where a file header should be";
        return copy;
    }
    copy.file.assign(header.begin(), zero);
    // The size is in the four bytes after the path's zero byte: for a 2-byte path the zero is at 2
    // and the size at 3 to 6, so the header needs 2 + 5 bytes.
    const uint64_t size = GetLe(header, static_cast<size_t>(zero - header.begin()) + 1, 4);
    zantir::SavedSum sum;
    // Follows WriteFile's count of blocks: at least one, and one more of zeros after an exact
    // multiple. With blocks of 512, a size of 1024 leaves 1024, 512 and 0 at the three blocks
    // read, and only the last ends the loop.
    for (uint64_t remaining = size;;) {
        TapeRecord block = tape.Next();
        if (block.kind != TapeRecord::Data || block.data.size() != blockSize) {
            copy.why = block.kind == TapeRecord::Bad ? "a block that cannot be read"
                                                     : "cut short in its data";
            // A block of another size is passed on as Bad, so that VerifyTape skips to the
            // setmark. A filemark met too early is passed on as it is, and the next file is
            // checked as usual.
            mark = block.kind == TapeRecord::Data ? TapeRecord::Bad : block.kind;
            return copy;
        }
        // Only the file's own bytes are summed; the zeros that fill the last block are left out,
        // as they were when it was saved.
        const size_t take = static_cast<size_t>(std::min<uint64_t>(blockSize, remaining));
        sum.Add(std::span<const char>(block.data.data(), take));
        if (progress) progress(copy.file, sum.length, size);
        if (remaining < blockSize) break;
        remaining -= blockSize;
    }
    TapeRecord after = tape.Next();
    // A mark directly after the data means that no sum was saved with this file. That is not
    // damage, so the copy is reported as NoChecksum.
    if (after.kind != TapeRecord::Data) {
        copy.state = after.kind == TapeRecord::Bad ? CopyState::Damaged : CopyState::NoChecksum;
        if (after.kind == TapeRecord::Bad) copy.why = "a block that cannot be read";
        mark = after.kind;
        return copy;
    }
    const std::optional<zantir::SavedSum> recorded = zantir::ParseTapeSumBlock(after.data);
    if (!recorded)
        copy.why = "its sum block is damaged";
    else if (*recorded != sum)
        copy.why = "its contents differ from what was saved";
    else
        copy.state = CopyState::Ok;
    // The mark behind the sum block tells the caller what follows: another file after a filemark,
    // another backup after a setmark.
    mark = tape.Next().kind;
    return copy;
}

}  // namespace

const char* CopyStateText(CopyState state) {
    switch (state) {
        case CopyState::Ok:
            return "ok";
        case CopyState::Damaged:
            return "damaged";
        case CopyState::Missing:
            return "missing";
        case CopyState::NoChecksum:
            return "no checksum";
    }
    // Reached only for a value outside the enumeration. With no default label in the switch, a
    // compiler can warn when a new state is not handled.
    return "damaged";
}

size_t VerifyReport::Count(CopyState state) const {
    return static_cast<size_t>(std::count_if(
        copies.begin(), copies.end(), [state](const VerifiedCopy& c) { return c.state == state; }));
}

// Copies without a checksum do not count against the report, and neither does an empty report.
bool VerifyReport::Good() const {
    return Count(CopyState::Damaged) == 0 && Count(CopyState::Missing) == 0;
}

ErrorStack VerifyFolder(const std::string& folder, const VerifySelection& selection,
                        VerifyReport& report, const VerifyProgress& progress) {
    const std::string catalogPath = common::JoinPath(folder, "vsbackup.ini");
    const auto content = common::ReadSmallFile(catalogPath, kMaxCatalogSize);
    if (!content) return BackupError("cannot read the catalog '" + catalogPath + "'");
    const ProfileText catalog(*content);
    bool any = false;
    for (const auto& [key, value] : catalog.Items("BACKUP")) {
        // The NEXT line stands among the backups but is not one itself.
        if (common::EqualsNoCase(key, "NEXT")) continue;
        // The date is what follows the first five characters, up to the first blank, or to the end
        // if there is none. A value of five characters or fewer gives an empty date, which matches
        // only a selection without one.
        const std::string description = value.size() > 5 ? value.substr(5) : std::string();
        const std::string date = description.substr(0, description.find(' '));
        if (!Selected(selection, key, date)) continue;
        any = true;
        for (const auto& [file, copyPath] : catalog.Items(key)) {
            VerifiedCopy copy{key, date, file, copyPath, CopyState::Ok, ""};
            // The sum is looked up by the copy's file name without its folders: a copy at /b/x.1
            // is found under x.1. A line that cannot be parsed is treated like a missing one.
            const auto recorded = catalog.Get(zantir::kChecksumSection, BaseName(copyPath));
            const std::optional<zantir::SavedSum> parsed =
                recorded ? zantir::ParseCatalogSum(*recorded) : std::nullopt;
            // A plain copy: the optimiser cannot see that an engaged optional's
            // value was set, and warns where the length is printed.
            const zantir::SavedSum saved = parsed.value_or(zantir::SavedSum{});
            zantir::SavedSum sum;
            struct stat st {};
            // Only a file that does not exist is Missing. Other failures go on to SumFile, whose
            // error makes the copy Damaged.
            if (stat(copyPath.c_str(), &st) != 0 && errno == ENOENT) {
                copy.state = CopyState::Missing;
            } else if (const int rc = SumFile(copyPath, sum, file, progress); rc != 0) {
                copy.state = CopyState::Damaged;
                copy.why = "cannot be read: " + ErrnoText(rc);
            } else if (!parsed) {
                copy.state = CopyState::NoChecksum;
            } else if (sum.length != saved.length) {
                copy.state = CopyState::Damaged;
                copy.why =
                    std::to_string(sum.length) + " bytes, saved " + std::to_string(saved.length);
            } else if (sum.crc32c != saved.crc32c) {
                copy.state = CopyState::Damaged;
                copy.why = "its contents differ from what was saved";
            }
            report.copies.push_back(std::move(copy));
        }
    }
    // Finding nothing is an error only when a certain backup was asked for; a catalog without
    // backups otherwise gives an empty report and success.
    if (!any && (!selection.key.empty() || !selection.date.empty()))
        return BackupError("the catalog '" + catalogPath + "' holds no such backup");
    return ErrorStack{};
}

ErrorStack VerifyTape(std::string_view name, const VerifySelection& selection, VerifyReport& report,
                      const VerifyProgress& progress) {
    const std::string path = ResolveTapeName(name);
    const InputFile fd(path);
    if (fd.Fd() < 0) return BackupError("cannot open the tape '" + path + "': " + ErrnoText(errno));
    struct stat st {};
    if (fstat(fd.Fd(), &st) != 0)
        return BackupError("cannot open the tape '" + path + "': " + ErrnoText(errno));
    // Both readers share the descriptor, but neither reads before its Next is called, so the one
    // that is not chosen does not move the position.
    ImageReader image(fd.Fd());
    DeviceReader device(fd.Fd());
    TapeReader& tape = S_ISCHR(st.st_mode) ? static_cast<TapeReader&>(device) : image;
    // Only a hint to the system to read ahead, so its result is ignored.
    if (S_ISREG(st.st_mode)) (void)posix_fadvise(fd.Fd(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const TapeRecord label = tape.Next();
    const std::string_view labelText(label.data.data(),
                                     std::min(label.data.size(), kTapeLabelText.size() + 1));
    if (label.kind != TapeRecord::Data ||
        labelText != std::string(kTapeLabelText) + std::string(1, '\0'))
        return BackupError("the tape '" + path + "' carries no backup label");
    // The label fills one whole block, so its length is the size that the data blocks must have.
    const uint32_t blockSize = static_cast<uint32_t>(label.data.size());
    // Everything up to the setmark after the label is not part of a backup.
    for (TapeRecord r = tape.Next(); r.kind != TapeRecord::Setmark; r = tape.Next()) {
        // A tape that ends before this setmark holds no backup, which is reported as success with
        // no copies.
        if (r.kind == TapeRecord::End) return ErrorStack{};
    }
    bool any = false;
    for (;;) {
        TapeRecord header = tape.Next();
        if (header.kind == TapeRecord::End) break;
        // A backup header needs 20 bytes, 16 for the moment and 4 for the kind.
        if (header.kind != TapeRecord::Data || header.data.size() < 20)
            return BackupError("the tape '" + path +
                               "' holds no backup header where one should be");
        const std::string date = DateOfHeader(header.data);
        // A backup that was not selected is still read to its setmark, because the next one can be
        // reached only through it. Its progress calls and results are dropped.
        const bool selected = Selected(selection, "", date);
        any = any || selected;
        // Starts as Filemark so that the loop is entered for the first file, which has no filemark
        // before it.
        TapeRecord::Kind mark = TapeRecord::Filemark;
        while (mark == TapeRecord::Filemark) {
            TapeRecord file = tape.Next();
            // A mark in place of a file header ends this backup; a setmark right after the backup
            // header means it has no files.
            if (file.kind != TapeRecord::Data) {
                mark = file.kind;
                break;
            }
            VerifiedCopy copy = ReadTapeFile(tape, file.data, blockSize, date,
                                             selected ? progress : VerifyProgress(), mark);
            if (selected) report.copies.push_back(std::move(copy));
            if (mark == TapeRecord::Bad) {
                // Where a record cannot be read, the rest of the backup is passed by to its
                // setmark.
                while (mark != TapeRecord::Setmark && mark != TapeRecord::End)
                    mark = tape.Next().kind;
            }
        }
        if (mark != TapeRecord::Setmark) break;  // the end of what is recorded
    }
    // Reached also after a tape was cut short, so a selected backup that was found in part is
    // reported by its copies and not by this error.
    if (!any && !selection.date.empty())
        return BackupError("the tape '" + path + "' holds no backup of " + selection.date);
    return ErrorStack{};
}

}  // namespace zantir::backup
