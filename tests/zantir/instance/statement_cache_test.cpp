/*
 * Checks that a quick classification of SQL text agrees with the full parser, and that a cache of
 * parsed statements reuses, bounds and refuses texts as expected. The cache tests look at what
 * Parse gives back: its status, the statement pointer, and a flag telling whether the text had to
 * be parsed. Each cache test builds its own StatementCache, so no state passes from one to the
 * next.
 */
#include "statement_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "sql_parser.h"
#include "zancommon/statement_kind.h"

namespace zantir::server {
namespace {

TEST(StatementKindOf, AgreesWithTheParserOnEveryStatementItKnows) {
    // The samples mix letter case, leading blanks, a tab, a newline and a closing semicolon, since
    // both sides must see past these to the same kind.
    const char* statements[] = {
        "ALTER DATABASE zantir MOUNT",
        "alter database open noresetlogs",
        "ALTER SYSTEM SWITCH LOGFILE",
        "  ALTER\tSYSTEM CHECKPOINT",
        "ALTER TABLESPACE users BEGIN BACKUP",
        "CREATE TABLE t (id NUMBER(10), txt VARCHAR2(20))",
        "create user scott identified by tiger",
        "create controlfile database z datafile 'd' logfile group 3 'l3', group 4 ('l4') "
        "archivelog resetlogs",
        "INSERT INTO t VALUES (1, 'x')",
        "\n select name from v$database",
        "SELECT COUNT(*) FROM t WHERE id = 1",
        "COMMIT",
        "commit work;",
        "ROLLBACK",
    };
    for (const char* sql : statements) {
        Statement stmt;
        // A text the parser refuses ends the test here, because stmt would then have no kind worth
        // comparing.
        ASSERT_TRUE(ParseStatement(sql, &stmt).ok()) << sql;
        EXPECT_EQ(common::StatementKindOf(sql), StatementKind(stmt)) << sql;
    }
}

TEST(StatementKindOf, LeadingWordsThatNameNoStatementAreUnknown) {
    // SELECTED, INSERTS and COMMIT_ALL start with a known keyword, so matching on a prefix alone
    // would fail here. ALTER alone and ALTER SESSION show that the second word counts too.
    const char* texts[] = {"",
                           "   ",
                           "garbage",
                           "DROP TABLE x",
                           "ALTER",
                           "ALTER SESSION SET x = 1",
                           "CREATE INDEX i ON t (id)",
                           "SELECTED x",
                           "INSERTS",
                           "'SELECT'",
                           "(SELECT 1)",
                           "COMMIT_ALL"};
    for (const char* text : texts)
        EXPECT_EQ(common::StatementKindOf(text), common::kind::kUnknown) << text;
}

TEST(StatementCache, AKeptTextIsNotParsedAgain) {
    StatementCache cache;
    const Statement* first = nullptr;
    const Statement* again = nullptr;
    bool parsed = false;
    ASSERT_TRUE(cache.Parse("SELECT name FROM v$database", &first, &parsed).ok());
    EXPECT_TRUE(parsed);
    ASSERT_TRUE(cache.Parse("SELECT name FROM v$database", &again, &parsed).ok());
    EXPECT_FALSE(parsed);
    // Equal pointers show that the second call handed out the kept statement and not an equal
    // copy.
    EXPECT_EQ(first, again);
    ASSERT_TRUE(std::holds_alternative<SelectStmt>(*again));
    EXPECT_EQ(std::get<SelectStmt>(*again).from, "v$database");
    // Texts differ in a single byte: each has its own statement.
    ASSERT_TRUE(cache.Parse("SELECT name FROM v$parameter", &again, &parsed).ok());
    EXPECT_TRUE(parsed);
    EXPECT_EQ(std::get<SelectStmt>(*again).from, "v$parameter");
}

TEST(StatementCache, KeepsTheMostRecentlyUsedWithinItsBounds) {
    StatementCache cache;
    const Statement* stmt = nullptr;
    bool parsed = false;
    ASSERT_TRUE(cache.Parse("COMMIT", &stmt, &parsed).ok());
    // Every number gives a new text, so three times the bound forces older entries out.
    for (size_t i = 0; i < 3 * StatementCache::kMaxEntries; ++i) {
        ASSERT_TRUE(
            cache.Parse("INSERT INTO t VALUES (" + std::to_string(i) + ")", &stmt, &parsed).ok());
        EXPECT_TRUE(parsed);
        // Used after every insert, COMMIT is never the one let go.
        ASSERT_TRUE(cache.Parse("COMMIT", &stmt, &parsed).ok());
        EXPECT_FALSE(parsed) << "after insert " << i;
        EXPECT_LE(cache.Size(), StatementCache::kMaxEntries);
    }
    ASSERT_TRUE(cache.Parse("INSERT INTO t VALUES (0)", &stmt, &parsed).ok());
    EXPECT_TRUE(parsed) << "the oldest insert was let go";

    // A text past the bound is parsed every time and never kept.
    const size_t before = cache.Size();
    // The quoted value alone is kMaxTextBytes long, so the words around it push the whole text
    // past the bound.
    std::string longText =
        "INSERT INTO t VALUES ('" + std::string(StatementCache::kMaxTextBytes, 'x') + "')";
    // The second round would report parsed as false if the first had left an entry behind.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(cache.Parse(longText, &stmt, &parsed).ok());
        EXPECT_TRUE(parsed);
        ASSERT_TRUE(std::holds_alternative<InsertStmt>(*stmt));
        EXPECT_EQ(std::get<InsertStmt>(*stmt).values.at(0).text->size(),
                  StatementCache::kMaxTextBytes);
    }
    EXPECT_EQ(cache.Size(), before);
}

TEST(StatementCache, AFaultyTextIs900EachTimeAndNotKept) {
    StatementCache cache;
    const Statement* stmt = nullptr;
    bool parsed = false;
    for (int i = 0; i < 2; ++i) {
        // The flag says that the parser ran, not that it succeeded, so it is true for a refused
        // text as well.
        EXPECT_EQ(cache.Parse("SELECT * FROM", &stmt, &parsed).code, 900);
        EXPECT_TRUE(parsed);
    }
    EXPECT_EQ(cache.Size(), 0u);
}

}  // namespace
}  // namespace zantir::server
