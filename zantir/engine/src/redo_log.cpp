#include "redo_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "byte_codec.h"
#include "data_block.h"
#include "zanchecksum/crc32c.h"

namespace zantir {
namespace {

constexpr uint64_t kMaxLogBytes = (1ull << 30) + kBlockSize;

// Room for the sectors of one direct append: the end sector, then the
// record. A larger record is written through the page cache.
constexpr size_t kDirectRoom = 64 << 10;
// Zeros written ahead of the log's end at a time.
constexpr size_t kZeroAhead = 256 << 10;

// Returns offset rounded up to a whole block.
uint64_t BlockCeil(uint64_t offset) { return (offset + kBlockSize - 1) / kBlockSize * kBlockSize; }

// Bytes read from a log at a time while scanning its records.
constexpr size_t kLogReadChunk = 1 << 20;
// Returns true when the bytes of a record (header and payload) are a whole
// record of sequence whose checksum holds.
bool Sealed(std::span<const uint8_t> record, uint64_t sequence) {
    if (record.size() < kRecordHeaderBytes) return false;
    const uint64_t len = LoadLe(record.data(), 4);
    if (len == 0 || len != record.size() - kRecordHeaderBytes ||
        LoadLe(record.data() + 8, 8) != sequence)
        return false;
    auto payload = record.subspan(kRecordHeaderBytes);
    return Crc32c(payload, Crc32c(record.subspan(8, kRecordHeaderBytes - 8))) ==
           LoadLe(record.data() + 4, 4);
}

// Returns true when the bytes of a record (header and payload) hold a whole,
// well-formed record of sequence.
bool WellFormed(std::span<const uint8_t> record, uint64_t sequence) {
    return Sealed(record, sequence) &&
           ForEachChange(record.subspan(kRecordHeaderBytes), [](const ChangeRef&) {});
}

// Looks for a well-formed record of sequence stamped after afterScn that
// starts anywhere in [from, end) of f. A bad record followed by one is damage
// in the middle of the log; one followed by none is its torn end, the write
// that never returned. Records are found by their sequence field, searched
// for by its first non-zero byte: past its last record a log is mostly zeros
// or holes, which are skipped. Returns 0 when none follows, 1 when one does,
// or the read error.
int RecordFollows(const File& f, uint64_t from, uint64_t end, uint64_t sequence,
                  uint64_t afterScn) {
    if (sequence == 0) return 0;  // a log never used holds no records
    uint8_t pattern[8];
    StoreLe(pattern, sequence, 8);
    size_t key = 0;
    while (pattern[key] == 0) ++key;
    std::vector<uint8_t> buf;
    std::vector<uint8_t> record;
    uint64_t at = from;
    while (at + kRecordHeaderBytes <= end) {
        at = f.NextData(at, end);
        if (at + kRecordHeaderBytes > end) break;
        // A record is written whole, so its header never runs into a hole.
        const uint64_t data = std::max<uint64_t>(f.NextHole(at, end) - at, kRecordHeaderBytes);
        const size_t n = static_cast<size_t>(
            std::min<uint64_t>({kLogReadChunk + kRecordHeaderBytes, data, end - at}));
        buf.resize(n);
        if (int e = f.ReadAt(at, buf)) return e;
        // Candidate starts i in [0, n - header]; their sequence byte sits at i + 8 + key.
        const uint8_t* first = buf.data() + 8 + key;
        const uint8_t* last = buf.data() + (n - kRecordHeaderBytes) + 8 + key;
        for (const uint8_t* hit = first; hit <= last;) {
            hit = static_cast<const uint8_t*>(
                std::memchr(hit, pattern[key], static_cast<size_t>(last - hit) + 1));
            if (hit == nullptr) break;
            const size_t i = static_cast<size_t>(hit - first);
            const uint8_t* rh = buf.data() + i;
            const uint64_t len = LoadLe(rh, 4);
            // Cheap checks first: a whole candidate is read only when its header
            // and, where at hand, the first change it holds make sense.
            bool plausible = std::memcmp(rh + 8, pattern, 8) == 0 &&
                             LoadLe(rh + 16, 8) > afterScn && len >= 16 &&
                             len <= end - at - i - kRecordHeaderBytes;
            if (plausible && i + kRecordHeaderBytes + 16 <= n) {
                const uint8_t* payload = rh + kRecordHeaderBytes;
                const uint64_t changes = LoadLe(payload, 4);
                plausible = changes >= 1 && changes <= (len - 4) / 12 &&
                            LoadLe(payload + 8, 4) != 0 &&
                            LoadLe(payload + 12, 2) + LoadLe(payload + 14, 2) <= kBodySize;
            }
            if (plausible) {
                record.resize(static_cast<size_t>(kRecordHeaderBytes + len));
                if (int e = f.ReadAt(at + i, record)) return e;
                if (WellFormed(record, sequence)) return 1;
            }
            ++hit;
        }
        // The next piece starts where the last candidate of this one would have.
        at += n - kRecordHeaderBytes + 1;
    }
    return 0;
}

// Copies the changes of a record checked by LogReader into rec.
void DecodeChanges(std::span<const uint8_t> payload, RedoRecord* rec) {
    ByteReader r(payload);
    // Each change takes at least its 12 bytes of address and length.
    rec->changes.reserve(std::min<size_t>(r.U32(), payload.size() / 12));
    ForEachChange(payload, [rec](const ChangeRef& c) {
        rec->changes.push_back(
            {c.file, c.block, c.offset, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end())});
    });
}

}  // namespace

std::vector<uint8_t> EncodeRecord(const RedoRecord& rec, uint64_t sequence) {
    uint64_t changed = 0;
    for (const auto& c : rec.changes) changed += c.bytes.size();
    const uint64_t size = RecordBytes(rec.changes.size(), changed);
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(size));
    ByteWriter w(&out);
    w.U32(static_cast<uint32_t>(size - kRecordHeaderBytes));
    w.U32(0);  // checksum, filled below
    w.U64(sequence);
    w.U64(rec.scn);
    w.U32(static_cast<uint32_t>(rec.changes.size()));
    for (const auto& c : rec.changes) {
        w.U32(c.file);
        w.U32(c.block);
        w.U16(c.offset);
        w.U16(static_cast<uint16_t>(c.bytes.size()));
        w.Bytes(c.bytes);
    }
    StoreLe(out.data() + 4, Crc32c(std::span<const uint8_t>(out).subspan(8)), 4);
    return out;
}

void LogWindow::Reset(const File* file, uint64_t end, uint64_t room) {
    m_pFile = file;
    m_nEnd = end;
    // Room of the size asked for again is kept: log after log, a recovery
    // reads into the same memory rather than new pages the kernel must clear.
    if (m_nRoom != room) {
        m_pBytes.reset();
        m_nRoom = 0;
    }
    m_nWantRoom = room;
    m_nBase = 0;
    m_nTo = 0;
}

int LogWindow::Ensure(uint64_t from, uint64_t upto) {
    if (upto <= m_nTo && from >= m_nBase) return 0;
    if (upto > m_nEnd) return kShortRead;
    // Reading ahead fills the room the window has, but never makes it grow:
    // only a record larger than the room does.
    const uint64_t room = m_nRoom > 0 ? m_nRoom : std::min(m_nEnd - from, m_nWantRoom);
    const uint64_t want = std::min({std::max(upto, std::max(m_nTo, from) + kLogReadChunk), m_nEnd,
                                    std::max(upto, from + room)});
    // A failing read of the whole piece may only concern bytes past what is
    // asked for: only those decide.
    if (Load(from, want) == 0) return 0;
    return Load(from, upto);
}

int LogWindow::Load(uint64_t from, uint64_t upto) {
    if (from > m_nTo) m_nBase = m_nTo = from;  // nothing held is wanted
    if (upto <= m_nTo) return 0;
    const uint64_t kept = m_nTo - from;
    const uint64_t need = upto - from;
    if (upto - m_nBase > m_nRoom) {
        if (need <= m_nRoom) {
            std::memmove(m_pBytes.get(), m_pBytes.get() + (from - m_nBase),
                         static_cast<size_t>(kept));
        } else {
            const uint64_t room =
                std::max({need, std::min(m_nEnd - from, m_nWantRoom), 2 * m_nRoom});
            auto bigger = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(room));
            if (kept > 0)
                std::memcpy(bigger.get(), m_pBytes.get() + (from - m_nBase),
                            static_cast<size_t>(kept));
            m_pBytes = std::move(bigger);
            m_nRoom = room;
        }
        m_nBase = from;
    }
    int e = m_pFile->ReadAt(m_nTo, std::span<uint8_t>(m_pBytes.get() + (m_nTo - m_nBase),
                                                      static_cast<size_t>(upto - m_nTo)));
    if (e == 0) m_nTo = upto;
    return e;
}

LogRead LogReader::OpenHeader(const std::string& path, int* error, uint64_t keepBytes) {
    *error = 0;
    m_strPath = path;
    m_pFile = std::make_unique<File>();
    m_header = FileHeader{};
    m_nSize = 0;
    m_nEndOffset = 0;
    m_nRecords = 0;
    m_nKeep = keepBytes;
    m_window.Reset(m_pFile.get(), 0, keepBytes);
    File& f = *m_pFile;
    if (int e = f.Open(path, false)) {
        *error = e;
        return e == ENOENT ? LogRead::Missing : LogRead::Damaged;
    }
    const int64_t size = f.Size();
    if (size < static_cast<int64_t>(kBlockSize) || static_cast<uint64_t>(size) > kMaxLogBytes)
        return LogRead::Damaged;
    const uint64_t end = static_cast<uint64_t>(size);
    m_nSize = end;
    m_window.Reset(m_pFile.get(), end, keepBytes);
    if (int e = m_window.Ensure(0, kBlockSize)) {
        *error = e;
        return LogRead::Damaged;
    }
    if (!DecodeHeader(m_window.At(0, kBlockSize), &m_header) || m_header.kind != FileKind::Log)
        return LogRead::Damaged;
    return LogRead::Ok;
}

LogRead LogReader::CheckRecords(int* error, const RecordVisit* visit) {
    *error = 0;
    const uint64_t end = m_nSize;
    const uint64_t sequence = m_header.sequence;
    uint64_t pos = kBlockSize;
    uint64_t lastScn = 0;
    m_nRecords = 0;
    // A read error anywhere before the end leaves records unread: damage.
    auto unreadable = [&](int e) {
        *error = e;
        m_nEndOffset = pos;
        return LogRead::RecordsDamaged;
    };
    // The bytes of a small log are kept from its start, so that its records
    // need not be read again; records handed out as checked are not kept.
    auto keepFrom = [&](uint64_t upto) { return upto <= m_nKeep && visit == nullptr ? 0 : pos; };
    while (pos + kRecordHeaderBytes <= end) {
        if (int e = m_window.Ensure(keepFrom(pos + kRecordHeaderBytes), pos + kRecordHeaderBytes))
            return unreadable(e);
        const uint8_t* rh = m_window.At(pos, kRecordHeaderBytes).data();
        uint64_t len = LoadLe(rh, 4);
        if (len == 0 || len > end - pos - kRecordHeaderBytes) break;
        if (LoadLe(rh + 8, 8) != sequence) break;
        const uint64_t next = pos + kRecordHeaderBytes + len;
        if (int e = m_window.Ensure(keepFrom(next), next)) return unreadable(e);
        auto record = m_window.At(pos, kRecordHeaderBytes + len);
        if (!WellFormed(record, sequence)) break;
        lastScn = LoadLe(record.data() + 16, 8);
        ++m_nRecords;
        pos = next;
        if (visit != nullptr && !(*visit)(lastScn, record.subspan(kRecordHeaderBytes))) {
            m_nEndOffset = pos;
            return LogRead::Ok;
        }
    }
    m_nEndOffset = pos;
    if (pos + kRecordHeaderBytes > end) return LogRead::Ok;
    const int follows = RecordFollows(*m_pFile, pos + 1, end, sequence, lastScn);
    if (follows == 0) return LogRead::Ok;
    if (follows != 1) *error = follows;
    return LogRead::RecordsDamaged;
}

LogRead LogReader::Open(const std::string& path, int* error, uint64_t keepBytes) {
    const LogRead read = OpenHeader(path, error, keepBytes);
    return read == LogRead::Ok ? CheckRecords(error, nullptr) : read;
}

int LogReader::ForEachRecord(const RecordVisit& visit) {
    // What Open kept is used as it stands; what is read again is checked again.
    const bool reread = !m_window.Holds(kBlockSize, m_nEndOffset);
    if (reread) m_window.Reset(m_pFile.get(), m_nEndOffset, m_nKeep);
    const uint64_t sequence = m_header.sequence;
    uint64_t pos = kBlockSize;
    while (pos < m_nEndOffset) {
        if (pos + kRecordHeaderBytes > m_nEndOffset) return EIO;
        if (int e = m_window.Ensure(pos, pos + kRecordHeaderBytes)) return e;
        const uint64_t len = LoadLe(m_window.At(pos, kRecordHeaderBytes).data(), 4);
        if (len == 0 || len > m_nEndOffset - pos - kRecordHeaderBytes) return EIO;
        const uint64_t next = pos + kRecordHeaderBytes + len;
        if (int e = m_window.Ensure(pos, next)) return e;
        auto record = m_window.At(pos, kRecordHeaderBytes + len);
        if (reread && !Sealed(record, sequence)) return EIO;
        if (!visit(LoadLe(record.data() + 16, 8), record.subspan(kRecordHeaderBytes))) return 0;
        pos = next;
    }
    return 0;
}

LogRead ReadLogFile(const std::string& path, LogContents* out, int* error) {
    // Every record is copied out anyway: the log is read once, whole.
    LogReader log;
    LogRead read = log.Open(path, error, kMaxLogBytes);
    if (read != LogRead::Ok) return read;
    out->header = log.Header();
    out->records.clear();
    out->endOffset = log.EndOffset();
    out->records.reserve(static_cast<size_t>(log.Records()));
    const int e = log.ForEachRecord([out](uint64_t scn, std::span<const uint8_t> payload) {
        RedoRecord rec;
        rec.scn = scn;
        DecodeChanges(payload, &rec);  // checked when opened
        out->records.push_back(std::move(rec));
        return true;
    });
    if (e == 0) return LogRead::Ok;
    *error = e;
    return LogRead::RecordsDamaged;
}

std::vector<uint8_t> FreshLogBlock(const FileHeader& header) {
    std::vector<uint8_t> block(kBlockSize * 2, 0);
    EncodeHeader(header, block);
    return block;
}

ErrorStack LogWriter::Open(const std::vector<std::string>& members, uint32_t group,
                           uint64_t sequence, uint64_t offset, uint64_t capacity) {
    Close();
    m_strFirstMember = members.empty() ? std::string() : members.front();
    m_nGroup = group;
    m_nSequence = sequence;
    m_nOffset = offset;
    m_nCapacity = capacity;
    for (const auto& path : members) {
        File f;
        if (int e = f.Open(path, true)) {
            Close();
            ErrorStack s =
                MakeError(err::kLogGroupOpen, "open failed for members of log group " +
                                                  std::to_string(group) + " of thread 1");
            AddLine(s, err::kOnlineLog, OnlineLogLine(group, path));
            AddLine(s, err::kOsError, ErrorText(e));
            return s;
        }
        m_arrPaths.push_back(path);
        m_arrFiles.push_back(std::move(f));
    }
    OpenDirect();
    return ErrorStack{};
}

void LogWriter::OpenDirect() {
    m_arrDirect.clear();
    m_nAlign = 0;
    if (m_arrFiles.empty() || m_nOffset > m_nCapacity) return;
    size_t align = 0;
    std::vector<File> direct(m_arrFiles.size());
    for (size_t i = 0; i < m_arrPaths.size(); ++i) {
        if (direct[i].OpenDirect(m_arrPaths[i]) != 0) return;
        align = std::max(align, direct[i].DirectAlignment());
    }
    // Alignments are powers of two; one that a block is not a multiple of, or
    // a log whose length is not, would write past the log's end.
    if (align == 0 || kBlockSize % align != 0 || m_nCapacity % align != 0) return;
    if (!m_sectors.Make(kDirectRoom, align)) return;
    const uint64_t start = m_nOffset / align * align;
    auto tail = m_sectors.Span().first(static_cast<size_t>(m_nOffset - start));
    if (m_arrFiles.front().ReadAt(start, tail) != 0) return;
    m_nDirty = tail.size();
    if (!m_zeros.Make(kZeroAhead, align)) return;
    // What follows the end may be holes; the end's own block holds records.
    m_nWrittenTo = BlockCeil(m_nOffset);
    m_arrDirect = std::move(direct);
    m_nAlign = align;
}

uint64_t LogWriter::EndSector() const { return m_nOffset / m_nAlign * m_nAlign; }

std::span<const uint8_t> LogWriter::DirectSectors(std::span<const uint8_t> bytes) {
    if (m_nAlign == 0) return {};
    const uint64_t start = EndSector();
    const uint64_t end = (m_nOffset + bytes.size() + m_nAlign - 1) / m_nAlign * m_nAlign;
    auto room = m_sectors.Span();
    if (end - start > room.size() || end > m_nCapacity) return {};
    std::memcpy(room.data() + (m_nOffset - start), bytes.data(), bytes.size());
    m_nDirty = static_cast<size_t>(end - start);
    return room.first(m_nDirty);
}

void LogWriter::ZeroAhead(uint64_t end) {
    if (end <= m_nWrittenTo) return;
    const uint64_t from = std::max(m_nWrittenTo, BlockCeil(m_nOffset));
    const uint64_t to = std::min<uint64_t>(m_nCapacity, from + kZeroAhead);
    if (to <= from) return;
    auto zeros = m_zeros.Span().first(static_cast<size_t>(to - from));
    // Past the end the log reads as zeros whether these land or not; a member
    // that fails them is only appended to more slowly, so failures are let be.
    for (File& f : m_arrDirect)
        if (f.WriteAt(from, zeros) != 0) return;
    m_nWrittenTo = to;
}

void LogWriter::KeepTail(std::span<const uint8_t> appended) {
    if (m_nAlign == 0) return;
    auto room = m_sectors.Span();
    const uint64_t start = EndSector();
    const uint64_t end = m_nOffset + appended.size();
    const uint64_t next = end / m_nAlign * m_nAlign;
    const size_t kept = static_cast<size_t>(end - next);
    if (next > start) {
        std::memmove(room.data(), appended.data() + (next - m_nOffset), kept);
    } else if (!appended.empty()) {
        // The log still ends in the same sector: what it held, then the record.
        std::memmove(room.data() + (m_nOffset - start), appended.data(), appended.size());
    }
    // What DirectSectors put past the end is cleared: the rest stays zeros.
    if (m_nDirty > kept) std::memset(room.data() + kept, 0, m_nDirty - kept);
    m_nDirty = kept;
}

ErrorStack LogWriter::WriteError(const std::string& path, int error) const {
    ErrorStack s = MakeError(err::kLogWriteError, "redo log write error");
    AddLine(s, err::kOnlineLog, OnlineLogLine(m_nGroup, path));
    AddLine(s, err::kOsError, ErrorText(error));
    return s;
}

ErrorStack LogWriter::Append(std::span<const uint8_t> bytes, std::vector<std::string>* lost,
                             bool defer) {
    if (m_arrFiles.empty()) return WriteError(m_strFirstMember, EBADF);
    const std::span<const uint8_t> sectors = DirectSectors(bytes);
    if (!sectors.empty()) ZeroAhead(m_nOffset + bytes.size());
    // Behind deferred appends a durable one syncs the whole file, not only its own bytes.
    const bool plain = defer || m_bUnsynced;
    std::vector<int>& errors = m_arrErrors;  // kept between appends: no allocation each time
    errors.assign(m_arrFiles.size(), 0);
    size_t held = 0;
    for (size_t i = 0; i < m_arrFiles.size(); ++i) {
        File& f = sectors.empty() ? m_arrFiles[i] : m_arrDirect[i];
        const uint64_t at = sectors.empty() ? m_nOffset : EndSector();
        const std::span<const uint8_t> what = sectors.empty() ? bytes : sectors;
        const int e = plain ? f.WriteAt(at, what) : f.WriteDurablyAt(at, what);
        errors[i] = e;
        held += e == 0;
    }
    std::vector<bool> drop;
    ErrorStack failure;
    if (held == m_arrFiles.size()) {
        KeepTail(bytes);
        m_nOffset += bytes.size();
    } else if (held > 0) {
        drop.assign(m_arrFiles.size(), false);
        // The commit is in the members that took it; the others miss it and
        // must not be written or read again until rebuilt.
        for (size_t i = 0; i < m_arrFiles.size(); ++i) drop[i] = errors[i] != 0;
        KeepTail(bytes);
        m_nOffset += bytes.size();
    } else {
        drop.assign(m_arrFiles.size(), false);
        size_t firstFailed = 0;
        while (errors[firstFailed] == 0) ++firstFailed;
        failure = WriteError(m_arrPaths[firstFailed], errors[firstFailed]);
        KeepTail({});
        m_nWrittenTo = std::min(m_nWrittenTo, BlockCeil(m_nOffset));
        // Nothing is durable: whatever reached a member is cut off, the log
        // made its full length again with a hole where the record was. The
        // sync makes deferred appends before it durable too.
        for (size_t i = 0; i < m_arrFiles.size(); ++i) {
            File& f = m_arrFiles[i];
            int e = f.Truncate(m_nOffset);
            if (e == 0) e = f.Truncate(m_nCapacity);
            if (e == 0) e = f.Sync();
            drop[i] = e != 0;
        }
        if (m_bUnsynced && std::find(drop.begin(), drop.end(), false) != drop.end())
            m_bUnsynced = false;
    }
    DropMembers(drop, lost);
    if (held == 0) return failure;
    if (defer) {
        m_bUnsynced = true;
        return ErrorStack{};
    }
    return plain ? Sync(lost) : ErrorStack{};
}

ErrorStack LogWriter::Sync(std::vector<std::string>* lost) {
    if (!m_bUnsynced) return ErrorStack{};
    if (m_arrFiles.empty()) return WriteError(m_strFirstMember, EBADF);
    std::vector<bool> drop;
    int firstError = 0;
    std::string firstFailed;
    for (size_t i = 0; i < m_arrFiles.size(); ++i) {
        const int e = m_arrFiles[i].Sync();
        if (e == 0) continue;
        drop.resize(m_arrFiles.size(), false);
        drop[i] = true;
        if (firstError == 0) {
            firstError = e;
            firstFailed = m_arrPaths[i];
        }
    }
    if (drop.empty()) {
        m_bUnsynced = false;
        return ErrorStack{};
    }
    if (std::find(drop.begin(), drop.end(), false) == drop.end()) {
        // No member is better than another: none is marked stale, and the
        // appends stay unsynced, which tells the caller they are lost.
        std::vector<std::string> unsynced;
        DropMembers(drop, &unsynced);
        return WriteError(firstFailed, firstError);
    }
    DropMembers(drop, lost);
    m_bUnsynced = false;
    return ErrorStack{};
}

void LogWriter::DropMembers(const std::vector<bool>& drop, std::vector<std::string>* lost) {
    if (std::find(drop.begin(), drop.end(), true) == drop.end()) return;
    std::vector<std::string> paths;
    std::vector<File> files;
    std::vector<File> direct;
    for (size_t i = 0; i < m_arrFiles.size(); ++i) {
        if (drop[i]) {
            lost->push_back(m_arrPaths[i]);
            continue;
        }
        paths.push_back(std::move(m_arrPaths[i]));
        files.push_back(std::move(m_arrFiles[i]));
        if (!m_arrDirect.empty()) direct.push_back(std::move(m_arrDirect[i]));
    }
    m_arrPaths = std::move(paths);
    m_arrFiles = std::move(files);
    m_arrDirect = std::move(direct);
}

ErrorStack LogWriter::ReadBack(uint64_t offset, std::span<uint8_t> out) const {
    int e = EBADF;
    for (const auto& f : m_arrFiles)
        if ((e = f.ReadAt(offset, out)) == 0) return ErrorStack{};
    ErrorStack s = MakeError(err::kLogGroupOpen, "read failed for members of log group " +
                                                     std::to_string(m_nGroup) + " of thread 1");
    if (!m_arrPaths.empty())
        AddLine(s, err::kOnlineLog, OnlineLogLine(m_nGroup, m_arrPaths.front()));
    AddLine(s, err::kOsError, ErrorText(e));
    return s;
}

void LogWriter::Close() {
    m_bUnsynced = false;  // whatever was not synced is given up, as by a crash
    m_arrDirect.clear();
    m_nAlign = 0;
    m_arrFiles.clear();
    m_arrPaths.clear();
}

std::string OnlineLogLine(uint32_t group, const std::string& path) {
    return "online log " + std::to_string(group) + " thread 1: " + QuotePath(path);
}

}  // namespace zantir
