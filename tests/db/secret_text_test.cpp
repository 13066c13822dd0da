// Password texts are overwritten, not merely emptied.
#include "db/secret_text.h"

#include <gtest/gtest.h>

#include "db/stored_password.h"

namespace {

// Returns true when the first n bytes at p are all zero.
bool AllZero(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != '\0') return false;
    return true;
}

TEST(SecretText, WipeOverwritesTheWholeStorage) {
    std::string text(40, 's');
    text.resize(5);  // the old characters stay behind the shorter text
    const char* storage = text.data();
    const std::size_t capacity = text.capacity();
    db::WipeString(text);
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(text.data(), storage);  // emptied in place, so the bytes can be inspected
    EXPECT_TRUE(AllZero(storage, capacity));
}

TEST(SecretText, ReplaceWipesTheOldValueFirst) {
    std::string text(40, 'o');
    const char* storage = text.data();
    db::ReplaceSecret(text, "new");
    EXPECT_EQ(text, "new");
    if (text.data() == storage) {
        EXPECT_TRUE(AllZero(storage + 4, 36));
    }
    db::ReplaceSecret(text, text);  // replacing with itself keeps it
    EXPECT_EQ(text, "new");
}

TEST(StoredPassword, SetReplacesAndClearEmpties) {
    db::CStoredPassword stored;
    EXPECT_EQ(stored.Get(), "");
    stored.Set("first");
    stored.Set("second");
    EXPECT_EQ(stored.Get(), "second");
    stored.Clear();
    EXPECT_EQ(stored.Get(), "");
}

}  // namespace
