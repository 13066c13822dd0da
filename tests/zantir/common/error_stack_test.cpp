/*
 * Checks how numbered error lines are built, looked up, stacked and taken apart again. A stack
 * carries the code of its first line plus the formatted lines, and the catalogue supplies a
 * standard text for a code. The tests also hold the catalogue and the list of named codes to each
 * other, so a change to one needs the matching change to the other.
 */
#include "zancommon/error_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zantir {
namespace {

TEST(ErrorCatalogue, LinesCarryFiveDigitCodes) {
    // Short codes are padded with zeros to five digits, so 202 becomes 00202; 65535 is the largest
    // value a 16-bit code can take.
    EXPECT_EQ(FormatZanLine(202, "control file: 'x'"), "ZAN-00202: control file: 'x'");
    EXPECT_EQ(FormatZanLine(12154, "t"), "ZAN-12154: t");
    EXPECT_EQ(FormatZanLine(65535, "t"), "ZAN-65535: t");
    EXPECT_EQ(CatalogLine(1034), "ZAN-01034: Zantir not available");
    EXPECT_EQ(CatalogLine(9301), "ZAN-09301: local instance cannot be started");
    EXPECT_EQ(CatalogLine(3113), "ZAN-03113: end-of-file on communication channel");
}

TEST(ErrorCatalogue, EveryCodeTheProgramHandlesHasAText) {
    const uint16_t kHandled[] = {1034, 1005, 1031, 9317, 1017, 1403, 1405, 1007, 9301, 265,
                                 283,  279,  205,  214,  1157, 1113, 1122, 313,  1219, 1507,
                                 1100, 1531, 1109, 900,  932,  936,  942,  3113, 1589, 1503};
    for (const uint16_t c : kHandled) EXPECT_TRUE(CatalogText(c).has_value()) << c;
    EXPECT_FALSE(CatalogText(4242).has_value());
    EXPECT_EQ(CatalogLine(4242), "ZAN-04242: Message 4242 not found");
}

// A code named in the table without a text would fall back to "Message N
// not found"; a text for a code outside the table would have no name and no
// help topic.
TEST(ErrorCatalogue, TheCatalogueHoldsATextForEveryNamedCodeAndNoOther) {
    std::vector<uint16_t> withText;
    // The counter is wider than a code: a 16-bit one would wrap from 65535 to 0 and the loop would
    // never end.
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        const auto text = CatalogText(static_cast<uint16_t>(c));
        if (!text) continue;
        withText.push_back(static_cast<uint16_t>(c));
        EXPECT_FALSE(text->empty()) << c;
    }
    // The codes were gathered in rising order, so this also requires kAllCodes to be sorted and
    // free of duplicates.
    EXPECT_EQ(withText, std::vector<uint16_t>(err::kAllCodes.begin(), err::kAllCodes.end()));
}

TEST(ErrorCatalogue, StacksGrowLineByLineAndQuotePaths) {
    ErrorStack s =
        MakeError(err::kCannotIdentifyFile, "cannot identify data file 3 - file not found");
    // Adding a line leaves the stack's code at that of the first error, 1157 here, not 1110.
    AddLine(s, err::kDataFileName, "data file 3: '/x'");
    EXPECT_EQ(s.code, 1157);
    EXPECT_EQ(s.lines,
              (std::vector<std::string>{"ZAN-01157: cannot identify data file 3 - file not found",
                                        "ZAN-01110: data file 3: '/x'"}));
    // A quote inside the path is doubled, so the closing quote stays unambiguous.
    EXPECT_EQ(QuotePath("/db/o'brien.zan"), "'/db/o''brien.zan'");
    EXPECT_EQ(QuotePath(""), "''");
}

TEST(ErrorCatalogue, LineTextIsWhatFollowsTheCode) {
    // Only a leading "ZAN-", five digits, a colon and a blank are stripped, and only once. A line
    // that misses any part of this comes back unchanged, as the row without the blank shows.
    struct Case {
        std::string_view line;
        std::string_view text;
    } cases[] = {
        {"ZAN-01157: cannot identify data file 3", "cannot identify data file 3"},
        {"ZAN-09307: a: ZAN-00942: b", "a: ZAN-00942: b"},
        {"ZAN-00202: ", ""},
        {"ZAN-00202:x", "ZAN-00202:x"},
        {"ZAN-0202: short code", "ZAN-0202: short code"},
        {"ZAN-0a202: letter", "ZAN-0a202: letter"},
        {"zan-00202: lower case", "zan-00202: lower case"},
        {"no code at all", "no code at all"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LineText(c.line), c.text) << c.line;
    const std::string made = FormatZanLine(err::kOsError, "disk full");
    EXPECT_EQ(LineText(made), "disk full");
}

TEST(ErrorCatalogue, StackTextJoinsLines) {
    ErrorStack e{1157, {"ZAN-01157: a", "ZAN-01110: data file 3: '/d/usr1zntr.zan'"}};
    EXPECT_EQ(e.Text(), "ZAN-01157: a\nZAN-01110: data file 3: '/d/usr1zntr.zan'");
    EXPECT_FALSE(e.ok());
    // A stack without an error counts as success, which is what callers test with ok().
    EXPECT_TRUE(ErrorStack{}.ok());
}

}  // namespace
}  // namespace zantir
