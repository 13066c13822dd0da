/*
 * Marks caller-owned areas with a slot and generation, and remembers the latest error stack for
 * each logon area. A tag is three 32-bit words, the magic first, so an area without it reads as
 * untagged. Error stacks are keyed by the area's address, not by its contents.
 */
#include "client_registry.h"

#include <algorithm>
#include <cstring>

namespace zantir::client {
namespace {

constexpr uint32_t kTagMagic = 0x4C4E415A;  // "ZANL"
// Areas kept in memory for the error-text call; far more than any caller uses.
constexpr size_t kMaxRemembered = 256;

}  // namespace

void WriteTag(unsigned char* area, size_t offset, AreaTag tag) {
    uint32_t words[3] = {kTagMagic, tag.slot, tag.generation};
    std::memcpy(area + offset, words, sizeof words);
}

std::optional<AreaTag> ReadTag(const unsigned char* area, size_t offset) {
    uint32_t words[3];
    std::memcpy(words, area + offset, sizeof words);
    if (words[0] != kTagMagic) return std::nullopt;
    return AreaTag{words[1], words[2]};
}

void ClearTag(unsigned char* area, size_t offset) { std::memset(area + offset, 0, 12); }

void ErrorMemory::Remember(const unsigned char* lda, const ErrorStack& stack) {
    if (lda == nullptr) return;
    if (m_mapLatest.find(lda) == m_mapLatest.end()) {
        if (m_arrOrder.size() >= kMaxRemembered) {
            // The area first remembered longest ago gives way; a newer error for a known area does
            // not renew its place.
            m_mapLatest.erase(m_arrOrder.front());
            m_arrOrder.erase(m_arrOrder.begin());
        }
        m_arrOrder.push_back(lda);
    }
    m_mapLatest[lda] = stack;
}

const ErrorStack* ErrorMemory::Latest(const unsigned char* lda) const {
    auto it = m_mapLatest.find(lda);
    // Points at the stored stack, so a later Remember for the same area changes what the caller
    // sees.
    return it == m_mapLatest.end() ? nullptr : &it->second;
}

}  // namespace zantir::client
