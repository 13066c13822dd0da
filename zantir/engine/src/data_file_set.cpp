#include "data_file_set.h"

namespace zantir {

std::string DataFileLine(uint32_t number, const std::string& path) {
  return "data file " + std::to_string(number) + ": " + QuotePath(path);
}

void DataFileSet::Add(const DataFileEntry& entry, const FileHeader& header, File file) {
  auto f = std::make_unique<Open>();
  f->entry = entry;
  f->header = header;
  f->file = std::move(file);
  m_arrFiles.push_back(std::move(f));
}

DataFileSet::Open* DataFileSet::Lookup(uint32_t number) {
  for (auto& f : m_arrFiles)
    if (f->entry.number == number) return f.get();
  return nullptr;
}

const DataFileEntry* DataFileSet::Find(uint32_t number) const {
  for (const auto& f : m_arrFiles)
    if (f->entry.number == number) return &f->entry;
  return nullptr;
}

Status DataFileSet::IoError(uint16_t code, const Open& f, int error) const {
  Status s = MakeError(code, code == err::kReadError ? "read error on data file " + std::to_string(f.entry.number)
                                                     : "write error on data file " + std::to_string(f.entry.number));
  AddLine(s, err::kDataFileName, DataFileLine(f.entry.number, f.entry.path));
  AddLine(s, err::kOsError, ErrorText(error));
  return s;
}

Status DataFileSet::ReadBlock(uint32_t number, uint32_t block, BlockImage* out) {
  Open* f = Lookup(number);
  if (f == nullptr || block == 0 || block >= f->entry.sizeBlocks) {
    Status s = MakeError(err::kBlockCorrupted, "data block corrupted (file # " + std::to_string(number) +
                                                   ", block # " + std::to_string(block) + ")");
    if (f != nullptr) AddLine(s, err::kDataFileName, DataFileLine(number, f->entry.path));
    return s;
  }
  std::vector<uint8_t> bytes(kBlockSize);
  int e = f->file.ReadAt(static_cast<uint64_t>(block) * kBlockSize, bytes);
  if (e == kShortRead) bytes.assign(kBlockSize, 0xFF);  // a cut-off file reads as damage
  else if (e != 0) return IoError(err::kReadError, *f, e);
  if (UnsealBlock(number, block, bytes, out) != BlockCheck::Ok) {
    Status s = MakeError(err::kBlockCorrupted, "data block corrupted (file # " + std::to_string(number) +
                                                   ", block # " + std::to_string(block) + ")");
    AddLine(s, err::kDataFileName, DataFileLine(number, f->entry.path));
    return s;
  }
  return OkStatus();
}

Status DataFileSet::WriteBlock(uint32_t number, uint32_t block, const BlockImage& image) {
  Open* f = Lookup(number);
  if (f == nullptr || block == 0 || block >= f->entry.sizeBlocks)
    return MakeError(err::kWriteError, "write outside data file " + std::to_string(number));
  std::vector<uint8_t> bytes(kBlockSize);
  SealBlock(number, block, image, bytes);
  if (int e = f->file.WriteAt(static_cast<uint64_t>(block) * kBlockSize, bytes)) return IoError(err::kWriteError, *f, e);
  return OkStatus();
}

Status DataFileSet::WriteBlocks(uint32_t number, uint32_t first, std::span<const BlockImage* const> images) {
  Open* f = Lookup(number);
  if (f == nullptr || first == 0 || first >= f->entry.sizeBlocks || images.size() > f->entry.sizeBlocks - first)
    return MakeError(err::kWriteError, "write outside data file " + std::to_string(number));
  m_arrWriteBuffer.resize(images.size() * kBlockSize);
  std::span<uint8_t> out(m_arrWriteBuffer);
  for (size_t i = 0; i < images.size(); ++i)
    SealBlock(number, first + static_cast<uint32_t>(i), *images[i], out.subspan(i * kBlockSize, kBlockSize));
  if (int e = f->file.WriteAt(static_cast<uint64_t>(first) * kBlockSize, out)) return IoError(err::kWriteError, *f, e);
  return OkStatus();
}

void DataFileSet::StartWriteBack() {
  // Only a head start for the sync that follows: that sync reports errors.
  for (auto& f : m_arrFiles) f->file.StartWriteBack();
}

Status DataFileSet::SyncAll() {
  for (auto& f : m_arrFiles)
    if (int e = f->file.Sync()) return IoError(err::kWriteError, *f, e);
  return OkStatus();
}

const FileHeader* DataFileSet::Header(uint32_t number) const {
  for (const auto& f : m_arrFiles)
    if (f->entry.number == number) return &f->header;
  return nullptr;
}

std::vector<uint32_t> DataFileSet::Numbers() const {
  std::vector<uint32_t> out;
  for (const auto& f : m_arrFiles) out.push_back(f->entry.number);
  return out;
}

Status DataFileSet::RewriteHeader(uint32_t number, const FileHeader& h) {
  Open* f = Lookup(number);
  if (f == nullptr) return MakeError(err::kWriteError, "write outside data file " + std::to_string(number));
  std::vector<uint8_t> block(kBlockSize, 0);
  EncodeHeader(h, block);
  int e = f->file.WriteAt(0, block);
  if (e == 0) e = f->file.Sync();
  if (e != 0) return IoError(err::kWriteError, *f, e);
  f->header = h;
  f->entry.checkpointScn = h.checkpointScn;
  return OkStatus();
}

Status DataFileSet::WriteCheckpoint(uint64_t checkpointScn, uint64_t sequence, const std::set<uint32_t>& frozen) {
  for (auto& f : m_arrFiles) {
    // A file in backup mode keeps the checkpoint it had when the backup
    // began: recovery of a copy made meanwhile has to start there.
    if (frozen.contains(f->entry.number)) continue;
    f->header.checkpointScn = checkpointScn;
    f->header.sequence = sequence;
    std::vector<uint8_t> block(kBlockSize, 0);
    EncodeHeader(f->header, block);
    int e = f->file.WriteAt(0, block);
    if (e == 0) e = f->file.Sync();
    if (e != 0) return IoError(err::kWriteError, *f, e);
    f->entry.checkpointScn = checkpointScn;
  }
  return OkStatus();
}

}  // namespace zantir
