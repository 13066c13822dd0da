#include "redo_log.h"

#include <cerrno>

#include "byte_codec.h"
#include "crc32c.h"
#include "data_block.h"

namespace zantir {
namespace {

constexpr uint64_t kMaxLogBytes = (1ull << 30) + kBlockSize;

// Reads the changes of one record; false when they do not parse or point
// outside a block body.
bool DecodeChanges(std::span<const uint8_t> payload, RedoRecord* rec) {
  ByteReader r(payload);
  uint32_t n = r.U32();
  if (!r.ok() || n > payload.size()) return false;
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
  uint8_t rh[kRecordHeaderBytes];
  std::vector<uint8_t> payload;
  while (pos + kRecordHeaderBytes <= end) {
    if (f.ReadAt(pos, rh) != 0) break;
    uint64_t len = LoadLe(rh, 4);
    if (len == 0 || len > end - pos - kRecordHeaderBytes) break;
    if (LoadLe(rh + 8, 8) != out->header.sequence) break;
    payload.resize(len);
    if (f.ReadAt(pos + kRecordHeaderBytes, payload) != 0) break;
    uint32_t crc = Crc32c(payload, Crc32c(std::span<const uint8_t>(rh + 8, kRecordHeaderBytes - 8)));
    if (crc != LoadLe(rh + 4, 4)) break;
    RedoRecord rec;
    rec.scn = LoadLe(rh + 16, 8);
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
