// The statement catalogue and the formatting of its templates.
#include "db/statement_catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "db/db_error_codes.h"

namespace {

// Returns the text up to its first NUL. The buffer starts zeroed, so it reads as empty if
// FormatStatement writes nothing, and rc may be null when the code does not matter.
std::string Format(int id, std::vector<std::string_view> args, int* rc = nullptr) {
    std::array<char, db::kStatementTextSize> text{};
    const int result = db::FormatStatement(id, args, text);
    if (rc) *rc = result;
    return text.data();
}

// The texts are spelled out in full so that a change of a single character or space in the
// catalogue fails here.
TEST(StatementCatalogue, TemplatesTheProgramRunsReadExactly) {
    struct Case {
        int id;
        const char* text;
        int arguments;
    };
    // The last number is how many %s the text holds; template 55, for example, has one for the
    // database, one for the data files and three from LOGFILE on, which makes 5.
    const Case cases[] = {
        {0, "%s", 1},
        {1, "ALTER DATABASE %s MOUNT", 1},
        {2, "ALTER DATABASE %s OPEN %s", 2},
        {3, "ALTER DATABASE %s CLOSE NORMAL", 1},
        {4, "ALTER DATABASE %s DISMOUNT", 1},
        {47,
         "SELECT username,to_char(sid),to_char(serial#),status FROM v$session WHERE username is "
         "not NULL",
         0},
        {48, "ALTER DATABASE %s", 1},
        {49, "SELECT name, value, isdefault FROM v$parameter", 0},
        {50, "SELECT log_mode from v$database", 0},
        {51, "SELECT file_name, tablespace_name FROM sys.dba_data_files", 0},
        {52, "SELECT group#, member FROM v$logfile", 0},
        {55, "CREATE CONTROLFILE REUSE DATABASE %s DATAFILE %s LOGFILE %s %s %s", 5},
        {56, "ALTER DATABASE %s CREATE DATAFILE '%s'", 2},
        {57, "ALTER DATABASE %s RECOVER AUTOMATIC %s", 2},
        {58, "SELECT name FROM v$database", 0},
        {59, "SELECT value FROM v$parameter WHERE name='control_files'", 0},
        // Two of the templates the program does not run, as a check on the rest of the table.
        {9,
         "CREATE USER %s IDENTIFIED BY %s DEFAULT TABLESPACE %s TEMPORARY TABLESPACE %s QUOTA "
         "UNLIMITED ON %s QUOTA UNLIMITED ON %s",
         6},
        {31,
         "SELECT column_name, data_type, data_length, data_precision, data_scale, nullable, "
         "data_default FROM all_tab_columns where owner = '%s' and table_name = '%s'",
         2},
    };
    for (const Case& c : cases) {
        // Compares contents, not pointers. The id is printed on failure, and the loop goes on to
        // the remaining cases.
        EXPECT_EQ(db::StatementTemplate(c.id), c.text) << c.id;
        EXPECT_EQ(db::StatementArgumentCount(c.id), c.arguments) << c.id;
    }
}

TEST(StatementCatalogue, EveryIdHasATemplateAndNoOtherConversion) {
    // Walks the whole id range, so templates not spelled out in the test above are covered too.
    for (int id = 0; id < db::kStatementCount; ++id) {
        const std::string_view text = db::StatementTemplate(id);
        EXPECT_FALSE(text.empty()) << id;
        std::string rest(text);
        // Strips each %s and then looks for a leftover percent sign: a template with %d would keep
        // its "%" and fail, since arguments are supplied as text only.
        for (std::size_t at; (at = rest.find("%s")) != std::string::npos;) rest.erase(at, 2);
        EXPECT_EQ(rest.find('%'), std::string::npos) << id;
    }
    // Ids outside the table give an empty text. As each id below kStatementCount must have one,
    // this also holds the count to 60 at most.
    EXPECT_TRUE(db::StatementTemplate(60).empty());
    EXPECT_TRUE(db::StatementTemplate(-1).empty());
}

TEST(StatementFormat, FillsArgumentsInOrder) {
    EXPECT_EQ(Format(0, {"SELECT 1 FROM dual"}), "SELECT 1 FROM dual");
    // An empty argument still counts as supplied, and the template's own spaces stay: a trailing
    // one here, a double one in the next case.
    EXPECT_EQ(Format(2, {"zantir", ""}), "ALTER DATABASE zantir OPEN ");
    EXPECT_EQ(Format(1, {""}), "ALTER DATABASE  MOUNT");
    EXPECT_EQ(Format(56, {"zantir", "/db/a.zan"}),
              "ALTER DATABASE zantir CREATE DATAFILE '/db/a.zan'");
    // An argument holding %s is taken as text, not as a further conversion.
    EXPECT_EQ(Format(48, {"%s"}), "ALTER DATABASE %s");
    // A default view has no storage at all (the sanitizer refuses copying from it).
    EXPECT_EQ(Format(57, {"zantir", std::string_view()}),
              "ALTER DATABASE zantir RECOVER AUTOMATIC ");
}

// A refused statement must come back with its error code and an empty text, so that no shortened
// statement could be sent by mistake.
TEST(StatementFormat, RefusesWhatItCannotSendWhole) {
    struct Case {
        int id;
        std::vector<std::string> args;
        int rc;
    };
    // 15 + 2032 makes 2047 characters, the longest text accepted; the next case adds one x and is
    // refused.
    const std::string fits(2047 - 15, 'x');  // "ALTER DATABASE " is 15 characters
    // Besides length, the cases cover ids on both sides of the table, one argument too few, one
    // too many, and an embedded NUL. That last string is built with an explicit length of 3,
    // because a plain literal would stop at "a".
    const std::vector<Case> cases = {
        {48, {fits}, db::kDbOk},
        {48, {fits + "x"}, db::kDbErrStatementTooLong},
        {0, {std::string(5000, 'y')}, db::kDbErrStatementTooLong},
        {60, {}, db::kDbErrBadStatement},
        {-1, {}, db::kDbErrBadStatement},
        {2, {"zantir"}, db::kDbErrBadStatement},
        {50, {"extra"}, db::kDbErrBadStatement},
        {0, {std::string("a\0b", 3)}, db::kDbErrBadStatement},
    };
    for (const Case& c : cases) {
        // The views borrow from c.args, which outlives the call.
        std::vector<std::string_view> views(c.args.begin(), c.args.end());
        int rc = -1;
        const std::string text = Format(c.id, views, &rc);
        EXPECT_EQ(rc, c.rc) << c.id;
        if (c.rc == db::kDbOk)
            EXPECT_EQ(text.size(), 2047u);
        else
            EXPECT_EQ(text, "") << c.id;
    }
}

// Templates such as 56 put their argument between single quotes, where a lone quote in a path
// would end the literal early. Each quote is doubled separately, so two become four.
TEST(StatementFormat, QuoteDoubledDoublesSingleQuotes) {
    EXPECT_EQ(db::QuoteDoubled("/db/it's.zan"), "/db/it''s.zan");
    EXPECT_EQ(db::QuoteDoubled("''"), "''''");
    EXPECT_EQ(db::QuoteDoubled("plain"), "plain");
}

}  // namespace
