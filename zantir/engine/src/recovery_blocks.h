// The blocks media recovery brings forward, held in their on-disk form: a
// change's bytes are copied once, straight into the block, and the block is
// sealed where it lies and written from there.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "buffer_cache.h"
#include "data_file_set.h"
#include "redo_log.h"
#include "zancommon/error_stack.h"

namespace zantir {

class RecoveryBlocks {
  public:
    explicit RecoveryBlocks(DataFileSet* files) : m_pFiles(files) {}
    // Applies change c of the record stamped scn to its block, reading the
    // block first when c covers part of it and it is not held; a block whose
    // SCN is later already holds the change. Returns kBlockCorrupted for a
    // block outside the files (+ kDataFileName when damaged), kReadError.
    ErrorStack Apply(uint64_t scn, const ChangeRef& c);
    // Returns the number of blocks held.
    size_t Cached() const { return m_nUsed; }
    // Returns true when a block changed since it was last written.
    bool HasDirty() const { return !m_arrDirty.empty(); }
    // Writes every changed block to its file (not synced); they count as
    // written then. Returns a write error.
    ErrorStack WriteOut();
    // Writes every changed block and syncs the files; returns a write error.
    ErrorStack Flush();
    // Forgets every block, keeping the memory for the next ones.
    void Clear();

  private:
    struct Slot {
        BlockKey key;
        uint64_t scn = 0;
        bool dirty = false;
    };
    // Returns the bytes of slot i (kBlockSize), making room for it when new.
    std::span<uint8_t> Bytes(size_t i);
    // Returns the slot holding key, or -1.
    int64_t Find(BlockKey key) const;
    // Makes the next free slot the one of key; returns its index.
    size_t Take(BlockKey key, uint64_t scn);
    // Places slot i in the table.
    void Index(size_t i);
    // Returns the table position key hashes to.
    size_t Home(BlockKey key) const;
    void MarkDirty(size_t i);

    DataFileSet* m_pFiles;
    // Blocks in chunks that stay allocated across Clear.
    std::vector<std::unique_ptr<uint8_t[]>> m_arrChunks;
    std::vector<Slot> m_arrSlots;
    size_t m_nUsed = 0;
    // Open addressing by key: slot index + 1, 0 for an empty place.
    std::vector<uint32_t> m_arrTable;
    std::vector<uint32_t> m_arrDirty;  // slots changed since last written
};

}  // namespace zantir
