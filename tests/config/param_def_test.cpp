// Reading params1.dat into parameter definitions, and the list operations.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "config/config_messages.h"
#include "config/param_file.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_folder.h"
#include "ui/resource_ids.h"

namespace {

using config::CMapStringToString;
using config::CParamDef;
using config::CParamDefList;
using config::CParamFile;

// Checks how the lines of params1.dat, made of a name, a type code and an optional class word,
// become definitions in a CParamDefList, and how that list finds, adds, values and collects them.
// The table cases write a file, name it in the application object before the CParamFile is made,
// read it, and compare the definitions in file order along with the texts and messages shown. The
// list tests fill a CParamDefList directly, without a file.
struct ExpectedDef {
    std::string name;
    int32_t type;
    int32_t noChange;
};

struct DefinitionsCase {
    const char* label;
    std::string content;
    std::vector<ExpectedDef> defs;
    size_t errorTexts;  // "Error in params.dat file" shown
};

void PrintTo(const DefinitionsCase& c, std::ostream* os) { *os << c.label; }

class DefinitionsFileTest : public ::testing::TestWithParam<DefinitionsCase> {};

TEST_P(DefinitionsFileTest, ReadsDefinitionsAsWritten) {
    const DefinitionsCase& c = GetParam();
    testsupport::TempFolder folder;
    testsupport::ScriptedApp app;
    app.paramDefsFile = folder.Write("params1.dat", c.content);
    CParamFile file;

    // The broken-type message does not depend on the show-errors flag.
    ASSERT_EQ(file.ReadDefinitions(false), 0);

    // Stops the test on a wrong count, so the loop below cannot index past the end of the list.
    ASSERT_EQ(file.m_definitions.m_nCount, static_cast<int32_t>(c.defs.size()));
    for (size_t i = 0; i < c.defs.size(); ++i) {
        const CParamDef& def = file.m_definitions.At(static_cast<int>(i));
        EXPECT_EQ(def.m_strName, c.defs[i].name) << "definition " << i;
        EXPECT_EQ(def.m_nParamType, c.defs[i].type) << def.m_strName;
        EXPECT_EQ(def.m_bNoChange, c.defs[i].noChange) << def.m_strName;
        // The definitions file supplies names, types and the no-change mark but no values, so a
        // definition stays unset until SetValue is called.
        EXPECT_FALSE(def.IsSet()) << def.m_strName;
        EXPECT_TRUE(def.m_strValue.empty()) << def.m_strName;
    }
    // Broken type codes are reported as plain texts, one per faulty line, and not as numbered
    // messages.
    EXPECT_EQ(app.user.texts.size(), c.errorTexts);
    for (const std::string& text : app.user.texts) EXPECT_EQ(text, config::kTextParamDefsError);
    EXPECT_TRUE(app.user.messages.empty());
}

// The first read takes 199 letters and finds no type, so it adds nothing. The remaining 250 - 199
// = 51 letters and " 2" are read as a line of their own and give a definition of type 2.
const std::string kLongName(250, 'n');

// A type code that reads as 0 is reported, yet its definition is kept with type 0: "p x3" gives p
// with type 0 and one text. Negative codes such as -2 pass without a text, and a line with no
// second token is skipped silently.
INSTANTIATE_TEST_SUITE_P(
    Lines, DefinitionsFileTest,
    ::testing::Values(
        DefinitionsCase{"three_tokens", "DB_NAME 2 NOCHG\n", {{"DB_NAME", 2, 1}}, 0},
        DefinitionsCase{"no_class_word_is_NULL", "processes 3\n", {{"processes", 3, 0}}, 0},
        DefinitionsCase{"nochg_lower_case", "a 1 nochg\n", {{"a", 1, 1}}, 0},
        DefinitionsCase{"other_class_words",
                        "a 1 SRVR\nb 2 DRV\nc 3 NA\n",
                        {{"a", 1, 0}, {"b", 2, 0}, {"c", 3, 0}},
                        0},
        DefinitionsCase{
            "name_only_and_empty_line_add_nothing", "lonely\n\n   \nx 2\n", {{"x", 2, 0}}, 0},
        DefinitionsCase{"digits_then_letters", "p 3x\n", {{"p", 3, 0}}, 0},
        DefinitionsCase{"letters_first_is_an_error", "p x3\nq 2\n", {{"p", 0, 0}, {"q", 2, 0}}, 1},
        DefinitionsCase{
            "zero_is_an_error_each_line", "p 0\nq 00 NOCHG\n", {{"p", 0, 0}, {"q", 0, 1}}, 2},
        DefinitionsCase{"signs", "p -2\nq +7\n", {{"p", -2, 0}, {"q", 7, 0}}, 0},
        DefinitionsCase{"last_line_without_end", "a 1\nb 2", {{"a", 1, 0}, {"b", 2, 0}}, 0},
        DefinitionsCase{
            "tabs_and_crlf", "a\t1\tNOCHG\r\nb \t 2\r\n", {{"a", 1, 1}, {"b", 2, 0}}, 0},
        DefinitionsCase{"further_tokens_ignored", "a 1 NOCHG x y z\n", {{"a", 1, 1}}, 0},
        DefinitionsCase{"empty_file", "", {}, 0},
        // 199 characters per read: the first piece is the name alone, the rest a line of its own.
        DefinitionsCase{
            "overlong_line_read_in_pieces", kLongName + " 2\n", {{std::string(51, 'n'), 2, 0}}, 0},
        DefinitionsCase{"nul_ends_the_line_text", std::string("a\0 1\nb 2\n", 9), {{"b", 2, 0}}, 0},
        DefinitionsCase{"binary_bytes", "\xff\xfe 2\n\x01\x02\x03\n", {{"\xff\xfe", 2, 0}}, 0}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(ReadTypeCodeTest, ReadsLikeStringToLong) {
    // Leading blanks and one sign are accepted and reading stops at the first non-digit. Without
    // digits the result is 0, and values out of range are clamped to INT_MAX or INT_MIN instead of
    // wrapping.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"3", 3},
                 {"3x", 3},
                 {"x3", 0},
                 {"", 0},
                 {"  12", 12},
                 {"-4", -4},
                 {"+5", 5},
                 {"-", 0},
                 {"0", 0},
                 {"99999999999", INT_MAX},
                 {"-99999999999", INT_MIN}};
    for (const auto& c : cases) EXPECT_EQ(config::ReadTypeCode(c.text), c.value) << c.text;
}

TEST(ReadDefinitionsTest, MissingFileFailsWithMessageOnlyWhenAsked) {
    testsupport::TempFolder folder;
    for (bool showErrors : {true, false}) {
        // A new application object for each round starts with no recorded messages, so the silent
        // round cannot see the message of the first.
        testsupport::ScriptedApp app;
        app.paramDefsFile = folder.File("absent.dat");
        CParamFile file;
        EXPECT_NE(file.ReadDefinitions(showErrors), 0);
        EXPECT_EQ(file.m_definitions.m_nCount, 0);
        if (showErrors) {
            ASSERT_EQ(app.user.messages.size(), 1u);
            EXPECT_EQ(app.user.messages[0].id, ids::kMsgParamDefsOpen);
            EXPECT_EQ(app.user.messages[0].type, ui::kMbIconExclamation);
        } else {
            EXPECT_TRUE(app.user.messages.empty());
        }
    }
}

TEST(ReadDefinitionsTest, SecondReadReplacesTheList) {
    testsupport::TempFolder folder;
    testsupport::ScriptedApp app;
    app.paramDefsFile = folder.Write("params1.dat", "a 1\nb 2\n");
    CParamFile file;
    ASSERT_EQ(file.ReadDefinitions(true), 0);
    // Same path and same object with new content: the count of 1 below shows that a and b were
    // dropped, as appending would give 3.
    folder.Write("params1.dat", "c 3\n");
    ASSERT_EQ(file.ReadDefinitions(true), 0);
    ASSERT_EQ(file.m_definitions.m_nCount, 1);
    EXPECT_EQ(file.m_definitions.At(0).m_strName, "c");
}

class ParamDefListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // DB_NAME and db_name differ in case alone, and Append accepts both, which gives the
        // lookup test two candidates at slots 0 and 3.
        for (const char* name : {"DB_NAME", "processes", "ÄRGER_LEVEL", "db_name"}) {
            ASSERT_GE(list.Append(CParamDef::Create(name, "2", "NULL")), 0);
        }
    }
    CParamDefList list;
};

TEST_F(ParamDefListTest, FindIgnoresCaseAndReturnsTheFirst) {
    // Slot 3 has exactly this spelling, but the earlier match at slot 0 wins.
    EXPECT_EQ(list.Find("db_name"), 0);
    EXPECT_EQ(list.Find("PROCESSES"), 1);
    // Case folding has to cover Ä as well, not just the letters A to Z.
    EXPECT_EQ(list.Find("ärger_level"), 2);
    // The whole name must match: one letter fewer or one more finds nothing.
    EXPECT_EQ(list.Find("db_nam"), -1);
    EXPECT_EQ(list.Find("db_namex"), -1);
    EXPECT_EQ(list.Find(""), -1);
}

TEST_F(ParamDefListTest, AddDefinitionTakesTheNextSlot) {
    // SetUp filled slots 0 to 3, so the next is 4. An empty value here means no value, and the
    // definition stays unset.
    const int plain = list.AddDefinition("extra", 3, "");
    EXPECT_EQ(plain, 4);
    EXPECT_FALSE(list.At(plain).IsSet());
    EXPECT_EQ(list.At(plain).m_nParamType, 3);
    EXPECT_EQ(list.At(plain).m_bNoChange, 0);

    const int valued = list.AddDefinition("flag", 1, "TRUE");
    EXPECT_EQ(valued, 5);
    EXPECT_EQ(list.m_nCount, 6);
    // A value passed to AddDefinition counts as added, not as coming from the parameter file.
    EXPECT_EQ(list.At(valued).m_bAdded, 1);
    EXPECT_EQ(list.At(valued).m_bFromFile, 0);
    EXPECT_EQ(list.At(valued).m_strValue, "TRUE");
}

TEST_F(ParamDefListTest, SetValueMarksItsSource) {
    // The second argument selects which of the two source flags is raised; either of them makes
    // the definition count as set.
    list.At(0).SetValue("zantir", config::kFromParamFile);
    EXPECT_EQ(list.At(0).m_bFromFile, 1);
    EXPECT_EQ(list.At(0).m_bAdded, 0);
    EXPECT_TRUE(list.At(0).IsSet());
    list.At(1).SetValue("50", config::kAdded);
    EXPECT_EQ(list.At(1).m_bFromFile, 0);
    EXPECT_EQ(list.At(1).m_bAdded, 1);
    EXPECT_TRUE(list.At(1).IsSet());
}

TEST_F(ParamDefListTest, CollectTakesOnlyDefinitionsWithValues) {
    list.At(1).SetValue("50", config::kFromParamFile);
    list.At(3).SetValue("", config::kFromParamFile);  // set, even though empty
    // The entry already present must survive, because Collect adds to the caller's map and returns
    // that same map. DB_NAME at slot 0 has no value and is left out, while db_name at slot 3 goes
    // in under its own spelling.
    CMapStringToString m{{"kept", "1"}};
    CMapStringToString& result = list.Collect(m);
    EXPECT_EQ(&result, &m);
    EXPECT_EQ(m, (CMapStringToString{{"kept", "1"}, {"processes", "50"}, {"db_name", ""}}));
}

TEST_F(ParamDefListTest, DeleteAllEmptiesTheList) {
    list.DeleteAll();
    EXPECT_EQ(list.m_nCount, 0);
    EXPECT_EQ(list.Find("DB_NAME"), -1);
    // Slot numbers start again at 0 after the list was emptied, so indexes kept from before no
    // longer apply.
    EXPECT_EQ(list.AddDefinition("again", 2, ""), 0);
    EXPECT_EQ(list.AddDefinition("Db_Name", 2, ""), 1);
    EXPECT_EQ(list.Find("DB_NAME"), 1) << "a name deleted and added again is found at its new slot";
}

}  // namespace
