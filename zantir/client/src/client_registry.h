// The library's own state behind the caller's areas: sessions and cursors in
// slot tables, each area tagged with its slot and a generation, checked on
// every call.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection.h"
#include "value_convert.h"
#include "zancommon/protocol.h"

namespace zantir::client {

struct Session {
    const unsigned char* lda = nullptr;      // errors of this session are kept for it
    std::unique_ptr<Connection> connection;  // null while attached to an idle instance
    bool idleAttached = false;
    bool internal = false;
    std::string sid, home, dbFolder;
};

struct Cursor {
    uint32_t sessionSlot = 0;
    uint32_t sessionGeneration = 0;
    bool parsed = false;
    bool described = false;      // kind and columns come from the server's parse
    ErrorStack describeFailure;  // the server's answer to a describe it refused
    bool executed = false;
    uint16_t kind = 0;
    std::string sql;
    std::vector<common::ColumnDesc> columns;
    std::vector<OutputBinding> bindings;  // by position - 1
    std::vector<common::WireRow> rows;
    size_t nextRow = 0;
    std::optional<size_t> currentRow;
};

// A slot table: an entry is found again only through the slot and generation
// stored in an area, so a stale or forged area finds nothing.
template <typename T>
class SlotTable {
  public:
    // Returns the slot and generation of a new entry.
    std::pair<uint32_t, uint32_t> Add(std::unique_ptr<T> item) {
        for (uint32_t i = 0; i < m_arrSlots.size(); ++i) {
            if (!m_arrSlots[i].item) {
                m_arrSlots[i].item = std::move(item);
                return {i, ++m_arrSlots[i].generation};
            }
        }
        m_arrSlots.push_back({1, std::move(item)});
        return {static_cast<uint32_t>(m_arrSlots.size() - 1), 1};
    }
    // Returns the entry of slot and generation, or null.
    T* Find(uint32_t slot, uint32_t generation) {
        if (slot >= m_arrSlots.size() || m_arrSlots[slot].generation != generation) return nullptr;
        return m_arrSlots[slot].item.get();
    }
    // Frees the entry (its generation moves on, so old tags stop matching).
    void Remove(uint32_t slot) {
        if (slot < m_arrSlots.size()) {
            m_arrSlots[slot].item.reset();
            ++m_arrSlots[slot].generation;
        }
    }

  private:
    struct Entry {
        uint32_t generation = 0;
        std::unique_ptr<T> item;
    };
    std::vector<Entry> m_arrSlots;
};

// The tag written into an area: a magic, the slot and its generation.
struct AreaTag {
    uint32_t slot = 0;
    uint32_t generation = 0;
};
// Writes tag into area at offset.
void WriteTag(unsigned char* area, size_t offset, AreaTag tag);
// Returns the tag at offset of area, or nullopt when the magic is missing.
std::optional<AreaTag> ReadTag(const unsigned char* area, size_t offset);
// Removes a tag.
void ClearTag(unsigned char* area, size_t offset);

// The most recent error stack of each logon area, for the error-text call.
class ErrorMemory {
  public:
    // Keeps stack as the latest error of lda.
    void Remember(const unsigned char* lda, const ErrorStack& stack);
    // Returns the latest error of lda, or null.
    const ErrorStack* Latest(const unsigned char* lda) const;

  private:
    std::map<const unsigned char*, ErrorStack> m_mapLatest;
    std::vector<const unsigned char*> m_arrOrder;
};

}  // namespace zantir::client
