// Where the records of a tape image lie, kept sparsely: the file offset of
// every stride-th block address (0, stride, 2 stride, ...) seen so far. When
// the index is full, every other entry goes and the stride doubles, so its
// size stays bounded however long the tape; a seek parses forward from the
// nearest entry at or below the wanted block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class TapeImageOffsetIndex {
  public:
    // stride: the first distance between entries; capacity: the most entries
    // kept (both powers of two, capacity at least 2; others are rounded up).
    TapeImageOffsetIndex(uint64_t stride, size_t capacity);

    // Notes that block address position starts at offset.
    // Addresses are noted in order as the tape is read forward; one that is
    // not the next entry's is ignored.
    void Note(uint64_t position, uint64_t offset);

    // A known block address and the offset at which it starts.
    struct Entry {
        uint64_t position;
        uint64_t offset;
    };
    // Returns the nearest known address at or below block.
    Entry Nearest(uint64_t block) const;

    // Returns the distance between entries now.
    uint64_t Stride() const { return uint64_t{1} << m_nStrideShift; }
    // Returns the number of entries kept.
    size_t Size() const { return m_arrOffsets.size(); }

  private:
    std::vector<uint64_t> m_arrOffsets{0};  // entry i: the offset of address i << m_nStrideShift
    unsigned m_nStrideShift;
    size_t m_nCapacity;
};

}  // namespace platform
