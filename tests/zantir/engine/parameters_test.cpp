/*
 * Checks how parameters are stored and split into lists, and how archive paths are formed.
 */
#include "zanengine/parameters.h"

#include <gtest/gtest.h>

#include "log_archive.h"

namespace zantir {
namespace {

TEST(ParametersTest, NamesIgnoreCaseAndKeepOrder) {
    Parameters p;
    p.Set("db_name", "zantir");
    p.Set("Control_Files", "a");
    p.Set("DB_NAME", "other");
    // The third Set replaces the first one's value but keeps its place and spelling, so two
    // entries remain.
    ASSERT_EQ(p.All().size(), 2u);
    EXPECT_EQ(p.All()[0].first, "db_name");
    EXPECT_EQ(p.Get("Db_Name").value(), "other");
    EXPECT_FALSE(p.Get("missing").has_value());
}

TEST(ParametersTest, ListValues) {
    struct Case {
        const char* value;
        std::vector<std::string> items;
    } cases[] = {
        {"(a,b, c)", {"a", "b", "c"}}, {"a, b", {"a", "b"}}, {"/one/file.zan", {"/one/file.zan"}},
        {"( /x , /y )", {"/x", "/y"}}, {"(,a,,)", {"a"}},    {"", {}},
    };
    // Blanks around items and empty items are dropped, so "(,a,,)" gives just "a".
    for (const auto& c : cases) {
        Parameters p;
        p.Set("control_files", c.value);
        EXPECT_EQ(p.GetList("CONTROL_FILES"), c.items) << c.value;
    }
    EXPECT_TRUE(Parameters().GetList("control_files").empty());
}

TEST(ArchiveNames, FormatCodes) {
    struct Case {
        const char* dest;
        const char* format;
        const char* path;
    } cases[] = {
        {"/arch", "arch%s.zan", "/arch/arch7.zan"},
        {"/arch/", "arch%s.zan", "/arch/arch7.zan"},
        {"/arch", "log%S_%t.zan", "/arch/log00007_1.zan"},
        {"/arch", "100%%_%s", "/arch/100%_7"},
        {"/arch", "odd%", "/arch/odd%"},
    };
    // With sequence 7, %s gives 7, %S gives 00007 and %t gives 1; %% becomes one percent sign, and
    // a lone % at the end stays.
    for (const auto& c : cases) EXPECT_EQ(ArchivePath(c.dest, c.format, 7), c.path) << c.format;
}

}  // namespace
}  // namespace zantir
