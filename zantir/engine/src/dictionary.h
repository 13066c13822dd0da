// The data dictionary: the tables, their columns and where their blocks are,
// kept in the first blocks of the SYSTEM data file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "buffer_cache.h"
#include "zancommon/error_stack.h"
#include "zanengine/schema.h"

namespace zantir {

// Blocks 1..kDictionaryBlocks of the SYSTEM file hold the dictionary.
inline constexpr uint32_t kDictionaryBlocks = 16;

struct TableDef {
    std::string name;
    uint32_t id = 0;
    uint32_t file = 0;        // data file holding its rows
    uint32_t firstBlock = 0;  // 0 while the table has no rows
    uint32_t lastBlock = 0;
    std::vector<Column> columns;
};

struct Dictionary {
    uint32_t nextTableId = 1;
    std::vector<std::pair<uint32_t, uint32_t>> highWater;  // file -> first never-used block
    std::vector<TableDef> tables;

    // Returns the table named name (compared without regard to case), or nullptr.
    TableDef* Find(std::string_view name);
    const TableDef* Find(std::string_view name) const;
    // Returns the first unused block of file, starting at first for a new file.
    uint32_t& HighWater(uint32_t file, uint32_t first);
};

// What rows change of a dictionary (the high-water marks and each table's
// first and last block), kept so that a commit that fails can put them back
// without a copy of the whole dictionary.
class DictionaryMarks {
  public:
    explicit DictionaryMarks(const Dictionary& dict);
    // Returns true when dict's high-water marks are still those marked.
    bool SameHighWater(const Dictionary& dict) const { return dict.highWater == m_highWater; }
    // Puts back what rows changed in dict since it was marked (no table was
    // added or dropped since).
    void Restore(Dictionary* dict) const;

  private:
    std::vector<std::pair<uint32_t, uint32_t>> m_highWater;
    std::vector<std::pair<uint32_t, uint32_t>> m_tableBlocks;  // first, last of each table
};

// Returns true when a and b are the same name without regard to ASCII case.
bool SameName(std::string_view a, std::string_view b);

// Reads the dictionary from the SYSTEM file (an untouched file reads empty).
ErrorStack LoadDictionary(Transaction* tx, uint32_t systemFile, Dictionary* out);
// Writes dict into the SYSTEM file's dictionary blocks through tx.
ErrorStack SaveDictionary(Transaction* tx, uint32_t systemFile, const Dictionary& dict);

}  // namespace zantir
