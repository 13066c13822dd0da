// Physical redo: records of byte changes to data blocks, appended to the
// members of the current online log group and read back for recovery.
#pragma once

#include <cstdint>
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

// A log file as recovery reads it: its bytes, and where its records are in
// them, so that the changes are used in place rather than copied out.
struct LogImage {
    struct Record {
        uint64_t scn = 0;
        uint64_t offset = 0;  // of the payload
        uint32_t length = 0;
    };
    FileHeader header;
    // The file from its start, read up to loaded (at least up to endOffset),
    // in room for capacity bytes that grows with what is read.
    std::unique_ptr<uint8_t[]> data;
    uint64_t capacity = 0;
    uint64_t loaded = 0;
    std::vector<Record> records;
    uint64_t endOffset = 0;  // where the next record goes
    // Returns the bytes read.
    std::span<const uint8_t> Bytes() const { return {data.get(), static_cast<size_t>(loaded)}; }
    // Returns the payload of rec.
    std::span<const uint8_t> Payload(const Record& rec) const {
        return Bytes().subspan(static_cast<size_t>(rec.offset), rec.length);
    }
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
// Reads a log file as ReadLogFile does, keeping the records in place.
LogRead ReadLogImage(const std::string& path, LogImage* out, int* error);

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
    ErrorStack Append(std::span<const uint8_t> bytes, std::vector<std::string>* lost);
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
    // Reads the first length bytes of the log from the first member that
    // answers (members stay readable through their descriptors even when
    // their names are gone).
    ErrorStack ReadBack(uint64_t length, std::vector<uint8_t>* out) const;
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
