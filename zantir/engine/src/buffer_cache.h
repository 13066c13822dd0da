// Data blocks in memory: committed images (dirty until the next checkpoint)
// and the private copies a transaction changes before it commits.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "data_block.h"
#include "data_file_set.h"
#include "redo_log.h"
#include "zancommon/error_stack.h"
#include "zanengine/parameters.h"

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

// Blocks an instance's cache holds when db_block_buffers does not say, and
// the fewest it holds whatever it says: the dictionary and the blocks of a
// commit in hand.
inline constexpr size_t kDefaultCacheBlocks = 200;
inline constexpr size_t kMinCacheBlocks = 32;
inline constexpr size_t kMaxCacheBlocks = 1u << 20;

// Returns the blocks the instance's cache holds: db_block_buffers within
// [kMinCacheBlocks, kMaxCacheBlocks], kDefaultCacheBlocks when it is not set
// or not a positive number.
size_t CacheBlocks(const Parameters& params);

// Committed blocks, read from the data files on first use. A bounded cache
// lets the least recently used clean block go to make room for a block it
// reads; when only dirty blocks are left it writes them out (not synced:
// their redo is on disk, and the next checkpoint syncs them) and they become
// clean. A pointer it returns stays valid until the next block is read.
class BufferCache {
  public:
    // capacity: the blocks held before others are let go; 0 holds every block.
    explicit BufferCache(DataFileSet* files, size_t capacity = 0)
        : m_pFiles(files), m_nCapacity(capacity) {}
    // Returns the committed image of key, reading it when not cached.
    ErrorStack Get(BlockKey key, const BlockImage** out);
    // Replaces all of the body of key with body, stamped scn, without reading
    // the block (a torn block on disk is fine then); the block is marked dirty.
    // Returns a write error of making room.
    ErrorStack Overwrite(BlockKey key, std::span<const uint8_t> body, uint64_t scn);
    // Returns the image of key for changing in place, reading it when needed;
    // the block is marked dirty.
    ErrorStack GetForChange(BlockKey key, BlockImage** out);
    // Replaces the committed image of key and marks it dirty; makes no room
    // (a commit reserves it before its redo is written).
    void Install(BlockKey key, BlockImage image);
    // Lets blocks go, writing dirty ones out when no clean one is left, until
    // blocks more fit within the capacity. Returns a write error.
    ErrorStack Reserve(size_t blocks);
    // Returns true when key names a block of an open data file.
    bool Addressable(BlockKey key) const;
    // Returns the image of key when it is cached, else nullptr.
    const BlockImage* Peek(BlockKey key) const;
    // Writes every dirty block to its data file and syncs the files.
    ErrorStack Flush();
    // Writes every dirty block to its data file without syncing; the blocks
    // count as clean then. Returns a write error.
    ErrorStack WriteOut();
    // Returns true when a block awaits the next checkpoint.
    bool HasDirty() const { return !m_arrDirty.empty(); }
    // Returns the number of blocks held.
    size_t Cached() const { return m_mapBlocks.size(); }
    // Returns the most blocks held before others are let go (0: no bound).
    size_t Capacity() const { return m_nCapacity; }
    // Forgets every block.
    void Clear();
    // Has guard called before any dirty block is written, to make the redo of
    // the blocks durable first (write-ahead); an error of it fails the write.
    void SetWriteGuard(std::function<ErrorStack()> guard) { m_fnWriteGuard = std::move(guard); }

  private:
    struct Entry {
        BlockImage image;
        bool dirty = false;
        std::list<BlockKey>::iterator clean;  // place among the clean blocks while clean
    };
    // Writes the dirty blocks in file and block order; returns a write error.
    ErrorStack WriteDirty();
    // Counts every dirty block clean, most recently used first.
    void MarkAllClean();
    // Returns the cached entry of key, reading the block when not cached.
    ErrorStack Load(BlockKey key, Entry** out);
    // Adds a clean or dirty entry for key (not cached) and returns it.
    Entry* Insert(BlockKey key, BlockImage image);
    // Marks entry (the one of key) dirty.
    void MarkDirty(BlockKey key, Entry* entry);
    // Makes a clean entry the most recently used.
    void Touch(Entry* entry);
    DataFileSet* m_pFiles;
    size_t m_nCapacity;
    // Entries stay where they are until let go or Clear, so the dirty list can
    // point at them; only clean ones are let go.
    std::unordered_map<BlockKey, Entry, BlockKeyHash> m_mapBlocks;
    // The dirty entries in the order first changed; a flush sorts them.
    std::vector<std::pair<BlockKey, Entry*>> m_arrDirty;
    // The clean entries, most recently used first.
    std::list<BlockKey> m_listClean;
    std::function<ErrorStack()> m_fnWriteGuard;
};

// The blocks one commit changes, kept aside until the redo is on disk.
class Transaction {
  public:
    explicit Transaction(BufferCache* cache) : m_pCache(cache) {}
    // Returns the image of key as this transaction sees it.
    ErrorStack Read(BlockKey key, const BlockImage** out);
    // Returns this transaction's own copy of key for changing.
    ErrorStack Write(BlockKey key, BlockImage** out);
    // Returns a zeroed copy of key for a newly allocated block (not read).
    BlockImage* WriteFresh(BlockKey key);
    // Returns the redo of every changed block: the whole body for a block not
    // yet logged since the last checkpoint (imaged), else the changed runs.
    RedoRecord BuildRedo(uint64_t scn, const std::set<BlockKey>& imaged) const;
    // Returns the bytes of the record BuildRedo makes when no block is imaged
    // (every changed block logged whole), without making it.
    uint64_t WholeRedoBytes() const;
    // Makes the changed copies the committed images, stamped with scn.
    void Install(uint64_t scn, std::set<BlockKey>* imaged);
    // Returns the number of blocks this transaction holds copies of.
    size_t Blocks() const { return m_mapCopies.size(); }

  private:
    struct Copy {
        BlockImage image;
        bool fresh = false;
    };
    BufferCache* m_pCache;
    std::map<BlockKey, Copy> m_mapCopies;
};

// Returns kBlockCorrupted for redo that names key, a block outside the database.
ErrorStack RedoOutsideDatabase(BlockKey key);

// Applies one change of the record stamped scn to the cache: a block whose SCN is later already
// holds it. Returns kBlockCorrupted for a block outside the files.
ErrorStack ApplyChange(BufferCache* cache, uint64_t scn, const ChangeRef& c);

// Applies one redo record to the cache: changes older than a block's SCN are
// already in it and are skipped.
ErrorStack ApplyRedo(BufferCache* cache, const RedoRecord& rec);

}  // namespace zantir
