/*
 * Checks how client state is found again from a caller's memory. A slot table hands out pairs of
 * slot and generation, a tag stores such a pair in an area, and errors are remembered per area.
 * The generation makes an old pair fail once its slot is reused.
 */
#include "client_registry.h"

#include <gtest/gtest.h>

namespace zantir::client {
namespace {

TEST(SlotTable, StaleAndForgedTagsFindNothing) {
    SlotTable<int> table;
    auto [slot, gen] = table.Add(std::make_unique<int>(7));
    ASSERT_NE(table.Find(slot, gen), nullptr);
    EXPECT_EQ(*table.Find(slot, gen), 7);
    EXPECT_EQ(table.Find(slot, gen + 1), nullptr);
    // This slot was never handed out; the lookup gives null instead of reaching past the table.
    EXPECT_EQ(table.Find(slot + 100, gen), nullptr);
    table.Remove(slot);
    EXPECT_EQ(table.Find(slot, gen), nullptr);
    auto [slot2, gen2] = table.Add(std::make_unique<int>(8));
    EXPECT_EQ(slot2, slot);                     // the slot is reused ...
    EXPECT_EQ(table.Find(slot, gen), nullptr);  // ... but the old tag does not reach it
    EXPECT_EQ(*table.Find(slot2, gen2), 8);
}

TEST(AreaTags, WrittenReadAndCleared) {
    unsigned char area[64] = {};
    EXPECT_FALSE(ReadTag(area, 16));
    WriteTag(area, 16, {3, 9});
    auto tag = ReadTag(area, 16);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->slot, 3u);
    EXPECT_EQ(tag->generation, 9u);
    EXPECT_EQ(area[12], 0);  // the return-code field is left alone
    ClearTag(area, 16);
    EXPECT_FALSE(ReadTag(area, 16));
}

TEST(ErrorMemory, KeepsTheLatestStackPerArea) {
    ErrorMemory m;
    unsigned char a[64], b[64];
    m.Remember(a, ErrorStack{205, {"ZAN-00205: x", "ZAN-00202: control file: '/c'"}});
    m.Remember(b, CatalogError(1034));
    m.Remember(a, CatalogError(900));
    ASSERT_NE(m.Latest(a), nullptr);
    // The second stack for a replaces 205, and the one for b is untouched.
    EXPECT_EQ(m.Latest(a)->code, 900);
    EXPECT_EQ(m.Latest(b)->code, 1034);
    unsigned char c[64];
    // An area with no remembered error gives null, not an empty stack.
    EXPECT_EQ(m.Latest(c), nullptr);
}

}  // namespace
}  // namespace zantir::client
