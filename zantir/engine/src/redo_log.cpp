#include "redo_log.h"

#include <algorithm>
#include <cerrno>

#include "byte_codec.h"
#include "crc32c.h"
#include "data_block.h"

namespace zantir {
namespace {

constexpr uint64_t kMaxLogBytes = (1ull << 30) + kBlockSize;

// Bytes read from a log at a time while scanning its records.
constexpr size_t kLogReadChunk = 1 << 20;

// Sequential reads of a log in large pieces: records are small, and one read
// per record header and payload costs more than the bytes themselves.
class LogScanner {
 public:
  LogScanner(const File& file, uint64_t end) : m_file(file), m_nEnd(end) {}
  // Returns the n bytes at pos, or an empty span when they cannot be read.
  // The span stays valid until the next call.
  std::span<const uint8_t> At(uint64_t pos, size_t n) {
    if (pos >= m_nStart && pos - m_nStart + n <= m_arrBuffer.size())
      return std::span<const uint8_t>(m_arrBuffer).subspan(static_cast<size_t>(pos - m_nStart), n);
    const uint64_t left = m_nEnd > pos ? m_nEnd - pos : 0;
    const size_t length = static_cast<size_t>(std::min<uint64_t>(std::max(n, kLogReadChunk), left));
    m_arrBuffer.resize(std::max(length, n));
    m_nStart = pos;
    // A failing read of the whole piece may only concern bytes past this
    // record: only the bytes asked for decide.
    if (length < n || m_file.ReadAt(pos, std::span<uint8_t>(m_arrBuffer.data(), length)) != 0) {
      m_arrBuffer.resize(n);
      if (m_file.ReadAt(pos, m_arrBuffer) != 0) {
        m_arrBuffer.clear();
        return {};
      }
    }
    return std::span<const uint8_t>(m_arrBuffer).first(n);
  }

 private:
  const File& m_file;
  uint64_t m_nEnd;
  uint64_t m_nStart = 0;
  std::vector<uint8_t> m_arrBuffer;
};

// Reads the changes of one record; false when they do not parse or point
// outside a block body.
bool DecodeChanges(std::span<const uint8_t> payload, RedoRecord* rec) {
  ByteReader r(payload);
  uint32_t n = r.U32();
  if (!r.ok() || n > payload.size()) return false;
  // Each change takes at least its 12 bytes of address and length.
  rec->changes.reserve(std::min<size_t>(n, payload.size() / 12));
  for (uint32_t i = 0; i < n; ++i) {
    BlockChange c;
    c.file = r.U32();
    c.block = r.U32();
    c.offset = r.U16();
    uint16_t len = r.U16();
    auto bytes = r.Bytes(len);
    if (!r.ok() || static_cast<uint32_t>(c.offset) + len > kBodySize || c.block == 0) return false;
    c.bytes.assign(bytes.begin(), bytes.end());
    rec->changes.push_back(std::move(c));
  }
  return r.Remaining() == 0;
}

}  // namespace

std::vector<uint8_t> EncodeRecord(const RedoRecord& rec, uint64_t sequence) {
  std::vector<uint8_t> payload;
  ByteWriter p(&payload);
  p.U32(static_cast<uint32_t>(rec.changes.size()));
  for (const auto& c : rec.changes) {
    p.U32(c.file);
    p.U32(c.block);
    p.U16(c.offset);
    p.U16(static_cast<uint16_t>(c.bytes.size()));
    p.Bytes(c.bytes);
  }
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.U32(static_cast<uint32_t>(payload.size()));
  w.U32(0);  // checksum, filled below
  w.U64(sequence);
  w.U64(rec.scn);
  w.Bytes(payload);
  StoreLe(out.data() + 4, Crc32c(std::span<const uint8_t>(out).subspan(8)), 4);
  return out;
}

LogRead ReadLogFile(const std::string& path, LogContents* out, int* error) {
  *error = 0;
  File f;
  if (int e = f.Open(path, false)) {
    *error = e;
    return e == ENOENT ? LogRead::Missing : LogRead::Damaged;
  }
  const int64_t size = f.Size();
  if (size < static_cast<int64_t>(kBlockSize) || static_cast<uint64_t>(size) > kMaxLogBytes) return LogRead::Damaged;
  std::vector<uint8_t> head(kBlockSize);
  if (int e = f.ReadAt(0, head)) {
    *error = e;
    return LogRead::Damaged;
  }
  if (!DecodeHeader(head, &out->header) || out->header.kind != FileKind::Log) return LogRead::Damaged;
  out->records.clear();
  const uint64_t end = static_cast<uint64_t>(size);
  uint64_t pos = kBlockSize;
  LogScanner scan(f, end);
  while (pos + kRecordHeaderBytes <= end) {
    auto head = scan.At(pos, kRecordHeaderBytes);
    if (head.empty()) break;
    const uint8_t* rh = head.data();
    uint64_t len = LoadLe(rh, 4);
    if (len == 0 || len > end - pos - kRecordHeaderBytes) break;
    if (LoadLe(rh + 8, 8) != out->header.sequence) break;
    const uint32_t stored = static_cast<uint32_t>(LoadLe(rh + 4, 4));
    RedoRecord rec;
    rec.scn = LoadLe(rh + 16, 8);
    const uint32_t headCrc = Crc32c(head.subspan(8));
    // The header's bytes are taken before this read may move the buffer.
    auto record = scan.At(pos, kRecordHeaderBytes + static_cast<size_t>(len));
    if (record.empty()) break;
    auto payload = record.subspan(kRecordHeaderBytes);
    if (Crc32c(payload, headCrc) != stored) break;
    if (!DecodeChanges(payload, &rec)) break;
    out->records.push_back(std::move(rec));
    pos += kRecordHeaderBytes + len;
  }
  out->endOffset = pos;
  return LogRead::Ok;
}

std::vector<uint8_t> FreshLogBlock(const FileHeader& header) {
  std::vector<uint8_t> block(kBlockSize * 2, 0);
  EncodeHeader(header, block);
  return block;
}

Status LogWriter::Open(const std::vector<std::string>& members, uint32_t group, uint64_t sequence,
                       uint64_t offset, uint64_t capacity) {
  Close();
  m_nGroup = group;
  m_nSequence = sequence;
  m_nOffset = offset;
  m_nCapacity = capacity;
  for (const auto& path : members) {
    File f;
    if (int e = f.Open(path, true)) {
      Close();
      Status s = MakeError(err::kLogGroupOpen, "open failed for members of log group " + std::to_string(group) +
                                                   " of thread 1");
      AddLine(s, err::kOnlineLog, OnlineLogLine(group, path));
      AddLine(s, err::kOsError, ErrorText(e));
      return s;
    }
    m_arrPaths.push_back(path);
    m_arrFiles.push_back(std::move(f));
  }
  return OkStatus();
}

Status LogWriter::Append(std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < m_arrFiles.size(); ++i) {
    int e = m_arrFiles[i].WriteAt(m_nOffset, bytes);
    if (e == 0) e = m_arrFiles[i].Sync();
    if (e != 0) {
      Status s = MakeError(err::kLogWriteError, "redo log write error");
      AddLine(s, err::kOnlineLog, OnlineLogLine(m_nGroup, m_arrPaths[i]));
      AddLine(s, err::kOsError, ErrorText(e));
      return s;
    }
  }
  m_nOffset += bytes.size();
  return OkStatus();
}

Status LogWriter::ReadBack(uint64_t length, std::vector<uint8_t>* out) const {
  out->assign(length, 0);
  int e = EBADF;
  for (const auto& f : m_arrFiles)
    if ((e = f.ReadAt(0, *out)) == 0) return OkStatus();
  Status s = MakeError(err::kLogGroupOpen, "read failed for members of log group " + std::to_string(m_nGroup) + " of thread 1");
  if (!m_arrPaths.empty()) AddLine(s, err::kOnlineLog, OnlineLogLine(m_nGroup, m_arrPaths.front()));
  AddLine(s, err::kOsError, ErrorText(e));
  return s;
}

void LogWriter::Close() {
  m_arrFiles.clear();
  m_arrPaths.clear();
}

std::string OnlineLogLine(uint32_t group, const std::string& path) {
  return "online log " + std::to_string(group) + " thread 1: " + QuotePath(path);
}

}  // namespace zantir
