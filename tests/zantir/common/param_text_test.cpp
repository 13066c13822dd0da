/*
 * Checks two parsers of name and value pairs, one for start-up text and one for parameter files,
 * and the formatter that feeds the first. Both keep the pairs in order, match names without regard
 * to case and let a later value replace an earlier one in its place. They differ on bad input: the
 * text parser fails as a whole, while the file parser goes on and reports problems through an
 * optional list.
 */
#include "zancommon/param_text.h"

#include <gtest/gtest.h>

namespace zantir::common {
namespace {

struct TextCase {
    const char* text;
    bool ok;
    ParamList expected;
};

TEST(ParameterText, StartUpTexts) {
    // Brackets and quotes hold a value together across blanks and stay part of it. A repeated name
    // keeps its first spelling and takes the last value, so "db_name=a DB_NAME=b" yields db_name
    // with b.
    const TextCase cases[] = {
        {"", true, {}},
        {"db_name=zantir ", true, {{"db_name", "zantir"}}},
        {"DB_NAME=zantir CONTROL_FILES=(/a/c1.zan,/a/c2.zan, /b/c3.zan) ",
         true,
         {{"DB_NAME", "zantir"}, {"CONTROL_FILES", "(/a/c1.zan,/a/c2.zan, /b/c3.zan)"}}},
        {"x=\"a b\" y=1", true, {{"x", "\"a b\""}, {"y", "1"}}},
        {"db_name=a DB_NAME=b ", true, {{"db_name", "b"}}},
        {"log_archive_format=arch%s.zan", true, {{"log_archive_format", "arch%s.zan"}}},
        {"novalue ", false, {}},
        {"=x", false, {}},
        {"control_files=(a,b", false, {}},
        {"q=\"open", false, {}},
    };
    for (const auto& c : cases) {
        ParamList got;
        ErrorStack e = ParseParameterText(c.text, &got);
        EXPECT_EQ(e.ok(), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(e.code, 1078) << c.text;
            // A failed parse must hand back no pairs.
            EXPECT_TRUE(got.empty());
        }
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

// With 30000 names, a scan of the list for each new one would cost about 450 million comparisons.
TEST(ParameterText, TensOfThousandsOfNamesKeepTheirFirstPlaces) {
    std::string text, file;
    for (int i = 0; i < 30000; ++i) {
        text += "n" + std::to_string(i) + "=" + std::to_string(i) + " ";
        file += "n" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    }
    // N7 matches n7, so the list stays at 30000 entries and index 7 keeps its lower-case name with
    // the new value.
    text += "N7=again ";
    file += "N7 = again\n";
    ParamList fromText;
    ASSERT_TRUE(ParseParameterText(text, &fromText).ok());
    const ParamList fromFile = ParseParameterFile(file, nullptr);
    // The cast gives both pointers the same type, without which the braced list has no type to
    // deduce.
    for (const ParamList* list : {static_cast<const ParamList*>(&fromText), &fromFile}) {
        ASSERT_EQ(list->size(), 30000u);
        EXPECT_EQ((*list)[7], (std::pair<std::string, std::string>{"n7", "again"}));
        EXPECT_EQ(list->back(), (std::pair<std::string, std::string>{"n29999", "29999"}));
    }
}

TEST(ParameterText, FormatLeavesOutEmptyValuesAndEndsInABlank) {
    EXPECT_EQ(FormatParameterText({{"a", "1"}, {"b", ""}, {"c", "(x,y)"}}), "a=1 c=(x,y) ");
    // The blank inside the brackets must survive formatting and parsing.
    ParamList back;
    ASSERT_TRUE(ParseParameterText(FormatParameterText({{"c", "(x, y)"}, {"d", "2"}}), &back).ok());
    EXPECT_EQ(back, (ParamList{{"c", "(x, y)"}, {"d", "2"}}));
}

struct FileCase {
    const char* content;
    ParamList expected;
    // How many problems the parser reports; the pairs it could read are still returned.
    size_t problems;
};

TEST(ParameterFile, ReadsAsTheRecoveryProgramDoes) {
    // In a bracketed list the blank after the first comma goes and a later one stays: "(a, b, c)"
    // becomes "(a,b, c)". An unclosed list is closed by the parser and counted as a problem, while
    // a line without an equals sign or a value is dropped without one.
    const FileCase cases[] = {
        {"# only a comment = here\n\n", {}, 0},
        {"processes=50 db_name=zantir\n", {{"processes", "50"}, {"db_name", "zantir"}}, 0},
        {"db_name = zantir # old\n", {{"db_name", "zantir"}}, 0},
        {"control_files = (/a.zan, /b.zan)\n", {{"control_files", "(/a.zan,/b.zan)"}}, 0},
        {"control_files = (a, b, c)\n", {{"control_files", "(a,b, c)"}}, 0},
        {"control_files = (/a.zan,\n", {{"control_files", "(/a.zan,)"}}, 1},
        {"db_name = last", {{"db_name", "last"}}, 0},
        {"a = 1\na = 2\n", {{"a", "2"}}, 0},
        {"no equals sign here\n", {}, 0},
        {"lonely =\n", {}, 0},
    };
    for (const auto& c : cases) {
        std::vector<ParamFileProblem> problems;
        EXPECT_EQ(ParseParameterFile(c.content, &problems), c.expected) << c.content;
        EXPECT_EQ(problems.size(), c.problems) << c.content;
    }
}

TEST(ParameterFile, CaseHelpers) {
    EXPECT_TRUE(EqualsNoCase("DB_NAME", "db_name"));
    // A name that is merely the beginning of the other is not equal to it.
    EXPECT_FALSE(EqualsNoCase("db_name", "db_names"));
    EXPECT_EQ(UpperAscii("v$log#1"), "V$LOG#1");
    EXPECT_EQ(LowerAscii("GROUP#"), "group#");
}

}  // namespace
}  // namespace zantir::common
