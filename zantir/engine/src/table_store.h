// Rows of a table in a chain of data blocks: table id, next block, row count
// and free offset, then length-prefixed rows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "buffer_cache.h"
#include "dictionary.h"
#include "zancommon/error_stack.h"

namespace zantir {

// Adds one stored row to table through tx, taking a new block from the table's file when the last
// one is full (kCannotExtend when the file is); blocks below firstUsable are never taken. The
// dictionary entry and high-water mark change in dict.
ErrorStack AppendRow(Transaction* tx, Dictionary* dict, TableDef* table, uint32_t fileBlocks,
                     uint32_t firstUsable, std::span<const uint8_t> row);
// Returns every stored row of table, in order; kBlockCorrupted for a broken chain.
ErrorStack ReadRows(Transaction* tx, const TableDef& table, uint32_t fileBlocks,
                    std::vector<std::vector<uint8_t>>* rows);

}  // namespace zantir
