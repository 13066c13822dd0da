// The default control-file rule and the split of a control-file value.
#include "db/control_file_value.h"

#include <gtest/gtest.h>

#include "tests/support/installation_variables.h"
#include "tests/support/scoped_env.h"

namespace {

using testsupport::ScopedEnv;

// Checks how a control-file value is replaced by a default and how it is cut into file names. The
// replacement depends on environment variables, so its tests clear the installation's variables
// through a ScopedEnv and then set just what the case needs. The split depends on its argument
// alone and runs from a table.
std::string OfLength(std::size_t n) { return std::string(n, 'c'); }

TEST(DefaultControlFileRule, OnlyAValueOfExactly50CharactersIsReplaced) {
    ScopedEnv env;
    testsupport::ClearInstallation(env);
    env.Set("RDBMS73_CONTROL", "/inst/db73");
    EXPECT_EQ(db::ApplyDefaultControlFileRule(OfLength(49)), OfLength(49));
    EXPECT_EQ(db::ApplyDefaultControlFileRule(OfLength(50)), "%RDBMS73_CONTROL%/ctl1zntr.zan");
    EXPECT_EQ(db::ApplyDefaultControlFileRule(OfLength(51)), OfLength(51));
    // Characters, not bytes: 50 letters of two bytes each are 50 characters.
    std::string wide;
    // Gives 100 bytes, so a rule that counted bytes would leave this value alone.
    for (int i = 0; i < 50; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(db::ApplyDefaultControlFileRule(wide), "%RDBMS73_CONTROL%/ctl1zntr.zan");
}

TEST(DefaultControlFileRule, FirstVersionVariableThatExpandsChoosesTheValue) {
    struct Case {
        const char* v73;
        const char* v72;
        const char* v71;
        std::string result;
    };
    // The variables are tried in the order 73, 72, 71, and with none set the 50 characters come
    // back unchanged.
    const Case cases[] = {
        {"/a", "/b", "/c", "%RDBMS73_CONTROL%/ctl1zntr.zan"},
        {nullptr, "/b", "/c", "%RDBMS72_CONTROL%/ctl1zntr.zan"},
        {nullptr, nullptr, "/c", "%RDBMS71_CONTROL%/ctl1zntr.zan, %RDBMS71_ARCHIVE%/ctl1.zan"},
        {nullptr, nullptr, nullptr, OfLength(50)},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        testsupport::ClearInstallation(env);
        auto set = [&](const char* name, const char* value) {
            // A std::string cannot be built from a null pointer, so null is passed on as nullopt.
            env.Set(name, value ? std::optional<std::string>(value) : std::nullopt);
        };
        set("RDBMS73_CONTROL", c.v73);
        set("RDBMS72_CONTROL", c.v72);
        set("RDBMS71_CONTROL", c.v71);
        EXPECT_EQ(db::ApplyDefaultControlFileRule(OfLength(50)), c.result);
    }
}

TEST(SplitControlFiles, CommasSplitBlanksBeforeThemStay) {
    struct Case {
        std::string value;
        std::vector<std::string> files;
    };
    // Blanks after a comma are dropped and parentheses vanish wherever they stand, so (a)(b) joins
    // to ab. An empty value or a trailing comma yields an empty name, not a shorter list.
    const Case cases[] = {
        {"/d/ctl1.zan", {"/d/ctl1.zan"}},
        {"(/d/ctl1.zan, /d/ctl2.zan)", {"/d/ctl1.zan", "/d/ctl2.zan"}},
        {"/d/a.zan, /d/b.zan , /d/c.zan", {"/d/a.zan", "/d/b.zan ", "/d/c.zan"}},
        {"(a,b,   c)", {"a", "b", "c"}},
        {"a,", {"a", ""}},
        {",a,b", {",a,b"}},  // a comma in the first position does not split
        {"", {""}},
        {"(a)(b)", {"ab"}},
    };
    for (const Case& c : cases) EXPECT_EQ(db::SplitControlFiles(c.value), c.files) << c.value;
}

}  // namespace
