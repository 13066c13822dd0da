// Physical redo: records of byte changes to data blocks, appended to the
// members of the current online log group and read back for recovery.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "file_header.h"
#include "file_io.h"
#include "zanengine/status.h"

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

// Returns the bytes of rec as it is stored in a log of sequence.
std::vector<uint8_t> EncodeRecord(const RedoRecord& rec, uint64_t sequence);

// What one log file holds.
struct LogContents {
  FileHeader header;
  std::vector<RedoRecord> records;
  uint64_t endOffset = 0;   // where the next record goes
};

enum class LogRead { Ok, Missing, Damaged };

// Reads a log file: its header (kind Log) and every record of its own
// sequence up to the first that is torn, stale or malformed.
LogRead ReadLogFile(const std::string& path, LogContents* out, int* error);

// Returns the header block of a fresh log: no records.
std::vector<uint8_t> FreshLogBlock(const FileHeader& header);

// Appends records to every member of the current group.
class LogWriter {
 public:
  // Opens every member for writing at offset; capacity is the file length.
  Status Open(const std::vector<std::string>& members, uint32_t group, uint64_t sequence,
              uint64_t offset, uint64_t capacity);
  // Writes bytes to each member at the current offset and syncs each one.
  Status Append(std::span<const uint8_t> bytes);
  // Returns the bytes still free in the log.
  uint64_t Free() const { return m_nCapacity > m_nOffset ? m_nCapacity - m_nOffset : 0; }
  // Returns the offset of the next record.
  uint64_t Offset() const { return m_nOffset; }
  // Returns the sequence being written.
  uint64_t Sequence() const { return m_nSequence; }
  // Returns the bytes the log can hold after its header.
  uint64_t Capacity() const { return m_nCapacity; }
  // Reads the first length bytes of the log from the first member that
  // answers (members stay readable through their descriptors even when
  // their names are gone).
  Status ReadBack(uint64_t length, std::vector<uint8_t>* out) const;
  // Closes every member.
  void Close();

 private:
  std::vector<std::string> m_arrPaths;
  std::vector<File> m_arrFiles;
  uint32_t m_nGroup = 0;
  uint64_t m_nSequence = 0;
  uint64_t m_nOffset = 0;
  uint64_t m_nCapacity = 0;
};

// Returns 312's text for a member of group.
std::string OnlineLogLine(uint32_t group, const std::string& path);

}  // namespace zantir
