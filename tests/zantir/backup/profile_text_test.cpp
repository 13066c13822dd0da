// The small profile writer of zanbackup: changes touch only their own lines.
#include "profile_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zantir::backup::ProfileText;

// Edits and queries small profile texts in memory and compares the outcome as whole strings, so
// that a change to any line other than the one being set shows up. Every Set is read back with
// Get, and the last test covers which keys and values can be stored at all.
TEST(ProfileText, SetChangesOnlyItsLine) {
    struct Case {
        const char* what;
        const char* before;
        const char* section;
        const char* key;
        const char* after;
    };
    const std::vector<Case> cases = {
        {"existing key in another case", "[TBLFILE]\na=1\n[backup]\nFullBack=/old\nX=1\n", "BACKUP",
         "FULLBACK", "[TBLFILE]\na=1\n[backup]\nFULLBACK=v\nX=1\n"},
        {"new key before the blank line", "[BACKUP]\nX=1\n\n[CTLFILE]\nc=1\n", "BACKUP", "CNTLBACK",
         "[BACKUP]\nX=1\nCNTLBACK=v\n\n[CTLFILE]\nc=1\n"},
        {"missing section", "[TBLFILE]\na=1\n", "BACKUP", "TBLSBACK",
         "[TBLFILE]\na=1\n\n[BACKUP]\nTBLSBACK=v\n"},
        {"empty file", "", "BACKUP", "FULLBACK", "[BACKUP]\nFULLBACK=v\n"},
        {"first of two sections counts", "[BACKUP]\nA=1\n[BACKUP]\nFULLBACK=2\n", "BACKUP",
         "FULLBACK", "[BACKUP]\nA=1\nFULLBACK=v\n[BACKUP]\nFULLBACK=2\n"},
    };
    for (const Case& c : cases) {
        ProfileText text(c.before);
        text.Set(c.section, c.key, "v");
        EXPECT_EQ(text.Text(), c.after) << c.what;
        EXPECT_EQ(text.Get(c.section, c.key), "v") << c.what;
    }
}

TEST(ProfileText, GetAndSections) {
    // Blanks around key and value are dropped and case does not matter in lookups. B1 is a section
    // here, so asking for it as a key finds nothing.
    ProfileText text("[BACKUP]\nNEXT = 7 \n; comment\n[B1]\n/db/a=/b/a\n");
    EXPECT_EQ(text.Get("backup", "next"), "7");
    EXPECT_EQ(text.Get("BACKUP", "B1"), std::nullopt);
    EXPECT_EQ(text.Get("B2", "x"), std::nullopt);
    EXPECT_TRUE(text.HasSection("b1"));
    EXPECT_FALSE(text.HasSection("B2"));
}

TEST(ProfileText, StorableNames) {
    // A key must read back as itself: '=' would end it early, a leading '[' or ';' would turn the
    // line into a header or a comment, and a leading blank would be dropped.
    const std::vector<std::pair<const char*, bool>> keys = {
        {"/db/sys1zntr.zan", true},
        {"", false},
        {"a=b", false},
        {"a\nb", false},
        {"[x", false},
        {";x", false},
        {" x", false},
        {"x]", true},
    };
    for (const auto& [key, ok] : keys) EXPECT_EQ(ProfileText::IsStorableKey(key), ok) << key;
    EXPECT_TRUE(ProfileText::IsStorableValue("/b/a=b"));
    EXPECT_FALSE(ProfileText::IsStorableValue("a\rb"));
    // The explicit length keeps the zero byte inside the view.
    EXPECT_FALSE(ProfileText::IsStorableValue(std::string_view("a\0b", 3)));
}

}  // namespace
