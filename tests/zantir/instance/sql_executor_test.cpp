#include <gtest/gtest.h>

#include <random>

#include "sql_executor.h"
#include "sql_parser.h"
#include "temp_database.h"

namespace zantir::server {
namespace {

class SqlExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_db.ok());
    m_engine = std::make_unique<Instance>(m_db.EngineParams());
    m_exec = std::make_unique<SqlExecutor>(*m_engine, m_db.Params(), "T1", [] {
      return std::vector<SessionInfo>{{5, 1, "INTERNAL", true}, {6, 2, "SCOTT", false}};
    });
    m_session.internal = true;
    m_session.user = "INTERNAL";
  }
  void TearDown() override {
    m_exec.reset();
    m_engine.reset();
  }

  common::ErrorStack Run(const char* sql, common::ReplyMsg* out = nullptr) {
    Statement s;
    auto e = ParseStatement(sql, &s);
    if (!e.ok()) return e;
    common::ReplyMsg scratch;
    return m_exec->Execute(s, m_session, out ? out : &scratch);
  }
  void Open() {
    ASSERT_TRUE(Run("ALTER DATABASE  MOUNT").ok());
    ASSERT_TRUE(Run("ALTER DATABASE zantir OPEN ").ok());
  }

  TempDatabase m_db;
  std::unique_ptr<Instance> m_engine;
  std::unique_ptr<SqlExecutor> m_exec;
  SessionContext m_session;
};

TEST_F(SqlExecutorTest, ViewsAnswerOnlyInTheirState) {
  struct Case {
    const char* sql;
    uint16_t started, mounted, open;
  };
  const Case cases[] = {
      {"SELECT name, value, isdefault FROM v$parameter", 0, 0, 0},
      {"SELECT username,to_char(sid),to_char(serial#),status FROM v$session WHERE username is not NULL", 0, 0, 0},
      {"SELECT log_mode from v$database", 1507, 0, 0},
      {"SELECT group#, member FROM v$logfile", 1507, 0, 0},
      {"SELECT file_name, tablespace_name FROM sys.dba_data_files", 1219, 1219, 0},
      {"SELECT * FROM nosuchtable", 1219, 1219, 942},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.sql).code, c.started) << c.sql;
  ASSERT_TRUE(Run("ALTER DATABASE  MOUNT").ok());
  for (const auto& c : cases) EXPECT_EQ(Run(c.sql).code, c.mounted) << c.sql;
  ASSERT_TRUE(Run("ALTER DATABASE zantir OPEN ").ok());
  for (const auto& c : cases) EXPECT_EQ(Run(c.sql).code, c.open) << c.sql;
}

TEST_F(SqlExecutorTest, ParameterViewShowsDefaultsSetAndUnknownNames) {
  common::ReplyMsg r;
  ASSERT_TRUE(Run("SELECT name, value, isdefault FROM v$parameter", &r).ok());
  auto find = [&](const std::string& name) -> const common::WireRow* {
    for (const auto& row : r.rows)
      if (row[0] == name) return &row;
    return nullptr;
  };
  ASSERT_TRUE(find("db_name"));
  EXPECT_EQ((*find("db_name"))[2], "FALSE");
  ASSERT_TRUE(find("processes"));
  EXPECT_EQ((*find("processes"))[1], "50");
  EXPECT_EQ((*find("processes"))[2], "TRUE");
  ASSERT_TRUE(find("my_own_setting"));
  EXPECT_EQ((*find("my_own_setting"))[1], "42");

  ASSERT_TRUE(Run("SELECT value FROM v$parameter WHERE name='control_files'", &r).ok());
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0], m_db.Params()[1].second);
}

TEST_F(SqlExecutorTest, DescribeGivesTheKindsTheProgramExpects) {
  ASSERT_TRUE(Run("ALTER DATABASE  MOUNT").ok());
  Statement s;
  ASSERT_TRUE(ParseStatement("SELECT group#, member FROM v$logfile", &s).ok());
  std::vector<common::ColumnDesc> cols;
  ASSERT_TRUE(m_exec->Describe(s, &cols).ok());
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[0].type, 2);
  EXPECT_EQ(cols[0].precision, 0);
  EXPECT_EQ(cols[0].scale, 0);
  EXPECT_EQ(cols[1].type, 1);

  ASSERT_TRUE(ParseStatement("SELECT username,to_char(sid) FROM v$session", &s).ok());
  ASSERT_TRUE(m_exec->Describe(s, &cols).ok());
  EXPECT_EQ(cols[1].type, 1);  // to_char gives text
  EXPECT_EQ(cols[1].name, "TO_CHAR(SID)");

  ASSERT_TRUE(ParseStatement("SELECT nosuch FROM v$session", &s).ok());
  EXPECT_EQ(m_exec->Describe(s, &cols).code, 904);
}

TEST_F(SqlExecutorTest, SessionViewListsUsersAndBackgroundRows) {
  common::ReplyMsg r;
  ASSERT_TRUE(Run("SELECT username,to_char(sid),to_char(serial#),status FROM v$session WHERE username is not NULL",
                  &r)
                  .ok());
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0], (common::WireRow{"INTERNAL", "5", "1", "ACTIVE"}));
  EXPECT_EQ(r.rows[1], (common::WireRow{"SCOTT", "6", "2", "INACTIVE"}));
  ASSERT_TRUE(Run("SELECT COUNT(*) FROM v$session WHERE username is NULL", &r).ok());
  EXPECT_NE(r.rows[0][0], "0");
  ASSERT_TRUE(
      Run("SELECT username FROM v$session WHERE username is not NULL and status != 'ACTIVE'", &r).ok());
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0], "SCOTT");
}

TEST_F(SqlExecutorTest, InsertsAreCheckedSeenByTheirSessionAndCommitted) {
  Open();
  ASSERT_TRUE(Run("CREATE TABLE t (id NUMBER(8) NOT NULL, name VARCHAR2(5), d DATE, l LONG)").ok());
  EXPECT_EQ(Run("CREATE TABLE dba_data_files (n NUMBER)").code, 955);
  struct Case {
    const char* sql;
    uint16_t code;
  };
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
  EXPECT_EQ(r.rows[0][0], "2");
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
  EXPECT_EQ(Run("SELECT id, COUNT(*) FROM t").code, 937);
  std::string huge = "INSERT INTO t VALUES (4, 'z', NULL, '" + std::string(4000, 'L') + "')";
  EXPECT_EQ(Run(huge.c_str()).code, 1401);
  ASSERT_TRUE(Run("INSERT INTO t VALUES (3, 'z', NULL, NULL)").ok());
  ASSERT_TRUE(Run("ROLLBACK").ok());
  ASSERT_TRUE(Run("SELECT COUNT(*) FROM t", &r).ok());
  EXPECT_EQ(r.rows[0][0], "2");
}

TEST_F(SqlExecutorTest, OnlyInternalChangesTheInstance) {
  SessionContext user;
  user.user = "SCOTT";
  const char* privileged[] = {"ALTER DATABASE  MOUNT", "ALTER SYSTEM CHECKPOINT", "ALTER DATABASE ARCHIVELOG",
                              "CREATE USER x IDENTIFIED BY y"};
  for (const char* sql : privileged) {
    Statement s;
    ASSERT_TRUE(ParseStatement(sql, &s).ok());
    common::ReplyMsg r;
    EXPECT_EQ(m_exec->Execute(s, user, &r).code, 1031) << sql;
  }
  EXPECT_EQ(m_engine->State(), InstanceState::Started);
}

TEST_F(SqlExecutorTest, UsersAreKeptAsHashesAndChecked) {
  EXPECT_EQ(m_exec->CheckUser("scott", "tiger").code, 1033);
  Open();
  EXPECT_EQ(m_exec->CheckUser("scott", "tiger").code, 1017);
  ASSERT_TRUE(Run("CREATE USER scott IDENTIFIED BY tiger").ok());
  EXPECT_EQ(Run("CREATE USER scott IDENTIFIED BY other").code, 1920);
  EXPECT_TRUE(m_exec->CheckUser("SCOTT", "tiger").ok());
  EXPECT_EQ(m_exec->CheckUser("scott", "lion").code, 1017);
  EXPECT_EQ(Run("SELECT * FROM zan$users").code, 942);  // the table of hashes is not for queries
}

TEST_F(SqlExecutorTest, RandomStatementsGiveCodesNeverACrash) {
  Open();
  ASSERT_TRUE(Run("CREATE TABLE t (n NUMBER, s VARCHAR2(10))").ok());
  const char* words[] = {"SELECT", "INSERT", "INTO", "VALUES", "FROM", "WHERE", "and", "is", "not", "NULL",
                         "t", "v$session", "v$parameter", "v$logfile", "sys.dba_data_files", "COUNT(*)",
                         "to_char(n)", "n", "s", "*", "(", ")", ",", "=", "!=", "'x'", "'it''s'", "1", "-2.5",
                         "COMMIT", "ROLLBACK", "ALTER", "DATABASE", "SYSTEM", "CHECKPOINT", "CREATE", "TABLE",
                         "NUMBER(3)", "VARCHAR2(2)", "USER", "IDENTIFIED", "BY", ";", "MOUNT", "OPEN"};
  std::mt19937 rng(99);
  int ran = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string sql;
    int n = 1 + static_cast<int>(rng() % 10);
    for (int w = 0; w < n; ++w) sql += std::string(words[rng() % std::size(words)]) + " ";
    auto e = Run(sql.c_str());
    ran += e.ok();
    if (!e.ok()) {
      ASSERT_FALSE(e.lines.empty()) << sql;
      EXPECT_EQ(e.lines[0].substr(0, 4), "ZAN-") << sql;
    }
  }
  EXPECT_GT(ran, 0);
  common::ReplyMsg r;
  EXPECT_TRUE(Run("SELECT COUNT(*) FROM t", &r).ok());
}

}  // namespace
}  // namespace zantir::server
