/*
 * Keeps the open data files and moves blocks in and out of them by file number, checking what is
 * read and range-checking what is written. Block writes are not synced; they raise a per-file
 * written mark, which SyncAll carries over to the synced mark and WriteHeader then takes into the
 * header's used blocks. That count decides whether an all-zero block reads as never written or as
 * damage. SyncAll therefore has to run before WriteCheckpoint if the new blocks are to be counted.
 */
#include "data_file_set.h"

#include <algorithm>

namespace zantir {

std::string DataFileLine(uint32_t number, const std::string& path) {
    return "data file " + std::to_string(number) + ": " + QuotePath(path);
}

// Takes over the file handle. Each Open sits in its own allocation, so pointers to it stay valid
// when m_arrFiles grows.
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

// The pointer refers to the entry held by this set, so it shows later checkpoint updates and is
// invalid after Clear.
const DataFileEntry* DataFileSet::Find(uint32_t number) const {
    for (const auto& f : m_arrFiles)
        if (f->entry.number == number) return &f->entry;
    return nullptr;
}

// Any code other than kReadError is worded as a write error.
ErrorStack DataFileSet::IoError(uint16_t code, const Open& f, int error) const {
    ErrorStack s =
        MakeError(code, code == err::kReadError
                            ? "read error on data file " + std::to_string(f.entry.number)
                            : "write error on data file " + std::to_string(f.entry.number));
    AddLine(s, err::kDataFileName, DataFileLine(f.entry.number, f.entry.path));
    AddLine(s, err::kOsError, ErrorText(error));
    return s;
}

ErrorStack DataFileSet::Corrupted(const Open& f, uint32_t block) const {
    ErrorStack s = MakeError(err::kBlockCorrupted, "data block corrupted (file # " +
                                                       std::to_string(f.entry.number) +
                                                       ", block # " + std::to_string(block) + ")");
    AddLine(s, err::kDataFileName, DataFileLine(f.entry.number, f.entry.path));
    return s;
}

ErrorStack DataFileSet::ReadSealed(uint32_t number, uint32_t block, std::span<uint8_t> out,
                                   uint64_t* scn) {
    Open* f = Lookup(number);
    if (f == nullptr) {
        return MakeError(err::kBlockCorrupted, "data block corrupted (file # " +
                                                   std::to_string(number) + ", block # " +
                                                   std::to_string(block) + ")");
    }
    // Block 0 is the file header and cannot be read as a data block. The size counts that block
    // too, so the last valid number is sizeBlocks - 1.
    if (block == 0 || block >= f->entry.sizeBlocks) return Corrupted(*f, block);
    int e = f->file.ReadAt(static_cast<uint64_t>(block) * kBlockSize, out);
    // The fill makes the address field 0xFFFFFFFF, which no block below sizeBlocks can match, so
    // the check fails. Zeros could instead pass for a block never written.
    if (e == kShortRead)
        std::fill(out.begin(), out.end(), 0xFF);  // a cut-off file reads as damage
    else if (e != 0)
        return IoError(err::kReadError, *f, e);
    // With usedBlocks at 100, an all-zero block 99 is damage, while an all-zero block 100 is an
    // empty block with SCN 0.
    if (CheckSealed(number, block, out, block >= f->header.usedBlocks, scn) != BlockCheck::Ok)
        return Corrupted(*f, block);
    return ErrorStack{};
}

ErrorStack DataFileSet::ReadBlock(uint32_t number, uint32_t block, BlockImage* out) {
    std::vector<uint8_t> bytes(kBlockSize);
    uint64_t scn = 0;
    ErrorStack s = ReadSealed(number, block, bytes, &scn);
    if (!s.ok()) return s;
    out->scn = scn;
    // A block never written needs no special case: its bytes are all zero, so the copied body is
    // the empty one.
    out->body.assign(bytes.begin() + kBlockHeaderSize, bytes.end());
    return ErrorStack{};
}

ErrorStack DataFileSet::VerifyBlocks(uint32_t number) {
    Open* f = Lookup(number);
    if (f == nullptr)
        return MakeError(err::kBlockCorrupted, "no data file " + std::to_string(number));
    constexpr uint32_t kRun = 64;
    // Limited by the file's size, so a larger count in the header does not send the loop past the
    // end.
    const uint32_t used = std::min(f->header.usedBlocks, f->entry.sizeBlocks);
    std::vector<uint8_t> bytes(static_cast<size_t>(kRun) * kBlockSize);
    BlockImage image;
    for (uint32_t first = 1; first < used; first += kRun) {
        // With 100 used blocks, the first run covers blocks 1 to 64 and the second the remaining
        // 35, 65 to 99.
        const uint32_t n = std::min(kRun, used - first);
        std::span<uint8_t> run(bytes.data(), static_cast<size_t>(n) * kBlockSize);
        int e = f->file.ReadAt(static_cast<uint64_t>(first) * kBlockSize, run);
        if (e == kShortRead) return Corrupted(*f, first);
        if (e != 0) return IoError(err::kReadError, *f, e);
        // Every block here lies below the used count, so all zeros is passed as not allowed.
        for (uint32_t i = 0; i < n; ++i)
            if (UnsealBlock(number, first + i,
                            run.subspan(static_cast<size_t>(i) * kBlockSize, kBlockSize), false,
                            &image) != BlockCheck::Ok)
                return Corrupted(*f, first + i);
    }
    return ErrorStack{};
}

ErrorStack DataFileSet::WriteBlock(uint32_t number, uint32_t block, const BlockImage& image) {
    Open* f = Lookup(number);
    if (f == nullptr || block == 0 || block >= f->entry.sizeBlocks)
        return MakeError(err::kWriteError, "write outside data file " + std::to_string(number));
    std::vector<uint8_t> bytes(kBlockSize);
    SealBlock(number, block, image, bytes);
    if (int e = f->file.WriteAt(static_cast<uint64_t>(block) * kBlockSize, bytes))
        return IoError(err::kWriteError, *f, e);
    // The mark is one past the highest block written: block 41 gives 42. Taking the maximum keeps
    // a later write to a lower block from pulling it back.
    f->writtenBlocks = std::max(f->writtenBlocks, block + 1);
    return ErrorStack{};
}

ErrorStack DataFileSet::WriteBlocks(uint32_t number, uint32_t first,
                                    std::span<const BlockImage* const> images) {
    Open* f = Lookup(number);
    // first is tested against the size before the subtraction, which therefore cannot wrap. In a
    // file of 100 blocks, two images fit from block 98 on and three are refused.
    if (f == nullptr || first == 0 || first >= f->entry.sizeBlocks ||
        images.size() > f->entry.sizeBlocks - first)
        return MakeError(err::kWriteError, "write outside data file " + std::to_string(number));
    // The buffer is a member so that its memory is reused between calls, which also means two
    // calls on one set must not overlap. Old contents do not matter, as SealBlock fills each block
    // completely.
    m_arrWriteBuffer.resize(images.size() * kBlockSize);
    std::span<uint8_t> out(m_arrWriteBuffer);
    for (size_t i = 0; i < images.size(); ++i)
        SealBlock(number, first + static_cast<uint32_t>(i), *images[i],
                  out.subspan(i * kBlockSize, kBlockSize));
    if (int e = f->file.WriteAt(static_cast<uint64_t>(first) * kBlockSize, out))
        return IoError(err::kWriteError, *f, e);
    f->writtenBlocks = std::max(f->writtenBlocks, first + static_cast<uint32_t>(images.size()));
    return ErrorStack{};
}

// Each entry must be one whole block sealed for its own place, first, first + 1 and so on. Nothing
// is checked here, and a block sealed for another address would later read as corrupt.
ErrorStack DataFileSet::WriteSealed(uint32_t number, uint32_t first,
                                    std::span<const std::span<const uint8_t>> blocks) {
    Open* f = Lookup(number);
    if (f == nullptr || first == 0 || first >= f->entry.sizeBlocks ||
        blocks.size() > f->entry.sizeBlocks - first)
        return MakeError(err::kWriteError, "write outside data file " + std::to_string(number));
    if (int e = f->file.WriteGatheredAt(static_cast<uint64_t>(first) * kBlockSize, blocks))
        return IoError(err::kWriteError, *f, e);
    f->writtenBlocks = std::max(f->writtenBlocks, first + static_cast<uint32_t>(blocks.size()));
    return ErrorStack{};
}

void DataFileSet::StartWriteBack() {
    // Only a head start for the sync that follows: that sync reports errors.
    for (auto& f : m_arrFiles) f->file.StartWriteBack();
}

ErrorStack DataFileSet::SyncAll() {
    for (auto& f : m_arrFiles) {
        // Taken before the sync, so that the synced mark covers only writes made before it began.
        // If the sync fails, the mark stays where it was.
        const uint32_t written = f->writtenBlocks;
        if (int e = f->file.Sync()) return IoError(err::kWriteError, *f, e);
        f->syncedBlocks = std::max(f->syncedBlocks, written);
    }
    return ErrorStack{};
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

// Blocks count as used in the header only once they are synced: a header
// that reaches the disk before them must not make them look damaged.
int DataFileSet::WriteHeader(Open* f) {
    f->header.usedBlocks = std::max(f->header.usedBlocks, f->syncedBlocks);
    std::vector<uint8_t> block(kBlockSize, 0);
    EncodeHeader(f->header, block);
    int e = f->file.WriteAt(0, block);
    if (e == 0) e = f->file.Sync();
    return e;
}

// On failure the header in memory goes back to its previous state, so it does not claim a change
// that was reported as failed.
ErrorStack DataFileSet::RewriteHeader(uint32_t number, const FileHeader& h) {
    Open* f = Lookup(number);
    if (f == nullptr)
        return MakeError(err::kWriteError, "write outside data file " + std::to_string(number));
    const FileHeader before = f->header;
    f->header = h;
    // A lower count in h would let lost blocks pass as never written. With 50 in h, 80 before and
    // 90 synced, WriteHeader ends up storing 90.
    f->header.usedBlocks = std::max(h.usedBlocks, before.usedBlocks);
    if (int e = WriteHeader(f)) {
        f->header = before;
        return IoError(err::kWriteError, *f, e);
    }
    // The entry follows only after the header has been written and synced.
    f->entry.checkpointScn = h.checkpointScn;
    return ErrorStack{};
}

// Stops at the first file that fails; the files handled before it already carry the new
// checkpoint.
ErrorStack DataFileSet::WriteCheckpoint(uint64_t checkpointScn, uint64_t sequence,
                                        const std::set<uint32_t>& frozen) {
    for (auto& f : m_arrFiles) {
        // A file in backup mode keeps the checkpoint it had when the backup
        // began: recovery of a copy made meanwhile has to start there.
        if (frozen.contains(f->entry.number)) continue;
        f->header.checkpointScn = checkpointScn;
        f->header.sequence = sequence;
        if (int e = WriteHeader(f.get())) return IoError(err::kWriteError, *f, e);
        f->entry.checkpointScn = checkpointScn;
    }
    return ErrorStack{};
}

}  // namespace zantir
