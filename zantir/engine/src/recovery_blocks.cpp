/*
 * Applies redo changes to blocks held in memory and writes the changed ones back in runs. Apply
 * finds a block's slot through a hash table or takes a new one, copies the change in and lists the
 * slot as dirty; WriteOut sorts that list, seals the blocks and writes them. A slot's index also
 * gives the place of its bytes in the chunks.
 */
#include "recovery_blocks.h"

#include <algorithm>
#include <cstring>

#include "data_block.h"

namespace zantir {
namespace {

constexpr size_t kChunkBlocks = 256;
// Most blocks written by one call.
constexpr size_t kMaxWriteRun = 64;

}  // namespace

std::span<uint8_t> RecoveryBlocks::Bytes(size_t i) {
    const size_t chunk = i / kChunkBlocks;
    // A new chunk moves no earlier one, so spans already handed out stay valid. Slot 300 lies in
    // chunk 1, at block 44.
    while (m_arrChunks.size() <= chunk)
        m_arrChunks.push_back(std::make_unique_for_overwrite<uint8_t[]>(kChunkBlocks * kBlockSize));
    return {m_arrChunks[chunk].get() + (i % kChunkBlocks) * kBlockSize, kBlockSize};
}

size_t RecoveryBlocks::Home(BlockKey key) const {
    const uint64_t k = (static_cast<uint64_t>(key.file) << 32) | key.block;
    return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> 32) & (m_arrTable.size() - 1);
}

int64_t RecoveryBlocks::Find(BlockKey key) const {
    if (m_arrTable.empty()) return -1;
    // The table size is a power of two, so the mask wraps the search around; the empty places Take
    // leaves are what end it for an absent key.
    for (size_t at = Home(key);; at = (at + 1) & (m_arrTable.size() - 1)) {
        const uint32_t v = m_arrTable[at];
        if (v == 0) return -1;
        if (m_arrSlots[v - 1].key == key) return static_cast<int64_t>(v - 1);
    }
}

void RecoveryBlocks::Index(size_t i) {
    for (size_t at = Home(m_arrSlots[i].key);; at = (at + 1) & (m_arrTable.size() - 1)) {
        if (m_arrTable[at] == 0) {
            m_arrTable[at] = static_cast<uint32_t>(i + 1);
            return;
        }
    }
}

size_t RecoveryBlocks::Take(BlockKey key, uint64_t scn) {
    const size_t i = m_nUsed++;
    if (m_arrSlots.size() < m_nUsed) m_arrSlots.resize(m_nUsed);
    m_arrSlots[i] = Slot{key, scn, false};
    // At most half full, so that a search ends soon at an empty place.
    if (m_nUsed * 2 > m_arrTable.size()) {
        // Home positions depend on the table size, so every slot is placed again. With 1024
        // places, the 513th slot brings the table to 2048.
        m_arrTable.assign(std::max<size_t>(1024, m_arrTable.size() * 2), 0);
        for (size_t k = 0; k < m_nUsed; ++k) Index(k);
    } else {
        Index(i);
    }
    return i;
}

void RecoveryBlocks::MarkDirty(size_t i) {
    if (m_arrSlots[i].dirty) return;
    m_arrSlots[i].dirty = true;
    m_arrDirty.push_back(static_cast<uint32_t>(i));
}

ErrorStack RecoveryBlocks::Apply(uint64_t scn, const ChangeRef& c) {
    const BlockKey key{c.file, c.block};
    const DataFileEntry* f = m_pFiles->Find(c.file);
    if (f == nullptr || c.block == 0 || c.block >= f->sizeBlocks) return RedoOutsideDatabase(key);
    int64_t found = Find(key);
    const bool whole = c.offset == 0 && c.bytes.size() == kBodySize;
    if (found < 0 && whole) {
        // Nothing of the block on disk is needed: it is not read (a torn one is fine).
        found = static_cast<int64_t>(Take(key, 0));
    } else if (found < 0) {
        uint64_t onDisk = 0;
        // Read into the next free slot's bytes before that slot is taken: a failed read leaves no
        // slot or table entry behind.
        ErrorStack s = m_pFiles->ReadSealed(c.file, c.block, Bytes(m_nUsed), &onDisk);
        if (!s.ok()) return s;
        found = static_cast<int64_t>(Take(key, onDisk));
    }
    const size_t i = static_cast<size_t>(found);
    // A block already holding a later change was written at a checkpoint
    // after this record; the record is in it.
    if (m_arrSlots[i].scn > scn) return ErrorStack{};
    // An equal SCN gets here too, so several changes of one record to the same block are all
    // applied.
    std::memcpy(Bytes(i).data() + kBlockHeaderSize + c.offset, c.bytes.data(), c.bytes.size());
    m_arrSlots[i].scn = scn;
    MarkDirty(i);
    return ErrorStack{};
}

ErrorStack RecoveryBlocks::WriteOut() {
    // In file and block order, neighbouring blocks go out together in one write.
    std::sort(m_arrDirty.begin(), m_arrDirty.end(),
              [&](uint32_t a, uint32_t b) { return m_arrSlots[a].key < m_arrSlots[b].key; });
    std::vector<std::span<const uint8_t>> run;
    run.reserve(kMaxWriteRun);
    BlockKey first;
    auto writeRun = [&]() -> ErrorStack {
        if (run.empty()) return ErrorStack{};
        ErrorStack s = m_pFiles->WriteSealed(first.file, first.block, run);
        run.clear();
        return s;
    };
    for (uint32_t i : m_arrDirty) {
        const Slot& slot = m_arrSlots[i];
        // Blocks 5, 6, 7 and 9 of one file go out as a run of three from 5, then 9 alone.
        const bool follows = !run.empty() && slot.key.file == first.file &&
                             slot.key.block == first.block + run.size() &&
                             run.size() < kMaxWriteRun;
        if (!follows) {
            ErrorStack s = writeRun();
            if (!s.ok()) return s;
            first = slot.key;
        }
        std::span<uint8_t> bytes = Bytes(i);
        SealInPlace(slot.key.file, slot.key.block, slot.scn, bytes);
        run.push_back(bytes);
    }
    ErrorStack s = writeRun();
    if (!s.ok()) return s;
    // Reached only when every write succeeded. After an error the whole list stays dirty, and the
    // next call writes all of it again.
    for (uint32_t i : m_arrDirty) m_arrSlots[i].dirty = false;
    m_arrDirty.clear();
    return ErrorStack{};
}

ErrorStack RecoveryBlocks::Flush() {
    ErrorStack s = WriteOut();
    return s.ok() ? m_pFiles->SyncAll() : s;
}

// Dirty blocks are forgotten unwritten, so WriteOut must come first where their changes are to be
// kept. The table keeps its size.
void RecoveryBlocks::Clear() {
    m_nUsed = 0;
    m_arrDirty.clear();
    std::fill(m_arrTable.begin(), m_arrTable.end(), 0);
}

}  // namespace zantir
