// The Qt-free pieces of the framework: string table, format texts, placement.
#include <gtest/gtest.h>

#include "ui/format_text.h"
#include "ui/placement.h"
#include "ui/string_table.h"

namespace {

TEST(StringTable, ParsesNumberedLinesWithEscapes) {
    // Seven numbered lines and comments are mixed on purpose. Numbers 7, 42 and 57344 stay, so
    // Size is 3. The lines with x12, without a tab, without a number and with a number too large
    // make 4 bad ones, while the comment and the blank line count as neither. If the leading byte
    // order mark were not skipped, the first line would be a fifth bad one.
    auto table = ui::StringTable::Parse(
        "\xEF\xBB\xBF"
        "42\tplain\r\n"
        "7\tone\\ntwo\\tthree \\\\ four \\q\n"
        "# a comment\n"
        "\n"
        "x12\tnot a number\n"
        "13 no tab\n"
        "\tno number\n"
        "99999999999\ttoo large\n"
        "57344\tTitle with \xC3\xA9\n"
        "42\tlater line wins");
    // An ASSERT, because the lines after it dereference what Find returns, and Find gives a null
    // pointer for an unknown number.
    ASSERT_NE(table.Find(7), nullptr);
    EXPECT_EQ(*table.Find(7), "one\ntwo\tthree \\ four \\q");
    EXPECT_EQ(*table.Find(42), "later line wins");
    EXPECT_EQ(*table.Find(57344), "Title with \xC3\xA9");
    EXPECT_EQ(table.Find(13), nullptr);
    EXPECT_EQ(table.Size(), 3u);
    EXPECT_EQ(table.BadLines(), 4u);
}

TEST(StringTable, EmptyAndGarbageInputGiveEmptyTables) {
    EXPECT_EQ(ui::StringTable::Parse("").Size(), 0u);
    // The length 8 is given because the text begins with a NUL, at which a plain C string would
    // end. The bytes form two lines, neither with a number before its tab, hence two bad lines.
    auto garbage = ui::StringTable::Parse(std::string("\x00\x01\xff\t\n\t\t\n", 8));
    EXPECT_EQ(garbage.Size(), 0u);
    EXPECT_EQ(garbage.BadLines(), 2u);
}

TEST(FormatText, FillsMarksInOrder) {
    struct Case {
        const char* format;
        std::vector<std::string> insertions;
        const char* expected;
    };
    // Each mark takes the next insertion, whether it is %s or %d. A mark without an insertion left
    // becomes empty, %% becomes one percent sign, and a % before anything else stays as written.
    // Inserted text is not scanned again, so an insertion of %s%d%% comes out unchanged.
    const Case cases[] = {
        {"File %s is gone", {"/db/sys1zntr.zan"}, "File /db/sys1zntr.zan is gone"},
        {"%s in %s", {"db_name", "init.zan"}, "db_name in init.zan"},
        {"no session (ZAN-%d)", {"1034"}, "no session (ZAN-1034)"},
        {"value %s, missing %s", {"a"}, "value a, missing "},
        {"an insertion is not a format: %s", {"%s%d%%"}, "an insertion is not a format: %s%d%%"},
        {"50% and 100%%", {}, "50% and 100%"},
        {"ends in %", {}, "ends in %"},
        {"%x stays", {"unused"}, "%x stays"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::FormatText(c.format, c.insertions), c.expected) << c.format;
}

TEST(Placement, CentresHorizontallyAndSitsAboveTheMiddle) {
    struct Case {
        int sw, sh, ww, wh, x, y;
    };
    // x is half of the free width. y is half of what 85 percent of the screen height leaves after
    // the window height, cut to a whole number before halving: 768 gives 652.8 - 300 = 352.8, then
    // 352, then 176. Halving cuts toward zero, so 408 - 409 = -1 gives 0. Nothing is clamped, so a
    // window larger than the screen gets negative coordinates.
    const Case checked[] = {
        {1024, 768, 400, 300, 312, 176},
        {800, 600, 301, 101, 249, 204},
        {640, 480, 800, 500, -80, -46},
        {640, 480, 100, 409, 270, 0},
        {1000, 1000, 0, 0, 500, 425},
        {1000, 999, 0, 1, 500, 424},  // 849.15 - 1 = 848.15 -> 848 -> 424
    };
    for (const Case& c : checked) {
        ui::Point p = ui::CenterHighPosition(c.sw, c.sh, c.ww, c.wh);
        EXPECT_EQ(p.x, c.x) << c.sw << "x" << c.sh << " window " << c.ww << "x" << c.wh;
        EXPECT_EQ(p.y, c.y) << c.sw << "x" << c.sh << " window " << c.ww << "x" << c.wh;
    }
}

TEST(Placement, CentresOverTheOwnerInsideTheArea) {
    struct Case {
        const char* name;
        ui::Rect owner;
        ui::Size win;
        ui::Point expected;
    };
    const ui::Rect area{0, 0, 1280, 800};
    // The window is centred over the owner first and then pushed into the area. For the right and
    // bottom case x is 1100 + (200 - 300) / 2 = 1050, but 1280 - 300 allows only 980. Where the
    // window is larger than the area, the top left edge wins over the bottom right one.
    const Case cases[] = {
        {"centred", {400, 271, 480, 260}, {380, 130}, {450, 336}},
        {"odd sizes halve toward the top left", {0, 0, 101, 101}, {50, 50}, {25, 25}},
        {"larger than the owner", {500, 300, 100, 100}, {300, 200}, {400, 250}},
        {"pushed in from the right and bottom", {1100, 700, 200, 120}, {300, 200}, {980, 600}},
        {"pushed in from the left and top", {-50, -40, 100, 60}, {300, 200}, {0, 0}},
        {"larger than the area keeps its top left", {0, 0, 1280, 800}, {1400, 900}, {0, 0}},
    };
    for (const Case& c : cases) {
        const ui::Point p = ui::CenterOver(c.owner, c.win, area);
        EXPECT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_EQ(p.y, c.expected.y) << c.name;
    }
    // 1300 + (400 - 200) / 2 = 1400 and 20 + (300 - 100) / 2 = 120. Both lie inside an area
    // starting at x 1280, so clamping must use the area's origin and not 0.
    const ui::Point offset = ui::CenterOver({1300, 20, 400, 300}, {200, 100}, {1280, 0, 1024, 768});
    EXPECT_EQ(offset.x, 1400) << "a second screen's area starts at its own origin";
    EXPECT_EQ(offset.y, 120);
}

TEST(Placement, BesideTheAskerWithoutCoveringIt) {
    struct Case {
        const char* name;
        ui::Rect asker;
        ui::Rect expected;
    };
    const ui::Rect area{0, 0, 1280, 800};
    const ui::Size help{460, 520};
    // The right side is tried first, then the left, then the wider of the two with a reduced
    // width. In the third case both sides offer 392 and the right one is taken. In the fifth the
    // left offers 292 and the right 192, both below the minimum of 320, so the window gets 320 at
    // x 0 and overlaps the asker. In the last, 500 + 520 passes 800, so the top moves to 280.
    const Case cases[] = {
        {"right when it fits", {100, 100, 480, 260}, {588, 100, 460, 520}},
        {"left when only the left has room", {700, 100, 480, 260}, {232, 100, 460, 520}},
        {"narrowed to the wider side", {400, 271, 480, 260}, {888, 271, 392, 520}},
        {"narrowed to the left side", {450, 271, 800, 260}, {0, 271, 442, 520}},
        {"at least the minimum width, over the asker then",
         {300, 100, 780, 300},
         {0, 100, 320, 520}},
        {"the top moved up to keep it on screen", {100, 500, 300, 200}, {408, 280, 460, 520}},
    };
    for (const Case& c : cases) {
        // 320 is the least width and 8 the gap to the asker: 100 + 480 + 8 = 588 in the first
        // case.
        const ui::Rect r = ui::BesideRect(c.asker, help, 320, 8, area);
        EXPECT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_EQ(r.w, c.expected.w) << c.name;
        EXPECT_EQ(r.h, c.expected.h) << c.name;
    }
}

}  // namespace
