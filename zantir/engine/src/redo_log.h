// Physical redo: records of byte changes to data blocks, appended to the
// members of the current online log group and read back for recovery.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "byte_codec.h"
#include "data_block.h"
#include "file_header.h"
#include "file_io.h"
#include "zancommon/error_stack.h"

namespace zantir {

// New bytes for part of one block's body.
struct BlockChange {
    uint32_t file = 0;
    uint32_t block = 0;
    uint16_t offset = 0;
    std::vector<uint8_t> bytes;
};

// All changes of one commit, stamped with its SCN.
struct RedoRecord {
    uint64_t scn = 0;
    std::vector<BlockChange> changes;
};

inline constexpr uint32_t kRecordHeaderBytes = 24;
// A record's payload: a count of changes, then each change's address and
// length before its bytes.
inline constexpr uint32_t kChangeCountBytes = 4;
inline constexpr uint32_t kChangeHeaderBytes = 12;

// Returns the bytes of rec as it is stored in a log of sequence.
std::vector<uint8_t> EncodeRecord(const RedoRecord& rec, uint64_t sequence);
// Returns the size of the record that holds changes of the given total byte
// count: what EncodeRecord makes of them, counted without making it.
inline uint64_t RecordBytes(uint64_t changes, uint64_t changedBytes) {
    return kRecordHeaderBytes + kChangeCountBytes + changes * kChangeHeaderBytes + changedBytes;
}

// What one log file holds.
struct LogContents {
    FileHeader header;
    std::vector<RedoRecord> records;
    uint64_t endOffset = 0;  // where the next record goes
};

// One change as it stands in a log's bytes.
struct ChangeRef {
    uint32_t file = 0;
    uint32_t block = 0;
    uint16_t offset = 0;
    std::span<const uint8_t> bytes;
};

// How a log file read: Damaged is a file that is not a log (header missing,
// foreign or failing its checksum); RecordsDamaged a log whose records cannot
// all be read: a bad record followed by good ones of the same sequence, or a
// read error before the end.
enum class LogRead { Ok, Missing, Damaged, RecordsDamaged };

// Reads a log file: its header (kind Log) and every record of its own
// sequence up to the end of what was written. The records end quietly at a
// bad (torn) record only when no good record of the sequence follows it.
LogRead ReadLogFile(const std::string& path, LogContents* out, int* error);

// Bytes of one file from some offset on, read ahead in large pieces: records
// are small, and one read per record header and payload costs more than the
// bytes themselves.
class LogWindow {
  public:
    // Forgets the bytes held and reads the next ones from file, whose
    // length is end, in room for about room bytes.
    void Reset(const File* file, uint64_t end, uint64_t room);
    // Makes the bytes [from, upto) available (upto at most the end), letting
    // those before from go. Returns 0 or the read error.
    int Ensure(uint64_t from, uint64_t upto);
    // Returns the bytes at [offset, offset + length), made available by Ensure.
    std::span<const uint8_t> At(uint64_t offset, uint64_t length) const {
        return {m_pBytes.get() + (offset - m_nBase), static_cast<size_t>(length)};
    }
    // Returns true when the window holds [from, upto).
    bool Holds(uint64_t from, uint64_t upto) const { return from >= m_nBase && upto <= m_nTo; }

  private:
    // Reads up to upto, keeping the bytes from from on; returns 0 or the error.
    int Load(uint64_t from, uint64_t upto);
    const File* m_pFile = nullptr;
    uint64_t m_nEnd = 0;
    uint64_t m_nWantRoom = 0;  // room taken first; only a larger record takes more
    std::unique_ptr<uint8_t[]> m_pBytes;
    uint64_t m_nRoom = 0;
    uint64_t m_nBase = 0;  // the file offset of the first byte held
    uint64_t m_nTo = 0;    // bytes are held up to here
};

// The bytes of a log its reader keeps from the check for the records: a log up
// to this length is read once; a longer one is read again, a window at a time.
inline constexpr uint64_t kLogReaderKeepBytes = 4u << 20;
// The room of a log read once, its records handed out as they are checked:
// small enough that what was read is still in the processor's cache when it
// is checked and applied.
inline constexpr uint64_t kLogStreamBytes = 256u << 10;

// A log file as media recovery reads it: checked whole when opened, as
// ReadLogFile checks it, then its records handed out one by one from a window
// of the file, so that the memory it takes follows its largest record, not
// its length. A small log stays in memory between the two.
class LogReader {
  public:
    LogReader() = default;
    LogReader(LogReader&&) noexcept = default;
    LogReader& operator=(LogReader&&) noexcept = default;
    using RecordVisit = std::function<bool(uint64_t, std::span<const uint8_t>)>;
    // Opens and checks the log at path, keeping up to keepBytes of it for
    // the records; returns as ReadLogFile does.
    LogRead Open(const std::string& path, int* error, uint64_t keepBytes = kLogReaderKeepBytes);
    // Opens the log at path and reads its header only, reading windows of
    // about room bytes from then on; returns Ok, Missing or Damaged as Open.
    LogRead OpenHeader(const std::string& path, int* error, uint64_t room = kLogReaderKeepBytes);
    // After OpenHeader, checks the records as Open does. visit, when given, is
    // called with each record (scn, payload) as soon as it has passed, so the
    // log is read once: when a bad record turns out to be damage in the middle
    // rather than the torn end, visit has seen the good records before it.
    // It stops at once, with Ok, when visit returns false; ForEachRecord is
    // then of no use. Returns as Open does.
    LogRead CheckRecords(int* error, const RecordVisit* visit);
    // Returns the path given to Open.
    const std::string& Path() const { return m_strPath; }
    // Returns the header read by Open.
    const FileHeader& Header() const { return m_header; }
    // Returns where the next record goes: the end of the records Open checked.
    uint64_t EndOffset() const { return m_nEndOffset; }
    // Returns the number of records Open checked.
    uint64_t Records() const { return m_nRecords; }
    // Calls visit(scn, payload) for each record Open checked, in order,
    // while it returns true; a payload is valid during its call only. Records
    // read again are checked again. Returns 0, the read error, or EIO when
    // the file no longer holds the records Open checked.
    int ForEachRecord(const RecordVisit& visit);

  private:
    std::string m_strPath;
    // Held in a box so that the window's pointer to it survives a move.
    std::unique_ptr<File> m_pFile = std::make_unique<File>();
    FileHeader m_header;
    uint64_t m_nSize = 0;
    uint64_t m_nEndOffset = 0;
    uint64_t m_nRecords = 0;
    uint64_t m_nKeep = kLogReaderKeepBytes;
    LogWindow m_window;
};

// Calls visit(const ChangeRef&) for each change of a record's payload.
// Returns false when the payload does not parse or a change points outside a
// block body (visit has then seen the changes before the fault).
template <typename Visit>
bool ForEachChange(std::span<const uint8_t> payload, Visit visit);

// Returns the header block of a fresh log: no records.
std::vector<uint8_t> FreshLogBlock(const FileHeader& header);

// Appends records to every member of the current group.
class LogWriter {
  public:
    // Opens every member for writing at offset; capacity is the file length.
    ErrorStack Open(const std::vector<std::string>& members, uint32_t group, uint64_t sequence,
                    uint64_t offset, uint64_t capacity);
    // Writes bytes to each member at the current offset and syncs each one. Succeeds when a member
    // holds them: the members that failed are no longer written and are added to *lost. When none
    // holds them, they are cut back from every member, so that nothing of them comes back, and the
    // result is kLogWriteError + kOnlineLog for the first member that failed (a member that cannot
    // be cut back is added to *lost too). kLogWriteError also when no member is left.
    // With defer the members are written and not synced: the bytes are durable
    // only once Sync (or an Append without defer) has returned 0.
    ErrorStack Append(std::span<const uint8_t> bytes, std::vector<std::string>* lost,
                      bool defer = false);
    // Makes every deferred append durable in each member. A member that cannot
    // sync while another can is no longer written and is added to *lost.
    // Returns 0 while a member holds them, else kLogWriteError + kOnlineLog
    // (no member is written any more; none is added to *lost).
    ErrorStack Sync(std::vector<std::string>* lost);
    // Returns true while deferred appends wait for Sync; after a failed Append
    // or Sync, true means they are lost.
    bool Unsynced() const { return m_bUnsynced; }
    // Returns the bytes still free in the log.
    uint64_t Free() const { return m_nCapacity > m_nOffset ? m_nCapacity - m_nOffset : 0; }
    // Returns the offset of the next record.
    uint64_t Offset() const { return m_nOffset; }
    // Returns the sequence being written.
    uint64_t Sequence() const { return m_nSequence; }
    // Returns true while appends go past the page cache (direct writes).
    bool WritesDirect() const { return m_nAlign != 0; }
    // Returns the bytes the log can hold after its header.
    uint64_t Capacity() const { return m_nCapacity; }
    // Reads out.size() bytes of the log at offset from the first member that
    // answers (members stay readable through their descriptors even when
    // their names are gone); returns kLogGroupOpen + kOnlineLog + kOsError.
    ErrorStack ReadBack(uint64_t offset, std::span<uint8_t> out) const;
    // Closes every member.
    void Close();

  private:
    // Opens every member for direct appends too, where each one's file system
    // can and the log's end sector reads back; otherwise appends go through
    // the page cache.
    void OpenDirect();
    // Returns where the sector the log ends in starts (direct appends only).
    uint64_t EndSector() const;
    // Returns the whole sectors that hold the log's end sector and bytes
    // after it, laid out for a direct write, or none when the append goes
    // through the page cache.
    std::span<const uint8_t> DirectSectors(std::span<const uint8_t> bytes);
    // Writes zeros over the blocks after the log's end that an append up to
    // end reaches and that may still be holes, ahead of need: an append over
    // written blocks changes no file metadata, so its sync is one flush.
    void ZeroAhead(uint64_t end);
    // Keeps the end sector's bytes after appended (none when the append
    // failed everywhere) went at the current offset.
    void KeepTail(std::span<const uint8_t> appended);
    // Keeps only the members drop does not name, adding the others to *lost.
    void DropMembers(const std::vector<bool>& drop, std::vector<std::string>* lost);
    // Returns kLogWriteError + kOnlineLog + kOsError for member path.
    ErrorStack WriteError(const std::string& path, int error) const;

    std::vector<std::string> m_arrPaths;
    std::vector<File> m_arrFiles;
    // A direct write needs whole aligned sectors, so each append writes the
    // sector it starts in again, from a copy of what the log holds there.
    std::vector<File> m_arrDirect;  // one per member, or none
    size_t m_nAlign = 0;
    AlignedBytes m_sectors;        // the end sector's bytes, then room for a record
    size_t m_nDirty = 0;           // bytes of m_sectors that may not be zero
    AlignedBytes m_zeros;          // for ZeroAhead
    uint64_t m_nWrittenTo = 0;     // every member's blocks up to here are written
    std::string m_strFirstMember;  // named when no member is left to write
    uint32_t m_nGroup = 0;
    uint64_t m_nSequence = 0;
    uint64_t m_nOffset = 0;
    uint64_t m_nCapacity = 0;
    bool m_bUnsynced = false;      // deferred appends not synced yet
    std::vector<int> m_arrErrors;  // of each member in the latest append
};

// Returns kOnlineLog's text for a member of group.
std::string OnlineLogLine(uint32_t group, const std::string& path);

template <typename Visit>
bool ForEachChange(std::span<const uint8_t> payload, Visit visit) {
    ByteReader r(payload);
    uint32_t n = r.U32();
    if (!r.ok() || n > payload.size()) return false;
    for (uint32_t i = 0; i < n; ++i) {
        ChangeRef c;
        c.file = r.U32();
        c.block = r.U32();
        c.offset = r.U16();
        uint16_t len = r.U16();
        c.bytes = r.Bytes(len);
        if (!r.ok() || static_cast<uint32_t>(c.offset) + len > kBodySize || c.block == 0)
            return false;
        visit(c);
    }
    return r.Remaining() == 0;
}

}  // namespace zantir
