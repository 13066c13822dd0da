// The instance parameter file: its grammar, merging with the definitions and
// the settings handed to instance start-up.
#include "config/param_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/scripted_user.h"
#include "tests/support/temp_folder.h"
#include "ui/resource_ids.h"

namespace {

using config::CMapStringToString;
using config::CParamFile;

// Checks how an instance parameter file is split into names and values and how these are merged
// with the definitions from params1.dat. ParseFile is tested alone with a table of lines and fills
// a map given by the caller. Load reads the definitions and then the parameter file, gives values
// to the definitions that match and adds the unknown names as new ones; CollectSettings afterwards
// builds the map from the definitions that have a value. The scripted user records the messages,
// which tells a file that could not be opened from a value left unclosed.
struct GrammarCase {
    const char* label;
    std::string content;
    CMapStringToString settings;
    std::vector<std::string> unclosed;  // names reported with message 55, in order
};

void PrintTo(const GrammarCase& c, std::ostream* os) { *os << c.label; }

class ParamFileGrammarTest : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(ParamFileGrammarTest, LinesGiveSettings) {
    const GrammarCase& c = GetParam();
    testsupport::TempFolder folder;
    testsupport::ScriptedApp app;
    const std::string path = folder.Write("initzntr.zan", c.content);
    CParamFile file;

    CMapStringToString m;
    ASSERT_TRUE(file.ParseFile(m, path, true));
    EXPECT_EQ(m, c.settings);

    // Stops on a wrong count, so the loop can index both lists by the same number.
    ASSERT_EQ(app.user.messages.size(), c.unclosed.size());
    for (size_t i = 0; i < c.unclosed.size(); ++i) {
        EXPECT_EQ(app.user.messages[i].id, ids::kMsgParamValueUnclosed);
        EXPECT_EQ(app.user.messages[i].type, ui::kMbIconExclamation);
        // The parameter's name comes first and the file's path second, the order in which the
        // message takes its insertions.
        EXPECT_EQ(app.user.messages[i].insertions, (std::vector<std::string>{c.unclosed[i], path}));
    }

    // Without show-errors the same settings come out and nothing is shown.
    app.user.messages.clear();
    // A new map, so the settings compared below must come from the second parse and not from the
    // first.
    CMapStringToString quiet;
    ASSERT_TRUE(file.ParseFile(quiet, path, false));
    EXPECT_EQ(quiet, c.settings);
    EXPECT_TRUE(app.user.messages.empty());
}

// 2 + 1997 = 1999 characters, so the next read starts right behind the comment. That piece no
// longer begins with "#", and db_name=zantir in it counts as a setting.
const std::string kCommentPiece = "# " + std::string(1997, 'x');  // exactly one 1999-character read

// Blanks, tabs and "=" separate tokens, which are taken in pairs; a name starting with "#" ends
// the line. A value opening with "(" or a quote runs on to its closing mark: the first blank is
// lost and later ones are kept, so "(a, b, c)" gives "(a,b, c)". If the mark is missing, just the
// first token is kept and the mark is added: "(a, b" becomes "(a,)" with a message, and the next
// line is parsed as usual.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParamFileGrammarTest,
    ::testing::Values(
        GrammarCase{"comments_and_blank_lines", "# header\n\n   \n#x=1\n", {}, {}},
        GrammarCase{"empty_file", "", {}, {}},
        GrammarCase{"one_setting", "db_name = zantir\n", {{"db_name", "zantir"}}, {}},
        GrammarCase{"two_settings_on_a_line",
                    "processes=50 db_name=zantir\n",
                    {{"processes", "50"}, {"db_name", "zantir"}},
                    {}},
        GrammarCase{"hash_first_is_a_comment_even_with_equals", "#db_name = zantir\n", {}, {}},
        GrammarCase{"hash_name_ends_the_line",
                    "db_name = zantir # old = value\n",
                    {{"db_name", "zantir"}},
                    {}},
        GrammarCase{"line_without_equals_ignored", "db_name zantir\n", {}, {}},
        GrammarCase{"name_without_value_ignored", "a = 1 dangling\nb =\n", {{"a", "1"}}, {}},
        GrammarCase{"separators_in_runs", "a\t=\t=  1\r\n", {{"a", "1"}}, {}},
        GrammarCase{"leading_equals", "= a = 1\n", {{"a", "1"}}, {}},
        GrammarCase{"list_of_two",
                    "control_files = (c:\\a.zan, c:\\b.zan)\n",
                    {{"control_files", "(c:\\a.zan,c:\\b.zan)"}},
                    {}},
        GrammarCase{"list_of_three_keeps_later_blanks",
                    "control_files = (a, b, c)\n",
                    {{"control_files", "(a,b, c)"}},
                    {}},
        GrammarCase{
            "list_in_one_token", "control_files = (a,b)\n", {{"control_files", "(a,b)"}}, {}},
        GrammarCase{"list_then_another_pair",
                    "cf = (a, b) db_name = z\n",
                    {{"cf", "(a,b)"}, {"db_name", "z"}},
                    {}},
        GrammarCase{"list_opening_alone", "x = ( a)\n", {{"x", "(a)"}}, {}},
        GrammarCase{"empty_list", "x = ()\n", {{"x", "()"}}, {}},
        GrammarCase{"list_closing_after_blank", "x = (a )\n", {{"x", "(a)"}}, {}},
        GrammarCase{"list_unclosed_at_line_end",
                    "control_files = (c:\\a.zan,\n",
                    {{"control_files", "(c:\\a.zan,)"}},
                    {"control_files"}},
        GrammarCase{"list_unclosed_with_more_text",
                    "cf = (a, b\nnext = 1\n",
                    {{"cf", "(a,)"}, {"next", "1"}},
                    {"cf"}},
        GrammarCase{"list_unclosed_on_last_line_without_end", "cf = (a", {{"cf", "(a)"}}, {"cf"}},
        GrammarCase{"quoted_value",
                    "fmt = \"arch %s\" next=1\n",
                    {{"fmt", "\"arch%s\""}, {"next", "1"}},
                    {}},
        GrammarCase{"quoted_in_one_token", "fmt = \"a%s\"\n", {{"fmt", "\"a%s\""}}, {}},
        GrammarCase{"quoted_unclosed", "fmt = \"arch %s\n", {{"fmt", "\"arch\""}}, {"fmt"}},
        GrammarCase{"two_unclosed_in_file",
                    "a = (x,\nb = \"y\n",
                    {{"a", "(x,)"}, {"b", "\"y\""}},
                    {"a", "b"}},
        GrammarCase{"case_kept", "DB_Name = ZanTir\n", {{"DB_Name", "ZanTir"}}, {}},
        GrammarCase{"same_name_twice_later_wins", "a = 1\na = 2\n", {{"a", "2"}}, {}},
        GrammarCase{"last_line_without_end", "a = 1\nb = 2", {{"a", "1"}, {"b", "2"}}, {}},
        // 1999 characters per read: the comment fills one read, the rest is a line of its own.
        GrammarCase{"overlong_line_read_in_pieces",
                    kCommentPiece + "db_name=zantir\n",
                    {{"db_name", "zantir"}},
                    {}},
        GrammarCase{"nul_ends_the_line_text",
                    std::string("a=1 \0b=2\nc=3\n", 13),
                    {{"a", "1"}, {"c", "3"}},
                    {}},
        GrammarCase{"binary_bytes_kept_as_written",
                    "\x01\xff=\xfe\x80\n\xc3(\n",
                    {{"\x01\xff", "\xfe\x80"}},
                    {}}),
    [](const auto& p) { return std::string(p.param.label); });

class ParamFileTest : public ::testing::Test {
  protected:
    // Writes the definitions file and returns a parameter file object that reads it.
    void Definitions(const std::string& content) {
        // Has to run before a CParamFile is constructed, since the object takes the definitions
        // path from the application at that moment.
        app.paramDefsFile = folder.Write("params1.dat", content);
    }
    // Each call writes the same file name, so a second call replaces the content that an earlier
    // Load has read.
    std::string Init(const std::string& content) { return folder.Write("initzntr.zan", content); }

    testsupport::TempFolder folder;
    testsupport::ScriptedApp app;
};

TEST_F(ParamFileTest, MissingParameterFileFailsWithMessage54) {
    CMapStringToString m;
    CParamFile file;
    const std::string path = folder.File("absent.zan");
    // The failure is returned with or without show-errors; the flag decides just whether the
    // message appears.
    EXPECT_FALSE(file.ParseFile(m, path, false));
    EXPECT_TRUE(app.user.messages.empty());
    EXPECT_FALSE(file.ParseFile(m, path, true));
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgParamFileOpen);
    EXPECT_EQ(app.user.messages[0].type, ui::kMbIconExclamation);
    EXPECT_EQ(app.user.messages[0].insertions, std::vector<std::string>{path});
}

// Returns the path of a new FIFO called name in folder: opening it for reading
// would wait for a writer that never comes.
std::string MakeFifo(const testsupport::TempFolder& folder, const char* name) {
    const std::string path = folder.File(name);
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions work only in functions
    // returning void.
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    return path;
}

TEST_F(ParamFileTest, OnlyARegularFileIsAParameterFile) {
    // Opening a folder for reading can succeed on Linux and opening a FIFO can block, so a plain
    // open is no proof of a usable file; both must be refused by their kind.
    const struct {
        const char* name;
        std::string path;
    } cases[] = {{"a folder", folder.File("")}, {"a FIFO", MakeFifo(folder, "init.fifo")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The application object is shared by both rounds, so the first round's message must go
        // before the count is checked again.
        app.user.messages.clear();
        CMapStringToString m;
        CParamFile file;
        EXPECT_FALSE(file.ParseFile(m, c.path, true));
        EXPECT_TRUE(m.empty());
        ASSERT_EQ(app.user.messages.size(), 1u);
        EXPECT_EQ(app.user.messages[0].id, ids::kMsgParamFileOpen);
    }
}

TEST_F(ParamFileTest, DefinitionsFileThatIsAFifoCannotBeOpened) {
    app.paramDefsFile = MakeFifo(folder, "params.fifo");
    CParamFile file;
    // The parameter file itself is valid, so the failure and its message can only come from the
    // definitions file.
    EXPECT_FALSE(file.Load(Init("a = 1\n"), true));
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgParamDefsOpen);
}

TEST_F(ParamFileTest, LoadMergesAndCollectsUnderTheDefinitionsNames) {
    // The letter case differs on purpose from the names in the parameter file below, and UNUSED is
    // not mentioned there at all.
    Definitions("DB_NAME 2 NOCHG\nprocesses 3\nUNUSED 2\n");
    const std::string path = Init(
        "db_name = zantir\nPROCESSES=50\nmy_flag = true\nother_flag = FALSE\ncustom = abc\n"
        "num = 007\n");
    CParamFile file;
    ASSERT_TRUE(file.Load(path, true));
    EXPECT_TRUE(file.m_bLoaded);
    EXPECT_TRUE(app.user.messages.empty());

    // Names that match a definition take its spelling: db_name comes out as DB_NAME. Undefined
    // names keep the spelling of the parameter file. UNUSED has no value and is missing, and "007"
    // keeps its zeros because values stay text.
    EXPECT_EQ(file.CollectSettings(), (CMapStringToString{{"DB_NAME", "zantir"},
                                                          {"processes", "50"},
                                                          {"my_flag", "true"},
                                                          {"other_flag", "FALSE"},
                                                          {"custom", "abc"},
                                                          {"num", "007"}}));

    // The flags tell whether the name was defined, not where the value was read: all values here
    // come from the parameter file, but my_flag and the other undefined names count as added.
    // Their type is derived from the value, so "true" gives 1, "abc" gives 2 and "007" gives 3.
    const struct {
        const char* name;
        int32_t type;
        int32_t fromFile;
        int32_t added;
    } expected[] = {{"DB_NAME", 2, 1, 0}, {"processes", 3, 1, 0},  {"UNUSED", 2, 0, 0},
                    {"my_flag", 1, 0, 1}, {"other_flag", 1, 0, 1}, {"custom", 2, 0, 1},
                    {"num", 3, 0, 1}};
    for (const auto& e : expected) {
        const int i = file.m_definitions.Find(e.name);
        ASSERT_GE(i, 0) << e.name;
        const auto& def = file.m_definitions.At(i);
        EXPECT_EQ(def.m_strName, e.name);
        EXPECT_EQ(def.m_nParamType, e.type) << e.name;
        EXPECT_EQ(def.m_bFromFile, e.fromFile) << e.name;
        EXPECT_EQ(def.m_bAdded, e.added) << e.name;
    }
    // Three definitions from the file plus four names added by the merge.
    EXPECT_EQ(file.m_definitions.m_nCount, 7);
}

TEST_F(ParamFileTest, TensOfThousandsOfNamesMergeOnceEach) {
    // Each name is found in one step; a scan of the list per name took
    // seconds for a few thousand.
    constexpr int kDefined = 2000, kNames = 20000;
    std::string defs, init;
    for (int i = 0; i < kDefined; ++i) defs += "DEF_" + std::to_string(i) + " 3 SRVR\n";
    for (int i = 0; i < kNames; ++i) {
        const std::string n = std::to_string(i);
        // The first 2000 names match a definition in other letters, and the remaining 18000 are
        // added, which makes 20000 definitions in the end.
        init += (i < kDefined ? "def_" : "extra_") + n + " = " + n + "\n";
    }
    init += "EXTRA_2007 = again\n";  // the same name in other letters: one setting
    Definitions(defs);
    CParamFile file;
    ASSERT_TRUE(file.Load(Init(init), true));
    EXPECT_EQ(file.m_definitions.m_nCount, kNames);
    const CMapStringToString& settings = file.CollectSettings();
    EXPECT_EQ(settings.size(), static_cast<size_t>(kNames));
    EXPECT_EQ(settings.at("DEF_1999"), "1999");
    EXPECT_EQ(settings.at("extra_19999"), "19999");
    // Either spelling may be the one kept, but the sum of 1 means that exactly one of them is in
    // the map.
    EXPECT_EQ(settings.count("EXTRA_2007") + settings.count("extra_2007"), 1u);
}

TEST_F(ParamFileTest, CommentsOnlyLoadToAnEmptyMap) {
    Definitions("DB_NAME 2\n");
    CParamFile file;
    ASSERT_TRUE(file.Load(Init("# nothing set\n\n"), true));
    // DB_NAME is defined but has no value, so it does not reach the map.
    EXPECT_TRUE(file.CollectSettings().empty());
}

TEST_F(ParamFileTest, CollectSettingsRebuildsTheMap) {
    // An empty definitions file is valid: the load succeeds and "a" is added as an undefined name.
    Definitions("");
    CParamFile file;
    ASSERT_TRUE(file.Load(Init("a = 1\n"), true));
    // Planted directly in the member map to show that CollectSettings starts from an empty map,
    // unlike CParamDefList::Collect, which keeps the entries it finds.
    file.m_mapSettings["stale"] = "x";
    CMapStringToString& settings = file.CollectSettings();
    // The result is the member itself and not a copy, so a later CollectSettings or Reset changes
    // what the caller's reference shows.
    EXPECT_EQ(&settings, &file.m_mapSettings);
    EXPECT_EQ(settings, (CMapStringToString{{"a", "1"}}));
}

TEST_F(ParamFileTest, MissingDefinitionsFailTheLoad) {
    app.paramDefsFile = folder.File("absent.dat");
    CParamFile file;
    EXPECT_FALSE(file.Load(Init("a = 1\n"), true));
    EXPECT_FALSE(file.m_bLoaded);
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgParamDefsOpen);
}

TEST_F(ParamFileTest, MissingParameterFileFailsTheLoadKeepingDefinitions) {
    Definitions("DB_NAME 2\n");
    CParamFile file;
    ASSERT_TRUE(file.Load(Init("db_name = a\n"), true));
    // The definitions can still be read and the parameter file cannot, so the object ends up with
    // fresh definitions, no values and m_bLoaded back at false, although the first load had
    // succeeded.
    EXPECT_FALSE(file.Load(folder.File("absent.zan"), true));
    EXPECT_FALSE(file.m_bLoaded);
    EXPECT_EQ(file.m_definitions.m_nCount, 1);
    EXPECT_FALSE(file.m_definitions.At(0).IsSet());  // the reset dropped the first load's value
    EXPECT_TRUE(file.CollectSettings().empty());
}

TEST_F(ParamFileTest, SecondLoadStartsAfresh) {
    Definitions("DB_NAME 2\n");
    CParamFile file;
    ASSERT_TRUE(file.Load(Init("db_name = a\nextra = 1\n"), true));
    // "extra" was added by the first load and is neither defined nor present now, so a count of 1
    // below proves that added definitions do not carry over.
    ASSERT_TRUE(file.Load(Init("DB_NAME = b\n"), true));
    EXPECT_EQ(file.CollectSettings(), (CMapStringToString{{"DB_NAME", "b"}}));
    EXPECT_EQ(file.m_definitions.m_nCount, 1);
}

TEST_F(ParamFileTest, ResetForgetsEverything) {
    Definitions("DB_NAME 2\n");
    CParamFile file;
    ASSERT_TRUE(file.Load(Init("db_name = a\n"), true));
    // Fills the member map first, so that Reset has settings to clear as well as definitions.
    file.CollectSettings();
    file.Reset();
    EXPECT_FALSE(file.m_bLoaded);
    EXPECT_TRUE(file.m_mapSettings.empty());
    EXPECT_EQ(file.m_definitions.m_nCount, 0);
}

TEST(ParamFileConstructionTest, DefinitionsPathComesFromTheApplication) {
    {
        // The inner block ends this object's life, so that orphan below is constructed with no
        // application to ask for a path.
        testsupport::ScriptedApp app;
        app.paramDefsFile = "/some/qmtl/params1.dat";
        CParamFile file;
        EXPECT_EQ(file.m_strDefsFile, "/some/qmtl/params1.dat");
        EXPECT_FALSE(file.m_bLoaded);
    }
    CParamFile orphan;  // no application object installed
    // Without an application the path stays empty, and construction still succeeds.
    EXPECT_TRUE(orphan.m_strDefsFile.empty());
}

TEST(TypeOfValueTest, ClassifiesUndefinedParameters) {
    // Whole words TRUE and FALSE in any letter case give 1, digits alone give 3, and the other
    // texts listed give 2. The sign in "-1" and the point in "1.5" are not digits, so both count
    // as 2, and "TRUEX" is not the whole word.
    const struct {
        const char* value;
        int32_t type;
    } cases[] = {{"TRUE", 1}, {"false", 1}, {"True", 1}, {"TRUEX", 2}, {"123", 3},
                 {"007", 3},  {"-1", 2},    {"1.5", 2},  {"abc", 2},   {"(a,b)", 2}};
    for (const auto& c : cases) EXPECT_EQ(config::TypeOfValue(c.value), c.type) << c.value;
}

}  // namespace
