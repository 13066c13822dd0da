/*
 * Checks ParseStatement alone, with no instance or database: a text goes in, and the resulting
 * Statement has to hold the right alternative with the right fields. Valid texts go through Parsed
 * and are mostly compared as whole structs, so a field set by mistake fails as well. Invalid texts
 * go straight to ParseStatement and have to give code 900. StatementKind is checked on some of the
 * parsed results.
 */
#include "sql_parser.h"

#include <gtest/gtest.h>

namespace zantir::server {
namespace {

using A = AlterDatabaseStmt::Action;

// A refused text fails the test here, but a Statement is returned all the same. Several callers
// therefore assert holds_alternative before std::get, which throws when the variant holds another
// type.
Statement Parsed(const char* sql) {
    Statement s;
    auto e = ParseStatement(sql, &s);
    EXPECT_TRUE(e.ok()) << sql << ": " << e.Text();
    return s;
}

// Returns the statement the parser should make; file and reuse stay unset when not given.
AlterDatabaseStmt Stmt(const char* name, A action, const char* file = "", bool reuse = false) {
    return AlterDatabaseStmt{name, action, file, reuse};
}

// Pairs a text with the complete struct it should give, so a file name or REUSE flag that was not
// in the text is noticed too.
struct AlterCase {
    const char* sql;
    AlterDatabaseStmt expected;
};

TEST(SqlParser, AlterDatabaseAsTheCatalogueSendsIt) {
    // The database name is optional and may be spelled like a keyword, so the parser has to look
    // at what follows: "open OPEN" names a database open, while "open check" has no name and is an
    // option of OPEN. The name keeps its spelling. RECOVER AUTOMATIC means the same with or
    // without DATABASE, and a doubled quote in a file name becomes one.
    const AlterCase cases[] = {
        {"ALTER DATABASE zantir MOUNT", Stmt("zantir", A::Mount)},
        {"ALTER DATABASE  MOUNT", Stmt("", A::Mount)},
        {"ALTER DATABASE zantir OPEN ", Stmt("zantir", A::Open)},
        {"ALTER DATABASE zantir OPEN RESETLOGS", Stmt("zantir", A::OpenResetLogs)},
        {"alter database open noresetlogs", Stmt("", A::OpenNoResetLogs)},
        {"ALTER DATABASE zantir OPEN CHECK", Stmt("zantir", A::OpenCheck)},
        {"alter database open check;", Stmt("", A::OpenCheck)},
        {"ALTER DATABASE zantir CLOSE NORMAL", Stmt("zantir", A::Close)},
        {"ALTER DATABASE zantir DISMOUNT", Stmt("zantir", A::Dismount)},
        {"ALTER DATABASE ARCHIVELOG", Stmt("", A::ArchiveLog)},
        {"ALTER DATABASE NOARCHIVELOG", Stmt("", A::NoArchiveLog)},
        {"ALTER DATABASE open OPEN", Stmt("open", A::Open)},
        {"ALTER DATABASE zantir RECOVER AUTOMATIC ", Stmt("zantir", A::Recover)},
        {"alter database zantir recover automatic database", Stmt("zantir", A::Recover)},
        {"ALTER DATABASE zantir RECOVER AUTOMATIC DATABASE UNTIL CANCEL USING BACKUP CONTROLFILE",
         Stmt("zantir", A::RecoverUntilCancel)},
        {"ALTER DATABASE zantir RECOVER AUTOMATIC LOGFILE '/x/it''s log1zntr.zan'",
         Stmt("zantir", A::RecoverLogFile, "/x/it's log1zntr.zan")},
        {"ALTER DATABASE zantir RECOVER AUTOMATIC CANCEL", Stmt("zantir", A::RecoverCancel)},
        {"ALTER DATABASE zantir CREATE DATAFILE '/x/usr1zntr.zan'",
         Stmt("zantir", A::CreateDataFile, "/x/usr1zntr.zan")},
        {"ALTER DATABASE zantir BACKUP CONTROLFILE TO '/b/ctl' REUSE",
         Stmt("zantir", A::BackupControlFile, "/b/ctl", true)},
        {"ALTER DATABASE BACKUP CONTROLFILE TO '/b/ctl'",
         Stmt("", A::BackupControlFile, "/b/ctl", false)},
    };
    for (const auto& c : cases) {
        Statement s = Parsed(c.sql);
        ASSERT_TRUE(std::holds_alternative<AlterDatabaseStmt>(s)) << c.sql;
        EXPECT_EQ(std::get<AlterDatabaseStmt>(s), c.expected) << c.sql;
        // All the actions share one kind; only the struct tells MOUNT from BACKUP CONTROLFILE.
        EXPECT_EQ(StatementKind(s), kind::kAlterDatabase);
    }
}

// The expected struct lists the select items, then the table, then the conditions joined by AND.
struct SelectCase {
    const char* sql;
    SelectStmt expected;
};

TEST(SqlParser, SelectsOfTheCatalogueAndOfUsers) {
    using K = SelectItem::Kind;
    using Op = Condition::Op;
    // Names come out in lower case, as Orders shows, and a schema prefix stays part of the table
    // name. The flag in a literal tells quoted text from a number: 'KILLED' has true, -3 has
    // false. IS NOT NULL carries an empty literal, and both != and <> become NotEqual. A closing
    // semicolon is allowed.
    const SelectCase cases[] = {
        {"SELECT username,to_char(sid),to_char(serial#),status FROM v$session WHERE username is "
         "not NULL",
         {{{K::Column, "username"},
           {K::ToChar, "sid"},
           {K::ToChar, "serial#"},
           {K::Column, "status"}},
          "v$session",
          {{"username", Op::IsNotNull, {}}}}},
        {"SELECT username,to_char(sid) FROM v$session WHERE username is not NULL and status != "
         "'KILLED'",
         {{{K::Column, "username"}, {K::ToChar, "sid"}},
          "v$session",
          {{"username", Op::IsNotNull, {}}, {"status", Op::NotEqual, {"KILLED", true}}}}},
        {"SELECT name, value, isdefault FROM v$parameter",
         {{{K::Column, "name"}, {K::Column, "value"}, {K::Column, "isdefault"}},
          "v$parameter",
          {}}},
        {"SELECT file_name, tablespace_name FROM sys.dba_data_files",
         {{{K::Column, "file_name"}, {K::Column, "tablespace_name"}}, "sys.dba_data_files", {}}},
        {"SELECT group#, member FROM v$logfile",
         {{{K::Column, "group#"}, {K::Column, "member"}}, "v$logfile", {}}},
        {"SELECT value FROM v$parameter WHERE name='control_files'",
         {{{K::Column, "value"}}, "v$parameter", {{"name", Op::Equal, {"control_files", true}}}}},
        {"select COUNT(*) from Orders where id = -3;",
         {{{K::CountStar, ""}}, "orders", {{"id", Op::Equal, {"-3", false}}}}},
        {"SELECT * FROM t WHERE a <> 'it''s'",
         {{{K::Star, ""}}, "t", {{"a", Op::NotEqual, {"it's", true}}}}},
    };
    for (const auto& c : cases) {
        Statement s = Parsed(c.sql);
        ASSERT_TRUE(std::holds_alternative<SelectStmt>(s)) << c.sql;
        EXPECT_EQ(std::get<SelectStmt>(s), c.expected) << c.sql;
        EXPECT_EQ(StatementKind(s), kind::kQuery);
    }
}

TEST(SqlParser, CreateTableColumnsAndTypes) {
    Statement s = Parsed(
        "CREATE TABLE demo_orders (id NUMBER(8), price NUMBER(7,2) NOT NULL, item VARCHAR2(40), "
        "n NUMBER, d DATE, l LONG)");
    ASSERT_TRUE(std::holds_alternative<CreateTableStmt>(s));
    const auto& t = std::get<CreateTableStmt>(s);
    // Names in CREATE TABLE are folded to upper case, whereas a SelectStmt holds them in lower
    // case. Code that looks up a table has to allow for that.
    EXPECT_EQ(t.table, "DEMO_ORDERS");
    ASSERT_EQ(t.columns.size(), 6u);
    EXPECT_EQ(t.columns[0].name, "ID");
    // NUMBER(8) sets the precision to 8, and NUMBER(7,2) also sets the scale to 2. A plain NUMBER
    // has precision 0, meaning that none was given.
    EXPECT_EQ(t.columns[0].precision, 8);
    EXPECT_EQ(t.columns[1].scale, 2);
    // Columns accept NULL unless NOT NULL follows the type.
    EXPECT_FALSE(t.columns[1].nullable);
    EXPECT_EQ(t.columns[2].type, ColumnType::Varchar2);
    EXPECT_EQ(t.columns[2].size, 40);
    EXPECT_EQ(t.columns[3].precision, 0);
    EXPECT_EQ(t.columns[4].type, ColumnType::Date);
    EXPECT_EQ(t.columns[5].type, ColumnType::Long);
}

TEST(SqlParser, InsertValuesAreLiteralsOnly) {
    // The last value contains a bracket, a semicolon and a comment mark. Inside quotes they are
    // plain characters, so the text has to stay one statement with five values.
    Statement s = Parsed("INSERT INTO t VALUES (1, 'a''b', NULL, -2.5, 'x); DROP TABLE t; --')");
    ASSERT_TRUE(std::holds_alternative<InsertStmt>(s));
    const auto& ins = std::get<InsertStmt>(s);
    EXPECT_EQ(ins.table, "T");
    ASSERT_EQ(ins.values.size(), 5u);
    EXPECT_EQ(ins.values[0], (Literal{"1", false}));
    EXPECT_EQ(ins.values[1], (Literal{"a'b", true}));
    // NULL is a literal without text, which keeps it apart from an empty string and from the
    // quoted word 'NULL'.
    EXPECT_FALSE(ins.values[2].text.has_value());
    // The minus sign belongs to the literal, and numbers stay as text here; whether they fit the
    // column is decided when the insert runs.
    EXPECT_EQ(ins.values[3], (Literal{"-2.5", false}));
    EXPECT_EQ(ins.values[4], (Literal{"x); DROP TABLE t; --", true}));
}

TEST(SqlParser, SystemUserAndTransactionStatements) {
    EXPECT_EQ(std::get<AlterSystemStmt>(Parsed("ALTER SYSTEM SWITCH LOGFILE")).action,
              AlterSystemStmt::Action::SwitchLogfile);
    EXPECT_EQ(std::get<AlterSystemStmt>(Parsed("alter system checkpoint")).action,
              AlterSystemStmt::Action::Checkpoint);
    // The user name is folded to upper case, but the password keeps its spelling.
    EXPECT_EQ(std::get<CreateUserStmt>(Parsed("CREATE USER scott IDENTIFIED BY tiger")),
              (CreateUserStmt{"SCOTT", "tiger"}));
    EXPECT_TRUE(std::holds_alternative<CommitStmt>(Parsed("COMMIT")));
    // WORK and the closing semicolon are both optional and change nothing.
    EXPECT_TRUE(std::holds_alternative<CommitStmt>(Parsed("commit work;")));
    EXPECT_TRUE(std::holds_alternative<RollbackStmt>(Parsed("ROLLBACK")));
}

TEST(SqlParser, CreateControlFileInBothForms) {
    // The lists members and sizes run in parallel: entry i of each describes log group i in the
    // order of the text.
    struct Case {
        const char* sql;
        bool reuse, resetLogs, archiveLog;
        std::vector<std::string> dataFiles;
        std::vector<std::vector<std::string>> members;
        std::vector<uint64_t> sizes;
    };
    // A group without SIZE gets 0. With SIZE, K and M are powers of 1024, so 200K is 204,800 bytes
    // and 1M is 1,048,576. The third text leaves out REUSE, gives a single member without
    // brackets, starts at group 3 and puts ARCHIVELOG before RESETLOGS, so the order of those two
    // options is free.
    const Case cases[] = {
        {"CREATE CONTROLFILE REUSE DATABASE zantir DATAFILE '/x/sys1zntr.zan', '/x/usr1zntr.zan' "
         "LOGFILE GROUP 1 "
         "('/x/log1zntr.zan', '/x/log1bzntr.zan') , GROUP 2 ('/x/log2zntr.zan')  NORESETLOGS "
         "NOARCHIVELOG",
         true,
         false,
         false,
         {"/x/sys1zntr.zan", "/x/usr1zntr.zan"},
         {{"/x/log1zntr.zan", "/x/log1bzntr.zan"}, {"/x/log2zntr.zan"}},
         {0, 0}},
        {"CREATE CONTROLFILE REUSE DATABASE zantir DATAFILE 'a''b' LOGFILE GROUP 1 ('l1') SIZE "
         "200K, GROUP 2 ('l2') "
         "SIZE 1M RESETLOGS ARCHIVELOG",
         true,
         true,
         true,
         {"a'b"},
         {{"l1"}, {"l2"}},
         {200 * 1024, 1024 * 1024}},
        {"create controlfile database z datafile 'd' logfile group 3 'l3', group 4 ('l4') "
         "archivelog resetlogs",
         false,
         true,
         true,
         {"d"},
         {{"l3"}, {"l4"}},
         {0, 0}},
    };
    for (const auto& c : cases) {
        Statement s = Parsed(c.sql);
        ASSERT_TRUE(std::holds_alternative<CreateControlFileStmt>(s)) << c.sql;
        const auto& layout = std::get<CreateControlFileStmt>(s).layout;
        EXPECT_EQ(layout.reuse, c.reuse) << c.sql;
        EXPECT_EQ(layout.resetLogs, c.resetLogs) << c.sql;
        EXPECT_EQ(layout.archiveLog, c.archiveLog) << c.sql;
        EXPECT_EQ(layout.dataFiles, c.dataFiles) << c.sql;
        // Has to be fatal, because the loop below uses the same index for the parsed groups and
        // the expected ones.
        ASSERT_EQ(layout.logGroups.size(), c.members.size()) << c.sql;
        for (size_t i = 0; i < c.members.size(); ++i) {
            EXPECT_EQ(layout.logGroups[i].members, c.members[i]) << c.sql;
            EXPECT_EQ(layout.logGroups[i].sizeBytes, c.sizes[i]) << c.sql;
        }
        EXPECT_EQ(StatementKind(s), kind::kCreateControlFile);
    }
}

TEST(SqlParser, TablespaceBackupMode) {
    Statement s = Parsed("alter tablespace users begin backup");
    ASSERT_TRUE(std::holds_alternative<AlterTablespaceStmt>(s));
    // The flag is true for BEGIN BACKUP and false for END BACKUP, and the tablespace name is
    // folded to upper case.
    EXPECT_EQ(std::get<AlterTablespaceStmt>(s), (AlterTablespaceStmt{"USERS", true}));
    s = Parsed("ALTER TABLESPACE SYSTEM END BACKUP");
    EXPECT_EQ(std::get<AlterTablespaceStmt>(s), (AlterTablespaceStmt{"SYSTEM", false}));
}

TEST(SqlParser, AnythingElseIs900) {
    // Several entries are one step away from a valid statement: a missing operand, a word too
    // many, an option given twice. Others break a range, such as NUMBER(99), GROUP 0 or SIZE 0K. A
    // suffix as in 200K belongs to SIZE only and is no value for INSERT, and UNTIL CANCEL is
    // accepted only with USING BACKUP CONTROLFILE.
    const char* bad[] = {
        "",
        "   ",
        "garbage",
        "SELECT",
        "SELECT FROM v$session",
        "SELECT a FROM",
        "SELECT a FROM t WHERE",
        "SELECT a FROM t WHERE a = ",
        "SELECT a FROM t WHERE a > 1",
        "SELECT a FROM t WHERE a = 'unclosed",
        "SELECT a FROM t; SELECT b FROM t",
        "SELECT a FROM t extra",
        "SELECT \"a\" FROM t",
        "ALTER DATABASE",
        "ALTER DATABASE zantir",
        "ALTER DATABASE zantir FLY",
        // An option the server does not know never opens the database.
        "ALTER DATABASE zantir OPEN PLEASE",
        "ALTER DATABASE zantir OPEN CHECK NOW",
        "ALTER DATABASE zantir OPEN RESETLOGS CHECK",
        "ALTER SYSTEM SWITCH",
        "CREATE TABLE t",
        "CREATE TABLE t ()",
        "CREATE TABLE t (a VARCHAR2)",
        "CREATE TABLE t (a BLOB)",
        "CREATE TABLE t (a NUMBER(99))",
        "INSERT INTO t VALUES (1",
        "INSERT INTO t VALUES (SELECT 1)",
        "INSERT INTO t VALUES (12abc)",
        "DROP TABLE t",
        "CREATE USER scott IDENTIFIED BY",
        "SELECT a FROM averyveryveryveryverylongtablenameoverthirty",
        "SELECT a\x01 FROM t",
        "SELECT ! FROM t",
        "ALTER DATABASE zantir RECOVER",
        "ALTER DATABASE zantir RECOVER AUTOMATIC LOGFILE",
        "ALTER DATABASE zantir RECOVER AUTOMATIC LOGFILE path",
        "ALTER DATABASE zantir RECOVER AUTOMATIC DATABASE UNTIL CANCEL",
        "ALTER DATABASE zantir RECOVER AUTOMATIC CANCEL NOW",
        "ALTER DATABASE zantir CREATE DATAFILE",
        "ALTER DATABASE zantir BACKUP CONTROLFILE '/b'",
        "ALTER TABLESPACE users BACKUP",
        "ALTER TABLESPACE users BEGIN",
        "CREATE CONTROLFILE REUSE DATABASE zantir",
        "CREATE CONTROLFILE DATABASE z DATAFILE 'd' LOGFILE GROUP 1 ('l1'",
        "CREATE CONTROLFILE DATABASE z DATAFILE 'd' LOGFILE GROUP 0 ('l1')",
        "CREATE CONTROLFILE DATABASE z DATAFILE 'd' LOGFILE GROUP 1 ('l1') SIZE 200X",
        "CREATE CONTROLFILE DATABASE z DATAFILE 'd' LOGFILE GROUP 1 ('l1') SIZE 0K",
        "CREATE CONTROLFILE DATABASE z DATAFILE 'd' LOGFILE GROUP 1 ('l1') RESETLOGS RESETLOGS",
        "CREATE CONTROLFILE DATABASE z DATAFILE d LOGFILE GROUP 1 ('l1')",
        "INSERT INTO t VALUES (200K)",
    };
    for (const char* sql : bad) {
        Statement s;
        auto e = ParseStatement(sql, &s);
        // Every syntax error gives the same code and the same single line, with no hint of the
        // position, so the message is compared in full.
        EXPECT_EQ(e.code, 900) << sql;
        ASSERT_EQ(e.lines.size(), 1u);
        EXPECT_EQ(e.lines[0], "ZAN-00900: invalid SQL statement");
    }
}

TEST(SqlParser, ANulAnywhereIs900) {
    using namespace std::string_literals;
    // The first two would be valid statements cut at their NUL.
    const std::string withNul[] = {
        "SELECT COUNT(*) FROM t\0 WHERE id = 1"s,
        "COMMIT\0"s,
        "INSERT INTO t VALUES ('a\0b')"s,
        "ALTER DATABASE zantir BACKUP CONTROLFILE TO '/b\0/../x' REUSE"s,
    };
    for (const std::string& sql : withNul) {
        Statement s;
        // The failure message prints only the part before the NUL.
        EXPECT_EQ(ParseStatement(sql, &s).code, 900) << sql.substr(0, sql.find('\0'));
    }
    Statement s;
    // The first text cut at its NUL parses well, so its refusal above was due to the NUL. A parser
    // that stopped there would have counted all rows and silently lost the WHERE.
    EXPECT_TRUE(ParseStatement(withNul[0].substr(0, withNul[0].find('\0')), &s).ok());
}

}  // namespace
}  // namespace zantir::server
