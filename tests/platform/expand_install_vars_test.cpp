/*
 * Feeds a table of sources and variables to both forms of ExpandInstallVars, the one that fills a
 * caller's buffer and the one that returns an optional string, and expects the same outcome from
 * both. A row becomes one test: it sets its variables through a ScopedEnv, expands, then checks
 * the return code, the text and the bytes behind the buffer. Values that hold names themselves are
 * expanded again, and a failed expansion must leave the buffer as it was.
 */
#include "platform/expand_install_vars.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/scoped_env.h"

namespace {

using testsupport::ScopedEnv;

struct ExpandCase {
    const char* name;
    std::vector<std::pair<const char*, std::optional<std::string>>> vars;
    std::string source;
    size_t destSize;
    int expectedRc;
    std::string expected;  // the destination afterwards ("sentinel" when left unchanged)
};

const std::string k60(60, 'p');
const std::string k200(200, 'v');

// Sizes count the terminator: 55 + 200 characters make 255 and fit into 256, while 60 + 200 make
// 260 and fail. A source of 256 characters fails even with 512 bytes to write to, so the source
// has a limit of its own.
const ExpandCase kCases[] = {
    {"ValueThatNamesAnotherVariable",
     {{"ZRT_A", "%ZRT_B%"}, {"ZRT_B", "1"}},
     "x%ZRT_A%y",
     256,
     0,
     "x1y"},
    {"TrailingPercentIsPlain", {}, "50%", 256, 0, "50%"},
    {"LonePercentAfterName", {{"ZRT_A", "v"}}, "%ZRT_A%B%", 256, 0, "vB%"},
    {"SimpleName", {{"ZRT_SID", "ZAN1"}}, "%ZRT_SID%", 256, 0, "ZAN1"},
    {"NameInsidePath",
     {{"ZRT_HOME", "/opt/zantir"}},
     "%ZRT_HOME%/database",
     256,
     0,
     "/opt/zantir/database"},
    {"EmptyValueIsAValue", {{"ZRT_EMPTY", ""}}, "a%ZRT_EMPTY%b", 256, 0, "ab"},
    {"NoPercentUnchanged", {}, "plain text", 256, 0, "plain text"},
    {"EmptySource", {}, "", 256, 0, ""},
    {"UnsetVariableFails", {{"ZRT_UNSET", std::nullopt}}, "%ZRT_UNSET%", 256, 1, "sentinel"},
    {"UnsetSecondPassFails",
     {{"ZRT_A", "%ZRT_UNSET%"}, {"ZRT_UNSET", std::nullopt}},
     "%ZRT_A%",
     256,
     1,
     "sentinel"},
    {"EmptyNameHasNoValue", {}, "100%%", 256, 1, "sentinel"},
    {"LongValueIntoSixtyChars", {{"ZRT_LONG", k200}}, k60 + "%ZRT_LONG%", 256, 1, "sentinel"},
    {"ValueFillsExactly255",
     {{"ZRT_LONG", k200}},
     std::string(55, 'p') + "%ZRT_LONG%",
     256,
     0,
     std::string(55, 'p') + k200},
    {"SourceOver255Fails", {}, std::string(256, 's'), 512, 1, "sentinel"},
    {"Source255Passes", {}, std::string(255, 's'), 256, 0, std::string(255, 's')},
    {"SelfReferenceHitsPassBound", {{"ZRT_A", "%ZRT_A%"}}, "%ZRT_A%", 256, 1, "sentinel"},
    {"MutualReferenceHitsPassBound",
     {{"ZRT_A", "%ZRT_B%"}, {"ZRT_B", "%ZRT_A%"}},
     "x%ZRT_A%",
     256,
     1,
     "sentinel"},
    {"GrowingSelfReferenceOverflows", {{"ZRT_A", "ab%ZRT_A%"}}, "%ZRT_A%", 256, 1, "sentinel"},
    {"ResultLongerThanDestination", {}, "abcdefgh", 8, 1, "sentinel"},
    {"ResultWithTerminatorFits", {}, "abcdefg", 8, 0, "abcdefg"},
    {"ZeroSizedDestination", {}, "", 0, 1, "sentinel"},
};

void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.name; }

class ExpandInstallVarsTest : public testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandInstallVarsTest, ExpandsOrFailsLeavingDestination) {
    const ExpandCase& c = GetParam();
    ScopedEnv env;
    for (const auto& [name, value] : c.vars) env.Set(name, value);

    std::vector<char> dest(c.destSize + 16, '#');  // guard bytes past destSize
    std::strcpy(dest.data(), "sentinel");
    EXPECT_EQ(platform::ExpandInstallVars(c.source, dest.data(), c.destSize), c.expectedRc);
    EXPECT_EQ(std::string(dest.data()), c.expected);
    // The sentinel takes nine bytes with its terminator, so for the sizes 0 and 8 the guard check
    // starts at 9 instead of at destSize.
    for (size_t i = std::max<size_t>(c.destSize, 9); i < dest.size(); ++i)
        ASSERT_EQ(dest[i], '#') << "wrote past " << i;

    const auto text = platform::ExpandInstallVars(c.source, c.destSize);
    EXPECT_EQ(text.has_value(), c.expectedRc == 0);
    if (text) {
        EXPECT_EQ(*text, c.expected);
    }
}

// gtest needs test names that are unique and made of letters, digits or underscores, which binds
// the name field of a new row.
INSTANTIATE_TEST_SUITE_P(Table, ExpandInstallVarsTest, testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
