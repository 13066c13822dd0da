// Data blocks in memory: committed images (dirty until the next checkpoint)
// and the private copies a transaction changes before it commits.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "data_block.h"
#include "data_file_set.h"
#include "redo_log.h"
#include "zanengine/status.h"

namespace zantir {

struct BlockKey {
  uint32_t file = 0;
  uint32_t block = 0;
  auto operator<=>(const BlockKey&) const = default;
};

struct BlockKeyHash {
  // Returns the hash of key for the block table.
  size_t operator()(const BlockKey& key) const noexcept {
    return std::hash<uint64_t>{}((static_cast<uint64_t>(key.file) << 32) | key.block);
  }
};

// Committed blocks, read from the data files on first use.
class BufferCache {
 public:
  explicit BufferCache(DataFileSet* files) : m_pFiles(files) {}
  // Returns the committed image of key, reading it when not cached.
  Status Get(BlockKey key, const BlockImage** out);
  // Replaces all of the body of key with body, stamped scn, without reading
  // the block (a torn block on disk is fine then); the block is marked dirty.
  void Overwrite(BlockKey key, std::span<const uint8_t> body, uint64_t scn);
  // Returns the image of key for changing in place, reading it when needed;
  // the block is marked dirty.
  Status GetForChange(BlockKey key, BlockImage** out);
  // Replaces the committed image of key and marks it dirty.
  void Install(BlockKey key, BlockImage image);
  // Returns true when key names a block of an open data file.
  bool Addressable(BlockKey key) const;
  // Returns the image of key when it is cached, else nullptr.
  const BlockImage* Peek(BlockKey key) const;
  // Writes every dirty block to its data file and syncs the files.
  Status Flush();
  // Writes every dirty block to its data file without syncing; the blocks
  // count as clean then. Returns a write error.
  Status WriteOut();
  // Returns true when a block awaits the next checkpoint.
  bool HasDirty() const { return !m_arrDirty.empty(); }
  // Returns the number of blocks held.
  size_t Cached() const { return m_mapBlocks.size(); }
  // Forgets every block.
  void Clear();

 private:
  struct Entry {
    BlockImage image;
    bool dirty = false;
  };
  // Writes the dirty blocks in file and block order; returns a write error.
  Status WriteDirty();
  // Returns the cached entry of key, reading the block when not cached.
  Status Load(BlockKey key, Entry** out);
  // Marks entry (the one of key) dirty.
  void MarkDirty(BlockKey key, Entry* entry);
  DataFileSet* m_pFiles;
  // Entries stay where they are until Clear, so the dirty list can point at them.
  std::unordered_map<BlockKey, Entry, BlockKeyHash> m_mapBlocks;
  // The dirty entries in the order first changed; a flush sorts them.
  std::vector<std::pair<BlockKey, Entry*>> m_arrDirty;
};

// The blocks one commit changes, kept aside until the redo is on disk.
class Transaction {
 public:
  explicit Transaction(BufferCache* cache) : m_pCache(cache) {}
  // Returns the image of key as this transaction sees it.
  Status Read(BlockKey key, const BlockImage** out);
  // Returns this transaction's own copy of key for changing.
  Status Write(BlockKey key, BlockImage** out);
  // Returns a zeroed copy of key for a newly allocated block (not read).
  BlockImage* WriteFresh(BlockKey key);
  // Returns the redo of every changed block: the whole body for a block not
  // yet logged since the last checkpoint (imaged), else the changed runs.
  RedoRecord BuildRedo(uint64_t scn, const std::set<BlockKey>& imaged) const;
  // Makes the changed copies the committed images, stamped with scn.
  void Install(uint64_t scn, std::set<BlockKey>* imaged);

 private:
  struct Copy {
    BlockImage image;
    bool fresh = false;
  };
  BufferCache* m_pCache;
  std::map<BlockKey, Copy> m_mapCopies;
};

// Applies one change of the record stamped scn to the cache: a block whose
// SCN is later already holds it. Returns 1578 for a block outside the files.
Status ApplyChange(BufferCache* cache, uint64_t scn, const ChangeRef& c);

// Applies one redo record to the cache: changes older than a block's SCN are
// already in it and are skipped.
Status ApplyRedo(BufferCache* cache, const RedoRecord& rec);

}  // namespace zantir
