/*
 * Stores a table's rows in a chain of data blocks and reads them back in the order they were
 * added. A block body starts with a 12-byte head, followed by rows packed end to end, each a
 * 2-byte length and its bytes. AppendRow fills the block at lastBlock and, when the row does not
 * fit, takes a new one at the file's high water mark and links it in. ReadRows follows the links
 * from firstBlock to lastBlock. Both reach blocks through the transaction and check a head before
 * relying on its offsets.
 */
#include "table_store.h"

#include <cstring>

#include "byte_codec.h"

namespace zantir {
namespace {

constexpr uint32_t kRowsStart = 12;

// The head's fields in stored order, little-endian. free is the body offset of the first unused
// byte, not a count of free bytes.
struct BlockHead {
    uint32_t tableId;
    uint32_t next;
    uint16_t rows;
    uint16_t free;
};

BlockHead ReadHead(const BlockImage& b) {
    const uint8_t* p = b.body.data();
    BlockHead h{static_cast<uint32_t>(LoadLe(p, 4)), static_cast<uint32_t>(LoadLe(p + 4, 4)),
                static_cast<uint16_t>(LoadLe(p + 8, 2)), static_cast<uint16_t>(LoadLe(p + 10, 2))};
    return h;
}

void WriteHead(BlockImage* b, const BlockHead& h) {
    uint8_t* p = b->body.data();
    StoreLe(p, h.tableId, 4);
    StoreLe(p + 4, h.next, 4);
    StoreLe(p + 8, h.rows, 2);
    StoreLe(p + 10, h.free, 2);
}

ErrorStack Broken(const TableDef& t, uint32_t block) {
    return MakeError(err::kBlockCorrupted, "data block corrupted (file # " +
                                               std::to_string(t.file) + ", block # " +
                                               std::to_string(block) + ") in table " + t.name);
}

}  // namespace

ErrorStack AppendRow(Transaction* tx, Dictionary* dict, TableDef* table, uint32_t fileBlocks,
                     uint32_t firstUsable, std::span<const uint8_t> row) {
    const size_t need = 2 + row.size();
    if (table->lastBlock != 0) {
        BlockImage* b = nullptr;
        ErrorStack s = tx->Write({table->file, table->lastBlock}, &b);
        if (!s.ok()) return s;
        BlockHead h = ReadHead(*b);
        // free is used as a write offset next, so a value outside the row area has to be refused
        // first.
        if (h.tableId != table->id || h.free < kRowsStart || h.free > kBodySize)
            return Broken(*table, table->lastBlock);
        // A row may end exactly at the end of the body. In a block with free at 12, a 5-byte row
        // needs 7 bytes and moves free to 19.
        if (h.free + need <= kBodySize) {
            StoreLe(b->body.data() + h.free, row.size(), 2);
            std::memcpy(b->body.data() + h.free + 2, row.data(), row.size());
            h.free = static_cast<uint16_t>(h.free + need);
            h.rows += 1;
            WriteHead(b, h);
            return ErrorStack{};
        }
    }
    uint32_t& hwm = dict->HighWater(table->file, firstUsable);
    if (hwm >= fileBlocks)
        return MakeError(err::kCannotExtend,
                         "unable to extend table " + table->name + " in its data file");
    // hwm is a reference obtained from the dictionary, so the increment claims the block there.
    uint32_t block = hwm++;
    BlockImage* fresh = tx->WriteFresh({table->file, block});
    StoreLe(fresh->body.data() + kRowsStart, row.size(), 2);
    std::memcpy(fresh->body.data() + kRowsStart + 2, row.data(), row.size());
    WriteHead(fresh, BlockHead{table->id, 0, 1, static_cast<uint16_t>(kRowsStart + need)});
    // The new block goes behind the old last one, or becomes the first block of an empty table.
    if (table->lastBlock != 0) {
        BlockImage* prev = nullptr;
        ErrorStack s = tx->Write({table->file, table->lastBlock}, &prev);
        if (!s.ok()) return s;
        BlockHead h = ReadHead(*prev);
        h.next = block;
        WriteHead(prev, h);
    } else {
        table->firstBlock = block;
    }
    table->lastBlock = block;
    return ErrorStack{};
}

ErrorStack ReadRows(Transaction* tx, const TableDef& table, uint32_t fileBlocks,
                    std::vector<std::vector<uint8_t>>* rows) {
    rows->clear();
    uint32_t block = table.firstBlock;
    uint32_t steps = 0;
    while (block != 0) {
        // A chain without repeats cannot have more blocks than the file, so the step count ends a
        // chain that loops.
        if (block >= fileBlocks || ++steps > fileBlocks) return Broken(table, block);
        const BlockImage* b = nullptr;
        ErrorStack s = tx->Read({table.file, block}, &b);
        if (!s.ok()) return s;
        BlockHead h = ReadHead(*b);
        if (h.tableId != table.id || h.free < kRowsStart || h.free > kBodySize)
            return Broken(table, block);
        uint32_t pos = kRowsStart;
        for (uint16_t i = 0; i < h.rows; ++i) {
            // The length field must itself lie below free before it is read; free was checked
            // against kBodySize, so no read leaves the body.
            if (pos + 2 > h.free) return Broken(table, block);
            uint32_t len = static_cast<uint32_t>(LoadLe(b->body.data() + pos, 2));
            if (pos + 2 + len > h.free) return Broken(table, block);
            rows->emplace_back(b->body.begin() + pos + 2, b->body.begin() + pos + 2 + len);
            pos += 2 + len;
        }
        // The table's lastBlock ends the scan, whatever next says there.
        if (block == table.lastBlock) break;
        block = h.next;
    }
    return ErrorStack{};
}

}  // namespace zantir
