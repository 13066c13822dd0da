/*
 * Sends SQL text through ParseStatement into a SqlExecutor working on a real Instance over a
 * temporary database, then checks the error code, the rows in the ReplyMsg and the rows pending in
 * the session. The instance begins merely started, so tests that need tables call Open first,
 * which mounts and then opens. Rows not yet committed belong to a SessionContext, while committed
 * ones belong to the engine. That lets a test compare what two sessions see, or put several
 * executors with different limits on one engine.
 */
#include "sql_executor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "sql_parser.h"
#include "temp_database.h"

namespace zantir::server {
namespace {

// Holds one engine, one executor with default limits and no database folder, and one INTERNAL
// session, all new for each test.
class SqlExecutorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_db.ok());
        m_engine = std::make_unique<Instance>(m_db.EngineParams());
        // The executor gets the session list through a callback, so two fixed sessions can stand
        // in for a server. The first one is read back from v$session as sid 5, serial# 1, ACTIVE.
        m_exec = std::make_unique<SqlExecutor>(*m_engine, m_db.Params(), "T1", [] {
            return std::vector<SessionInfo>{{5, 1, "INTERNAL", true}, {6, 2, "SCOTT", false}};
        });
        // Without this flag the session would be an ordinary one, and MOUNT, OPEN and CREATE USER
        // would be refused with 1031.
        m_session.internal = true;
        m_session.user = "INTERNAL";
    }
    void TearDown() override {
        // The executor works on *m_engine, so it has to go first. The database folder is a member
        // and outlives both.
        m_exec.reset();
        m_engine.reset();
    }

    // Returns the parser's error without executing, so an expected code may come from either
    // stage. When the caller wants no reply, a scratch one takes it. Tests pass the same ReplyMsg
    // to several queries and check exact row counts, which relies on Execute replacing the old
    // rows.
    ErrorStack Run(const char* sql, common::ReplyMsg* out = nullptr) {
        Statement s;
        auto e = ParseStatement(sql, &s);
        if (!e.ok()) return e;
        common::ReplyMsg scratch;
        return m_exec->Execute(s, m_session, out ? out : &scratch);
    }
    // Mounting has to come before opening. The first statement leaves the database name out and
    // the second gives it; both forms are accepted.
    void Open() {
        ASSERT_TRUE(Run("ALTER DATABASE  MOUNT").ok());
        ASSERT_TRUE(Run("ALTER DATABASE zantir OPEN ").ok());
    }

    // Returns the count of rows of table as the session sees them.
    std::string Count(const std::string& table) {
        // A failed query gives text such as "error 942" instead of a number, so the comparison in
        // the test fails and shows the code.
        common::ReplyMsg r;
        auto e = Run(("SELECT COUNT(*) FROM " + table).c_str(), &r);
        return e.ok() && !r.rows.empty() && r.rows[0][0] ? *r.rows[0][0]
                                                         : "error " + std::to_string(e.code);
    }
    // Returns an executor on the same engine with other limits.
    std::unique_ptr<SqlExecutor> WithLimits(ServerLimits limits, std::string dbFolder = {}) {
        // Limits belong to the executor and committed data to the engine, so rows committed
        // through the result are visible to Count, which uses m_exec. Its session list is empty.
        return std::make_unique<SqlExecutor>(
            *m_engine, m_db.Params(), "T1", [] { return std::vector<SessionInfo>{}; }, limits,
            std::move(dbFolder));
    }
    // Like Run, but with the executor and session named by the caller, for tests that set their
    // own limits or look at the pending rows.
    static ErrorStack RunOn(SqlExecutor& exec, SessionContext& session, const std::string& sql,
                            common::ReplyMsg* out = nullptr) {
        Statement s;
        auto e = ParseStatement(sql, &s);
        if (!e.ok()) return e;
        common::ReplyMsg scratch;
        return exec.Execute(s, session, out ? out : &scratch);
    }

    TempDatabase m_db;
    std::unique_ptr<Instance> m_engine;
    std::unique_ptr<SqlExecutor> m_exec;
    SessionContext m_session;
};

TEST_F(SqlExecutorTest, ViewsAnswerOnlyInTheirState) {
    struct Case {
        const char* sql;
        // One expected code for each state. The v$ views on the database need a mounted one (1507
        // before that), and the dictionary views need an open one (1219). An unknown table also
        // gives 1219 until the database is open, and only then 942.
        uint16_t started, mounted, open;
    };
    const Case cases[] = {
        {"SELECT name, value, isdefault FROM v$parameter", 0, 0, 0},
        {"SELECT username,to_char(sid),to_char(serial#),status FROM v$session WHERE username is "
         "not NULL",
         0, 0, 0},
        {"SELECT log_mode from v$database", 1507, 0, 0},
        {"SELECT group#, member FROM v$logfile", 1507, 0, 0},
        {"SELECT file_name, tablespace_name FROM sys.dba_data_files", 1219, 1219, 0},
        {"SELECT owner, table_name FROM all_tables", 1219, 1219, 0},
        {"SELECT * FROM nosuchtable", 1219, 1219, 942},
    };
    // The three passes follow the order of the states, since each ALTER DATABASE moves the same
    // instance one step forward.
    for (const auto& c : cases) EXPECT_EQ(Run(c.sql).code, c.started) << c.sql;
    ASSERT_TRUE(Run("ALTER DATABASE  MOUNT").ok());
    for (const auto& c : cases) EXPECT_EQ(Run(c.sql).code, c.mounted) << c.sql;
    ASSERT_TRUE(Run("ALTER DATABASE zantir OPEN ").ok());
    for (const auto& c : cases) EXPECT_EQ(Run(c.sql).code, c.open) << c.sql;
}

TEST_F(SqlExecutorTest, TheTablesViewListsEachTableAndTheCheckOpensNothing) {
    ASSERT_TRUE(Run("ALTER DATABASE  MOUNT").ok());
    ASSERT_TRUE(Run("ALTER DATABASE zantir OPEN CHECK").ok());
    // OPEN CHECK succeeds but leaves the state at Mounted, so the plain OPEN that follows still
    // has its work to do.
    EXPECT_EQ(m_engine->State(), InstanceState::Mounted);
    ASSERT_TRUE(Run("ALTER DATABASE zantir OPEN ").ok());
    ASSERT_TRUE(Run("CREATE TABLE orders (id NUMBER(8))").ok());
    ASSERT_TRUE(Run("CREATE TABLE customers (id NUMBER(8))").ok());
    common::ReplyMsg r;
    ASSERT_TRUE(Run("SELECT owner, table_name FROM all_tables", &r).ok());
    ASSERT_EQ(r.rows.size(), 2u);
    // Rows come in the order of creation, not by name, and unquoted names are stored in upper
    // case.
    EXPECT_EQ(r.rows[0][1], "ORDERS");
    EXPECT_EQ(r.rows[1][1], "CUSTOMERS");
    EXPECT_EQ(r.rows[0][0], "SYS");
}

TEST_F(SqlExecutorTest, ParameterViewShowsDefaultsSetAndUnknownNames) {
    common::ReplyMsg r;
    ASSERT_TRUE(Run("SELECT name, value, isdefault FROM v$parameter", &r).ok());
    // Returns a pointer into r.rows, or null for an absent name. It is valid only until r is
    // filled again, so each lookup is done before the next query.
    auto find = [&](const std::string& name) -> const common::WireRow* {
        for (const auto& row : r.rows)
            if (row[0] == name) return &row;
        return nullptr;
    };
    ASSERT_TRUE(find("db_name"));
    // FALSE marks a parameter that was set. The name processes has its default of 50 and shows
    // TRUE, and a name the server does not know is still listed with the value it was given.
    EXPECT_EQ((*find("db_name"))[2], "FALSE");
    ASSERT_TRUE(find("processes"));
    EXPECT_EQ((*find("processes"))[1], "50");
    EXPECT_EQ((*find("processes"))[2], "TRUE");
    ASSERT_TRUE(find("my_own_setting"));
    EXPECT_EQ((*find("my_own_setting"))[1], "42");

    ASSERT_TRUE(Run("SELECT value FROM v$parameter WHERE name='control_files'", &r).ok());
    ASSERT_EQ(r.rows.size(), 1u);
    // Takes control_files by its position, so this depends on the order in which TempDatabase
    // lists its parameters.
    EXPECT_EQ(r.rows[0][0], m_db.Params()[1].second);
}

TEST_F(SqlExecutorTest, DescribeGivesTheKindsTheProgramExpects) {
    ASSERT_TRUE(Run("ALTER DATABASE  MOUNT").ok());
    Statement s;
    ASSERT_TRUE(ParseStatement("SELECT group#, member FROM v$logfile", &s).ok());
    std::vector<common::ColumnDesc> cols;
    ASSERT_TRUE(m_exec->Describe(s, &cols).ok());
    ASSERT_EQ(cols.size(), 2u);
    // The types are wire codes: group# is a number and gives 2, member is text and gives 1.
    // Precision and scale of 0 mean that neither is stated.
    EXPECT_EQ(cols[0].type, 2);
    EXPECT_EQ(cols[0].precision, 0);
    EXPECT_EQ(cols[0].scale, 0);
    EXPECT_EQ(cols[1].type, 1);

    ASSERT_TRUE(ParseStatement("SELECT username,to_char(sid) FROM v$session", &s).ok());
    ASSERT_TRUE(m_exec->Describe(s, &cols).ok());
    EXPECT_EQ(cols[1].type, 1);  // to_char gives text
    EXPECT_EQ(cols[1].name, "TO_CHAR(SID)");

    ASSERT_TRUE(ParseStatement("SELECT nosuch FROM v$session", &s).ok());
    // An unknown column is already refused by Describe, before anything is executed.
    EXPECT_EQ(m_exec->Describe(s, &cols).code, 904);
}

TEST_F(SqlExecutorTest, SessionViewListsUsersAndBackgroundRows) {
    common::ReplyMsg r;
    ASSERT_TRUE(Run("SELECT username,to_char(sid),to_char(serial#),status FROM v$session WHERE "
                    "username is not NULL",
                    &r)
                    .ok());
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0], (common::WireRow{"INTERNAL", "5", "1", "ACTIVE"}));
    EXPECT_EQ(r.rows[1], (common::WireRow{"SCOTT", "6", "2", "INACTIVE"}));
    ASSERT_TRUE(Run("SELECT COUNT(*) FROM v$session WHERE username is NULL", &r).ok());
    // The callback supplies two sessions, both with a user name, so rows without one are added by
    // the executor. Their exact number is left open.
    EXPECT_NE(r.rows[0][0], "0");
    ASSERT_TRUE(
        Run("SELECT username FROM v$session WHERE username is not NULL and status != 'ACTIVE'", &r)
            .ok());
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0], "SCOTT");
}

TEST_F(SqlExecutorTest, InsertsAreCheckedSeenByTheirSessionAndCommitted) {
    Open();
    ASSERT_TRUE(
        Run("CREATE TABLE t (id NUMBER(8) NOT NULL, name VARCHAR2(5), d DATE, l LONG)").ok());
    // The name of a dictionary view is taken even without its sys. prefix, so no table can hide
    // the view.
    EXPECT_EQ(Run("CREATE TABLE dba_data_files (n NUMBER)").code, 955);
    struct Case {
        const char* sql;
        uint16_t code;
    };
    // Besides wrong counts of values (947, 913), each refusal breaks one rule of the columns: nine
    // digits for NUMBER(8) give 1438, seven characters for VARCHAR2(5) give 1401, and NULL in the
    // NOT NULL column gives 1400. Only the first two rows are kept.
    const Case cases[] = {
        {"INSERT INTO t VALUES (1, 'abc', '2026-12-18', 'x')", 0},
        {"INSERT INTO t VALUES (2, NULL, NULL, NULL)", 0},
        {"INSERT INTO t VALUES (1, 'a', NULL)", 947},
        {"INSERT INTO t VALUES (1, 'a', NULL, NULL, 'b')", 913},
        {"INSERT INTO t VALUES ('x', 'a', NULL, NULL)", 1722},
        {"INSERT INTO t VALUES (123456789, 'a', NULL, NULL)", 1438},
        {"INSERT INTO t VALUES (1, 'toolong', NULL, NULL)", 1401},
        {"INSERT INTO t VALUES (NULL, 'a', NULL, NULL)", 1400},
        {"INSERT INTO t VALUES (1, 'a', '18.12.2026', NULL)", 1861},
        {"INSERT INTO nosuch VALUES (1)", 942},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.sql).code, c.code) << c.sql;
    common::ReplyMsg r;
    ASSERT_TRUE(Run("SELECT COUNT(*) FROM t", &r).ok());
    // The session sees its own two rows before COMMIT, and the refused inserts left nothing
    // behind.
    EXPECT_EQ(r.rows[0][0], "2");
    // A second session on the same executor. It has no pending rows of its own, so it counts only
    // what is committed.
    SessionContext other;
    Statement s;
    ASSERT_TRUE(ParseStatement("SELECT COUNT(*) FROM t", &s).ok());
    ASSERT_TRUE(m_exec->Execute(s, other, &r).ok());
    EXPECT_EQ(r.rows[0][0], "0");  // not committed yet
    ASSERT_TRUE(Run("COMMIT").ok());
    ASSERT_TRUE(m_exec->Execute(s, other, &r).ok());
    EXPECT_EQ(r.rows[0][0], "2");
    ASSERT_TRUE(Run("SELECT id, name FROM t WHERE name is NULL", &r).ok());
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0], "2");
    // A plain column beside COUNT(*) has no single value to show, and there is no grouping, so the
    // query is refused.
    EXPECT_EQ(Run("SELECT id, COUNT(*) FROM t").code, 937);
    // A LONG column declares no size, yet 4000 characters are too many and give the same 1401 as
    // an overfull VARCHAR2.
    std::string huge = "INSERT INTO t VALUES (4, 'z', NULL, '" + std::string(4000, 'L') + "')";
    EXPECT_EQ(Run(huge.c_str()).code, 1401);
    ASSERT_TRUE(Run("INSERT INTO t VALUES (3, 'z', NULL, NULL)").ok());
    // Drops only the pending row 3; the two committed rows stay.
    ASSERT_TRUE(Run("ROLLBACK").ok());
    ASSERT_TRUE(Run("SELECT COUNT(*) FROM t", &r).ok());
    EXPECT_EQ(r.rows[0][0], "2");
}

TEST_F(SqlExecutorTest, WhatInsertTakesCommitTakes) {
    Open();
    ASSERT_TRUE(Run("CREATE TABLE v (n NUMBER, d DATE)").ok());
    struct Case {
        const char* values;
        uint16_t code;
    };
    // The first five are texts that a lenient number conversion could take, such as 'nan' or one
    // with a leading blank. The dates cover February 29 in an ordinary year, February 30, year 0,
    // second 60 and hour 24. Four of the rows are valid: '+7', '1e5', the leap day and the last
    // second of 2024.
    const Case cases[] = {
        {"'nan', NULL", 1722},
        {"'NaN', NULL", 1722},
        {"'inf', NULL", 1722},
        {"'-infinity', NULL", 1722},
        {"' 7', NULL", 1722},
        {"'+7', NULL", 0},
        {"'1e5', NULL", 0},
        {"NULL, '2023-02-29'", 1861},
        {"NULL, '2024-02-30'", 1861},
        {"NULL, '0000-01-01'", 1861},
        {"NULL, '2024-01-01 23:59:60'", 1861},
        {"NULL, '2024-01-01 24:00:00'", 1861},
        {"NULL, '2024-02-29'", 0},
        {"NULL, '2024-12-31 23:59:59'", 0},
    };
    int accepted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        EXPECT_EQ(Run((std::string("INSERT INTO v VALUES (") + c.values + ")").c_str()).code,
                  c.code);
        // Adds one for each row that should be stored, so the final count has to be 4.
        accepted += c.code == 0;
        // Every row INSERT took, COMMIT takes: no transaction is lost to a value.
        EXPECT_EQ(Run("COMMIT").code, 0);
    }
    EXPECT_EQ(Count("v"), std::to_string(accepted));
}

TEST_F(SqlExecutorTest, AQueryIsBoundedInColumnsWorkAndAnswer) {
    Open();
    ASSERT_TRUE(Run("CREATE TABLE w (n NUMBER, l VARCHAR2(3800))").ok());
    const std::string big(3800, 'x');
    // The five rows have n from 0 to 4, so the later condition n = 1 picks exactly one.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(
            Run(("INSERT INTO w VALUES (" + std::to_string(i) + ", '" + big + "')").c_str()).ok());
    ASSERT_TRUE(Run("COMMIT").ok());
    // Repeats one item in the select list: item n with times 2 gives "SELECT n, n FROM w". This
    // reaches a limit without needing a wide table.
    auto select = [](const char* item, int times, const char* rest = "") {
        std::string sql = "SELECT ";
        for (int i = 0; i < times; ++i) sql += std::string(i ? ", " : "") + item;
        return sql + " FROM w" + rest;
    };
    struct Case {
        std::string sql;
        uint16_t code;
    };
    // The star stands for the two columns of w, so 501 of them make 1002 columns, over the limit
    // of 1000. The refused answer would hold 5 * 900 * 3800 = 17,100,000 bytes, while one row of
    // 800 values has 3,040,000.
    const Case cases[] = {
        {select("n", 1000), 0},
        {select("n", 1001), 1792},  // more columns than one reply describes
        {select("*", 501), 1792},
        {select("l", 900), 9306},  // 5 rows of 900 x 3800 bytes: more than one answer holds
        {select("l", 800, " WHERE n = 1"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.substr(0, 40) + " ... " + std::to_string(c.sql.size()));
        Statement st;
        ASSERT_TRUE(ParseStatement(c.sql, &st).ok());
        std::vector<common::ColumnDesc> cols;
        // Describe can tell only the number of columns. The size of the answer depends on the
        // rows, so 9306 appears at Execute and Describe still succeeds.
        EXPECT_EQ(m_exec->Describe(st, &cols).code, c.code == 1792 ? 1792 : 0);
        common::ReplyMsg r;
        EXPECT_EQ(m_exec->Execute(st, m_session, &r).code, c.code);
        if (c.code != 0) {
            // A refused query leaves no partial rows in the reply, even when the limit is met
            // after some rows were produced.
            EXPECT_TRUE(r.rows.empty());
        }
    }

    // The work of one query: values examined by the conditions and values produced.
    auto bounded = WithLimits(ServerLimits{.maxQueryValues = 1000});
    const Case work[] = {
        {select("n", 200), 0},                  // 5 rows x 200
        {select("n", 201), 9306},               // 5 rows x 201
        {select("n", 199, " WHERE n = 1"), 0},  // 5 examined + 1 row x 199
        {select("COUNT(*)", 1, std::string(" WHERE n = 1").c_str()), 0},
    };
    for (const auto& c : work) {
        SCOPED_TRACE(c.sql.substr(0, 40));
        EXPECT_EQ(RunOn(*bounded, m_session, c.sql).code, c.code);
    }
    // Only one row satisfies n = 1, so stopping at the first failed condition would examine 4 +
    // 201 = 205 values and pass. The refusal shows that each condition counts for each row.
    std::string manyConditions = "SELECT COUNT(*) FROM w WHERE n = 1";
    for (int i = 0; i < 200; ++i) manyConditions += " AND n = 1";
    EXPECT_EQ(RunOn(*bounded, m_session, manyConditions).code, 9306);  // 201 conditions x 5 rows
    EXPECT_EQ(Count("w"), "5") << "the session goes on";
}

TEST_F(SqlExecutorTest, ATransactionIsRefusedWhileItGrowsNotAtCommit) {
    Open();
    ASSERT_TRUE(Run("CREATE TABLE big (l VARCHAR2(3800))").ok());
    const std::string insert = "INSERT INTO big VALUES ('" + std::string(3800, 'y') + "')";
    struct Case {
        const char* bound;
        ServerLimits limits;
        // The second case may meet one of two bounds first, so it accepts either code.
        std::vector<uint16_t> refusals;  // the codes the first refused insert may give
    };
    // Five rows take 5 * 3806 = 19,030 bytes, under the 20,000 allowed; a sixth would make 22,836.
    const Case cases[] = {
        // 5 rows of 3806 bytes fit max_transaction_bytes, a sixth does not.
        {"max_transaction_bytes", ServerLimits{.maxTransactionBytes = 20000}, {1562}},
        // A row a block: the 256 KiB online log or the 64 blocks of USERS end it.
        {"the online log or the data file", ServerLimits{}, {1562, 1653}},
    };
    int committed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        auto exec = WithLimits(c.limits);
        // Each case has a new session, so it starts with no pending rows, while the table keeps
        // what the earlier case committed.
        SessionContext s{"INTERNAL", true, 9, {}};
        int accepted = 0;
        uint16_t refused = 0;
        // The 200 is just a stop. That many rows are over 760,000 bytes, more than the 256 KiB
        // log, so a refusal has to come earlier.
        for (int i = 0; i < 200 && refused == 0; ++i) {
            refused = RunOn(*exec, s, insert).code;
            accepted += refused == 0;
        }
        EXPECT_NE(std::find(c.refusals.begin(), c.refusals.end(), refused), c.refusals.end())
            << refused;
        EXPECT_GT(accepted, 0);
        EXPECT_EQ(s.pending.size(), static_cast<size_t>(accepted))
            << "the rows before the refused one are kept";
        // What INSERT took, COMMIT takes.
        ASSERT_EQ(RunOn(*exec, s, "COMMIT").code, 0);
        // Both executors write to one engine, so the expected count adds up over the cases. Count
        // reads through m_session and therefore sees committed rows only.
        committed += accepted;
        EXPECT_EQ(Count("big"), std::to_string(committed));
        if (c.limits.maxTransactionBytes == 20000) {
            EXPECT_EQ(accepted, 5);
        }
    }
}

TEST_F(SqlExecutorTest, AnExecuteWithCommitTakesAllOrLeavesTheTransactionAsItWas) {
    Open();
    ASSERT_TRUE(Run("CREATE TABLE big (l VARCHAR2(3800))").ok());
    const std::string row = "INSERT INTO big VALUES ('" + std::string(3800, 'y') + "')";
    // Runs the insert and its commit as one call, which has to succeed or fail as a whole.
    auto execCommit = [&row](SqlExecutor& exec, SessionContext& s) {
        Statement st;
        EXPECT_TRUE(ParseStatement(row, &st).ok());
        common::ReplyMsg scratch;
        return exec.ExecuteAndCommit(st, s, &scratch).code;
    };
    struct Case {
        const char* bound;
        ServerLimits limits;
        // With 5 rows pending, the first call is already the sixth row and is refused at once.
        // With 0 pending, calls succeed one by one until the storage is used up.
        size_t pending;                  // rows inserted without commit first
        std::vector<uint16_t> refusals;  // the codes the first refused commit may give
    };
    const Case cases[] = {
        // 5 rows of 3806 bytes fit max_transaction_bytes, a sixth does not.
        {"max_transaction_bytes", ServerLimits{.maxTransactionBytes = 20000}, 5, {1562}},
        // A row a block, each committed alone: the 64 blocks of USERS or the
        // online log end it, found by the commit itself.
        {"the data file or the online log", ServerLimits{}, 0, {1562, 1653}},
    };
    int committed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        auto exec = WithLimits(c.limits);
        SessionContext s{"INTERNAL", true, 9, {}};
        for (size_t i = 0; i < c.pending; ++i) ASSERT_EQ(RunOn(*exec, s, row).code, 0);
        uint16_t refused = 0;
        for (int i = 0; i < 200 && refused == 0; ++i) {
            refused = execCommit(*exec, s);
            if (refused != 0) break;
            ++committed;
            // A successful call commits the session's whole transaction, so nothing may stay
            // pending.
            EXPECT_TRUE(s.pending.empty());
            EXPECT_EQ(Count("big"), std::to_string(committed)) << "committed when the call returns";
        }
        EXPECT_NE(std::find(c.refusals.begin(), c.refusals.end(), refused), c.refusals.end())
            << refused;
        // The refused call has to take its own row out again. If that row stayed pending, the
        // COMMIT below would store a row whose insert was reported as failed.
        EXPECT_EQ(s.pending.size(), c.pending)
            << "the rows before the refused one are kept, its own is not";
        EXPECT_EQ(Count("big"), std::to_string(committed)) << "the refused call committed nothing";
        // The rows kept commit as they are.
        ASSERT_EQ(RunOn(*exec, s, "COMMIT").code, 0);
        // Adds 5 in the first case and nothing in the second, where the COMMIT has no rows to
        // write and still has to succeed.
        committed += static_cast<int>(c.pending);
        EXPECT_EQ(Count("big"), std::to_string(committed));
    }
}

TEST_F(SqlExecutorTest, BackupControlFileNeverReplacesAFileOfTheDatabase) {
    Open();
    const std::string dir = m_db.Dir();
    // A second name for a data file. Comparing path texts would miss it, so the executor has to
    // find out which file a path leads to.
    ASSERT_EQ(::symlink((dir + "/usr1zntr.zan").c_str(), (dir + "/link.zan").c_str()), 0);
    auto exec = WithLimits(ServerLimits{}, dir);
    // Gives an empty string for a file that cannot be opened, which is the case for targets that
    // do not exist yet.
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct Case {
        std::string target;
        uint16_t code;
    };
    // The fourth target leaves the folder and comes back in, so it names usr1zntr.zan by another
    // spelling. The last two name no file of the database and are written.
    const Case cases[] = {
        {dir + "/sys1zntr.zan", 1119},  // a data file
        {dir + "/log2zntr.zan", 1119},  // an online log member
        {dir + "/ctl1zntr.zan", 1119},  // a control file in use
        {dir + "/./../" + std::filesystem::path(dir).filename().string() + "/usr1zntr.zan", 1119},
        {dir + "/link.zan", 1119},  // a link to a data file
        {"ctlbackup.zan", 0},       // taken in the database folder
        {dir + "/other.zan", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string path = c.target.front() == '/' ? c.target : dir + "/" + c.target;
        const std::string before = read(path);
        // REUSE is given each time, so a refusal comes from what the target is and not from the
        // file already being there.
        EXPECT_EQ(RunOn(*exec, m_session,
                        "ALTER DATABASE zantir BACKUP CONTROLFILE TO '" + c.target + "' REUSE")
                      .code,
                  c.code);
        if (c.code != 0) {
            // The code alone is not enough: a file truncated before the check would also give
            // 1119, so the bytes are compared.
            EXPECT_EQ(read(path), before);
        } else {
            EXPECT_TRUE(std::filesystem::exists(path));
        }
    }
    EXPECT_FALSE(std::filesystem::exists("ctlbackup.zan"))
        << "nothing in the server's working folder";
    // Without a database folder to take it in, a relative name is refused.
    EXPECT_EQ(Run("ALTER DATABASE zantir BACKUP CONTROLFILE TO 'ctl.rel' REUSE").code, 1119);
    EXPECT_FALSE(std::filesystem::exists("ctl.rel"));
}

TEST_F(SqlExecutorTest, OnlyInternalChangesTheInstance) {
    // A default SessionContext is not internal, so the user name alone is filled in.
    SessionContext user;
    user.user = "SCOTT";
    const char* privileged[] = {"ALTER DATABASE  MOUNT", "ALTER SYSTEM CHECKPOINT",
                                "ALTER DATABASE ARCHIVELOG", "CREATE USER x IDENTIFIED BY y"};
    for (const char* sql : privileged) {
        Statement s;
        ASSERT_TRUE(ParseStatement(sql, &s).ok());
        common::ReplyMsg r;
        EXPECT_EQ(m_exec->Execute(s, user, &r).code, 1031) << sql;
    }
    // The refused MOUNT had no effect. The instance was only started throughout, so 1031 for the
    // other statements also shows that the right is checked before the state.
    EXPECT_EQ(m_engine->State(), InstanceState::Started);
}

TEST_F(SqlExecutorTest, UsersAreKeptAsHashesAndChecked) {
    // Accounts are kept in the database, so until it is open the answer is 1033 and says nothing
    // about the user.
    EXPECT_EQ(m_exec->CheckUser("scott", "tiger").code, 1033);
    Open();
    // An unknown user and a wrong password give the same 1017, so the answer does not reveal which
    // names exist.
    EXPECT_EQ(m_exec->CheckUser("scott", "tiger").code, 1017);
    ASSERT_TRUE(Run("CREATE USER scott IDENTIFIED BY tiger").ok());
    EXPECT_EQ(Run("CREATE USER scott IDENTIFIED BY other").code, 1920);
    // User names match in any case: scott was created and SCOTT logs on.
    EXPECT_TRUE(m_exec->CheckUser("SCOTT", "tiger").ok());
    EXPECT_EQ(m_exec->CheckUser("scott", "lion").code, 1017);
    EXPECT_EQ(Run("SELECT * FROM zan$users").code, 942);  // the table of hashes is not for queries
}

TEST_F(SqlExecutorTest, RandomStatementsGiveCodesNeverACrash) {
    Open();
    ASSERT_TRUE(Run("CREATE TABLE t (n NUMBER, s VARCHAR2(10))").ok());
    const char* words[] = {
        "SELECT",     "INSERT",     "INTO",        "VALUES",      "FROM",
        "WHERE",      "and",        "is",          "not",         "NULL",
        "t",          "v$session",  "v$parameter", "v$logfile",   "sys.dba_data_files",
        "COUNT(*)",   "to_char(n)", "n",           "s",           "*",
        "(",          ")",          ",",           "=",           "!=",
        "'x'",        "'it''s'",    "1",           "-2.5",        "COMMIT",
        "ROLLBACK",   "ALTER",      "DATABASE",    "SYSTEM",      "CHECKPOINT",
        "CREATE",     "TABLE",      "NUMBER(3)",   "VARCHAR2(2)", "USER",
        "IDENTIFIED", "BY",         ";",           "MOUNT",       "OPEN"};
    // The fixed seed gives the same 3000 statements on each run, so a failure can be repeated.
    std::mt19937 rng(99);
    int ran = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string sql;
        int n = 1 + static_cast<int>(rng() % 10);
        for (int w = 0; w < n; ++w) sql += std::string(words[rng() % std::size(words)]) + " ";
        auto e = Run(sql.c_str());
        ran += e.ok();
        if (!e.ok()) {
            // Whatever stage refuses a statement, the error has to carry a text that begins with
            // ZAN-. The assertion also protects the access to the first line.
            ASSERT_FALSE(e.lines.empty()) << sql;
            EXPECT_EQ(e.lines[0].substr(0, 4), "ZAN-") << sql;
        }
    }
    // Ensures that some statements got past the parser and ran; otherwise the loop would test only
    // refusals.
    EXPECT_GT(ran, 0);
    common::ReplyMsg r;
    // The word list has no CLOSE or DISMOUNT, so the database has to be open and t readable after
    // the loop.
    EXPECT_TRUE(Run("SELECT COUNT(*) FROM t", &r).ok());
}

}  // namespace
}  // namespace zantir::server
