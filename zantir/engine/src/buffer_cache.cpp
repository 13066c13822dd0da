/*
 * Holds committed data blocks in memory and carries a commit from private copies to redo and then
 * to the data files. A transaction copies blocks from the cache, changes the copies, turns their
 * differences from the cached images into redo, and finally moves them into the cache as dirty
 * blocks. Redo must be built before the copies are installed, because installing replaces the
 * images compared against and empties the copies. Dirty blocks reach the files at a flush, or
 * earlier when room runs out, after the write guard has run. Replay feeds logged changes into the
 * same cache, using block SCNs to skip those already present.
 */
#include "buffer_cache.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace zantir {
namespace {

// Changed runs closer than this are logged as one change.
constexpr size_t kMergeGap = 16;

// Most blocks written by one call at a flush.
constexpr size_t kMaxWriteRun = 64;

// Returns the first offset at or after from where a and b differ, their size
// when none does. A commit changes a few bytes of a block: the equal rest is
// passed over a span, then a word, at a time.
size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t from) {
    const size_t n = std::min(a.size(), b.size());
    constexpr size_t kSpan = 256;  // memcmp passes over equal bytes fastest in long runs
    while (from + kSpan <= n && std::memcmp(a.data() + from, b.data() + from, kSpan) == 0)
        from += kSpan;
    // Stops at the word holding the difference and leaves the exact byte to the last loop. With
    // 4096-byte bodies differing at 300, the spans stop at 256, the words at 296 and the bytes at
    // 300.
    for (; from + sizeof(uint64_t) <= n; from += sizeof(uint64_t)) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + from, sizeof x);
        std::memcpy(&y, b.data() + from, sizeof y);
        if (x != y) break;
    }
    while (from < n && a[from] == b[from]) ++from;
    return from;
}

}  // namespace

size_t CacheBlocks(const Parameters& params) {
    const auto text = params.Get("db_block_buffers");
    uint64_t blocks = 0;
    if (!text) return kDefaultCacheBlocks;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), blocks);
    // The whole text must be a number: "200k", "-5", 0 and a value too big for 64 bits all give
    // the default, while 10 is raised to kMinCacheBlocks.
    if (ec != std::errc() || end != text->data() + text->size() || blocks == 0)
        return kDefaultCacheBlocks;
    return static_cast<size_t>(std::clamp<uint64_t>(blocks, kMinCacheBlocks, kMaxCacheBlocks));
}

// The key must not be cached yet: emplace would keep the old image, and the key would stand in the
// clean list twice.
BufferCache::Entry* BufferCache::Insert(BlockKey key, BlockImage image) {
    Entry& entry = m_mapBlocks.emplace(key, Entry{std::move(image), false, {}}).first->second;
    m_listClean.push_front(key);
    entry.clean = m_listClean.begin();
    return &entry;
}

ErrorStack BufferCache::Reserve(size_t blocks) {
    if (m_nCapacity == 0) return ErrorStack{};
    // With capacity 100 and 100 blocks held, Reserve(1) lets one go. A request above the capacity
    // ends with an empty cache, not an error.
    while (!m_mapBlocks.empty() && m_mapBlocks.size() + blocks > m_nCapacity) {
        if (m_listClean.empty()) {
            // Only dirty blocks are left. Their redo is on disk, so they may reach
            // their files before the checkpoint; a torn one is rebuilt from the
            // whole image its first change since the checkpoint logged.
            ErrorStack s = WriteOut();
            if (!s.ok()) return s;
            if (m_listClean.empty()) break;
        }
        m_mapBlocks.erase(m_listClean.back());
        m_listClean.pop_back();
    }
    return ErrorStack{};
}

// Splicing moves the list node itself, so entry->clean stays valid. A dirty entry has no node, and
// its iterator must not be used.
void BufferCache::Touch(Entry* entry) {
    if (!entry->dirty) m_listClean.splice(m_listClean.begin(), m_listClean, entry->clean);
}

ErrorStack BufferCache::Load(BlockKey key, Entry** out) {
    auto it = m_mapBlocks.find(key);
    if (it != m_mapBlocks.end()) {
        Touch(&it->second);
        *out = &it->second;
        return ErrorStack{};
    }
    BlockImage image;
    // The block is read before room is made, so a failed read lets nothing go.
    ErrorStack s = m_pFiles->ReadBlock(key.file, key.block, &image);
    if (s.ok()) s = Reserve(1);
    if (!s.ok()) return s;
    *out = Insert(key, std::move(image));
    return ErrorStack{};
}

void BufferCache::MarkDirty(BlockKey key, Entry* entry) {
    // The early return keeps a block in m_arrDirty once, however often it changes.
    if (entry->dirty) return;
    entry->dirty = true;
    // Off the clean list, the entry can't be let go by Reserve, which keeps the pointer stored in
    // m_arrDirty valid.
    m_listClean.erase(entry->clean);
    m_arrDirty.emplace_back(key, entry);
}

void BufferCache::MarkAllClean() {
    for (const auto& [key, entry] : m_arrDirty) {
        entry->dirty = false;
        m_listClean.push_front(key);
        entry->clean = m_listClean.begin();
    }
    m_arrDirty.clear();
}

ErrorStack BufferCache::Get(BlockKey key, const BlockImage** out) {
    Entry* entry = nullptr;
    ErrorStack s = Load(key, &entry);
    *out = entry != nullptr ? &entry->image : nullptr;
    return s;
}

ErrorStack BufferCache::Overwrite(BlockKey key, std::span<const uint8_t> body, uint64_t scn) {
    auto it = m_mapBlocks.find(key);
    Entry* entry = nullptr;
    if (it == m_mapBlocks.end()) {
        // Room is made before the insertion, so the new block can't be the one let go.
        ErrorStack s = Reserve(1);
        if (!s.ok()) return s;
        entry = Insert(key, BlockImage{scn, std::vector<uint8_t>(body.begin(), body.end())});
    } else {
        entry = &it->second;
        entry->image.body.assign(body.begin(), body.end());
        entry->image.scn = scn;
    }
    MarkDirty(key, entry);
    return ErrorStack{};
}

ErrorStack BufferCache::GetForChange(BlockKey key, BlockImage** out) {
    Entry* entry = nullptr;
    ErrorStack s = Load(key, &entry);
    if (!s.ok()) return s;
    MarkDirty(key, entry);
    *out = &entry->image;
    return ErrorStack{};
}

// Has no way to report failure and lets nothing go, so it may exceed the capacity when no room was
// reserved. An existing entry is reassigned in place, keeping pointers to it valid.
void BufferCache::Install(BlockKey key, BlockImage image) {
    auto it = m_mapBlocks.find(key);
    Entry* entry = nullptr;
    if (it == m_mapBlocks.end()) {
        entry = Insert(key, std::move(image));
    } else {
        entry = &it->second;
        entry->image = std::move(image);
    }
    MarkDirty(key, entry);
}

bool BufferCache::Addressable(BlockKey key) const {
    const DataFileEntry* f = m_pFiles->Find(key.file);
    // Block 0 is refused; a file of 100 blocks accepts 1 to 99.
    return f != nullptr && key.block > 0 && key.block < f->sizeBlocks;
}

// Neither reads the block nor alters its place in the order of use.
const BlockImage* BufferCache::Peek(BlockKey key) const {
    auto it = m_mapBlocks.find(key);
    return it == m_mapBlocks.end() ? nullptr : &it->second.image;
}

ErrorStack BufferCache::WriteOut() {
    ErrorStack s = WriteDirty();
    if (!s.ok()) return s;
    // Reached only when every write succeeded; after an error all blocks stay dirty and are
    // written again next time.
    MarkAllClean();
    return ErrorStack{};
}

ErrorStack BufferCache::Flush() {
    ErrorStack s = WriteDirty();
    // Syncs even when nothing was dirty, since WriteOut may have left blocks written but not
    // synced. The blocks count as clean only after the sync.
    if (s.ok()) s = m_pFiles->SyncAll();
    if (!s.ok()) return s;
    MarkAllClean();
    return ErrorStack{};
}

ErrorStack BufferCache::WriteDirty() {
    // A checkpoint with nothing dirty still makes the redo before it durable.
    if (m_fnWriteGuard)
        if (ErrorStack s = m_fnWriteGuard(); !s.ok()) return s;
    if (m_arrDirty.empty()) return ErrorStack{};
    // In file and block order, neighbouring blocks go out together in one write.
    std::sort(m_arrDirty.begin(), m_arrDirty.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const BlockImage*> run;
    BlockKey first;
    auto writeRun = [&]() -> ErrorStack {
        if (run.empty()) return ErrorStack{};
        ErrorStack s = m_pFiles->WriteBlocks(first.file, first.block, run);
        run.clear();
        return s;
    };
    for (const auto& [key, entry] : m_arrDirty) {
        // Blocks 5, 6 and 7 of file 1 go out as one run; block 8 of file 2 starts another. 100
        // neighbouring blocks become runs of 64 and 36.
        const bool follows = !run.empty() && key.file == first.file &&
                             key.block == first.block + run.size() && run.size() < kMaxWriteRun;
        if (!follows) {
            // The pending run goes out before first changes, because writeRun takes its start
            // address from first.
            ErrorStack s = writeRun();
            if (!s.ok()) return s;
            first = key;
        }
        run.push_back(&entry->image);
    }
    return writeRun();
}

// Drops dirty blocks without writing them.
void BufferCache::Clear() {
    m_arrDirty.clear();
    m_listClean.clear();
    m_mapBlocks.clear();
}

ErrorStack Transaction::Read(BlockKey key, const BlockImage** out) {
    auto it = m_mapCopies.find(key);
    if (it != m_mapCopies.end()) {
        *out = &it->second.image;
        return ErrorStack{};
    }
    return m_pCache->Get(key, out);
}

ErrorStack Transaction::Write(BlockKey key, BlockImage** out) {
    auto it = m_mapCopies.find(key);
    if (it == m_mapCopies.end()) {
        const BlockImage* base = nullptr;
        ErrorStack s = m_pCache->Get(key, &base);
        if (!s.ok()) return s;
        // The copy leaves the cached image untouched, so a transaction given up needs no undo. Map
        // nodes don't move, so pointers handed out earlier survive further copies.
        it = m_mapCopies.emplace(key, Copy{*base, false}).first;
    }
    *out = &it->second.image;
    return ErrorStack{};
}

BlockImage* Transaction::WriteFresh(BlockKey key) {
    Copy& c = m_mapCopies[key];
    c.image = BlockImage{};
    // Marks the block as having no base, so its whole body is logged even if an old image is
    // cached.
    c.fresh = true;
    return &c.image;
}

RedoRecord Transaction::BuildRedo(uint64_t scn, const std::set<BlockKey>& imaged) const {
    RedoRecord rec;
    rec.scn = scn;
    for (const auto& [key, copy] : m_mapCopies) {
        const BlockImage* base = copy.fresh ? nullptr : m_pCache->Peek(key);
        if (base != nullptr && base->body == copy.image.body) continue;
        // A base let go since the copy was made leaves nothing to compare with, so the whole body
        // is logged then too.
        if (base == nullptr || !imaged.contains(key)) {
            rec.changes.push_back({key.file, key.block, 0, copy.image.body});
            continue;
        }
        const auto& a = base->body;
        const auto& b = copy.image.body;
        size_t i = 0;
        while ((i = FirstDifference(a, b, i)) < kBodySize) {
            size_t end = i + 1;
            size_t same = 0;
            // Extends the run to the last differing byte that has fewer than kMergeGap equal bytes
            // before it. If bytes 100 to 103, 110 and 130 differ, the 6 equal bytes are bridged
            // and the 19 are not: one change covers 100 to 110, another 130 alone.
            for (size_t j = end; j < kBodySize; ++j) {
                if (a[j] == b[j]) {
                    if (++same >= kMergeGap) break;
                } else {
                    same = 0;
                    end = j + 1;
                }
            }
            rec.changes.push_back(
                {key.file, key.block, static_cast<uint16_t>(i),
                 std::vector<uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(i),
                                      b.begin() + static_cast<std::ptrdiff_t>(end))});
            i = end;
        }
    }
    return rec;
}

uint64_t Transaction::WholeRedoBytes() const {
    uint64_t changes = 0;
    for (const auto& [key, copy] : m_mapCopies) {
        const BlockImage* base = copy.fresh ? nullptr : m_pCache->Peek(key);
        // Must count the same blocks that BuildRedo logs, or the size would not match the record.
        if (base == nullptr || base->body != copy.image.body) ++changes;
    }
    return RecordBytes(changes, changes * kBodySize);
}

void Transaction::Install(uint64_t scn, std::set<BlockKey>* imaged) {
    for (auto& [key, copy] : m_mapCopies) {
        const BlockImage* base = copy.fresh ? nullptr : m_pCache->Peek(key);
        // The same test as in BuildRedo: a block without redo keeps its SCN and is not made dirty.
        if (base != nullptr && base->body == copy.image.body) continue;
        copy.image.scn = scn;
        // The block's whole body is now in the redo, so later commits may log only changed runs
        // until it leaves the set.
        imaged->insert(key);
        m_pCache->Install(key, std::move(copy.image));
    }
    m_mapCopies.clear();
}

ErrorStack RedoOutsideDatabase(BlockKey key) {
    return MakeError(err::kBlockCorrupted, "redo names a block outside the database (file # " +
                                               std::to_string(key.file) + ", block # " +
                                               std::to_string(key.block) + ")");
}

ErrorStack ApplyChange(BufferCache* cache, uint64_t scn, const ChangeRef& c) {
    BlockKey key{c.file, c.block};
    if (!cache->Addressable(key)) return RedoOutsideDatabase(key);
    // A block already holding a later change was written at a checkpoint
    // after this record; the record is in it.
    if (c.offset == 0 && c.bytes.size() == kBodySize) {
        const BlockImage* cached = cache->Peek(key);
        // An uncached block is replaced without looking at the SCN on disk, so the later records
        // must follow to bring it forward again.
        if (cached == nullptr || cached->scn <= scn) return cache->Overwrite(key, c.bytes, scn);
        return ErrorStack{};
    }
    BlockImage* image = nullptr;
    ErrorStack s = cache->GetForChange(key, &image);
    if (!s.ok()) return s;
    // An equal SCN must not be skipped, as one record can hold several runs of a block. With SCN
    // 50, the first run stamps 50 and the second still applies.
    if (image->scn > scn) return ErrorStack{};
    std::copy(c.bytes.begin(), c.bytes.end(), image->body.begin() + c.offset);
    image->scn = scn;
    return ErrorStack{};
}

// Stops at the first error; changes applied before it stay in the cache.
ErrorStack ApplyRedo(BufferCache* cache, const RedoRecord& rec) {
    for (const auto& c : rec.changes) {
        ErrorStack s = ApplyChange(cache, rec.scn, {c.file, c.block, c.offset, c.bytes});
        if (!s.ok()) return s;
    }
    return ErrorStack{};
}

}  // namespace zantir
