#include "platform/tape_image_index.h"

#include <algorithm>
#include <bit>

namespace platform {

TapeImageOffsetIndex::TapeImageOffsetIndex(uint64_t stride, size_t capacity)
    : m_nStrideShift(
          static_cast<unsigned>(std::countr_zero(std::bit_ceil(std::max<uint64_t>(stride, 1))))),
      m_nCapacity(std::bit_ceil(std::max<size_t>(capacity, 2))) {}

void TapeImageOffsetIndex::Note(uint64_t position, uint64_t offset) {
    // Most addresses are between entries: one test tells.
    if ((position & (Stride() - 1)) != 0 || (position >> m_nStrideShift) != m_arrOffsets.size())
        return;
    if (m_arrOffsets.size() == m_nCapacity) {
        // Entries 0, 2, 4, ... stay: they are the addresses of the doubled
        // stride, and position is the next of them.
        for (size_t i = 1; i < m_nCapacity / 2; ++i) m_arrOffsets[i] = m_arrOffsets[2 * i];
        m_arrOffsets.resize(m_nCapacity / 2);
        ++m_nStrideShift;
    }
    m_arrOffsets.push_back(offset);
}

TapeImageOffsetIndex::Entry TapeImageOffsetIndex::Nearest(uint64_t block) const {
    const uint64_t i = std::min<uint64_t>(block >> m_nStrideShift, m_arrOffsets.size() - 1);
    return Entry{i << m_nStrideShift, m_arrOffsets[i]};
}

}  // namespace platform
