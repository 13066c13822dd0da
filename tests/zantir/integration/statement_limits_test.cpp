// What one statement may do to a real zantird: values that INSERT takes and
// COMMIT would refuse, queries too large for the one-threaded server or one
// reply, transactions that cannot be committed, control-file backups over
// the database's own files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "test_installation.h"
#include "test_session.h"

namespace zantir::testing {
namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class StatementLimitsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_inst.ok()) << m_inst.CreateResult().err;
        ASSERT_EQ(m_s.Start(m_inst.StartupText(), 2), 0);
    }
    std::string Count(const std::string& table) {
        std::vector<TextRow> rows;
        if (int rc = m_s.Query("SELECT COUNT(*) FROM " + table, &rows); rc != 0)
            return "error " + std::to_string(rc);
        return rows.at(0).at(0).value_or("NULL");
    }
    TestInstallation m_inst;
    TestSession m_s;
};

TEST_F(StatementLimitsTest, ABadValueIsRefusedByItsInsertAndTheTransactionLives) {
    ASSERT_EQ(m_s.Exec("CREATE TABLE t (n NUMBER, d DATE)"), 0);
    ASSERT_EQ(m_s.Exec("INSERT INTO t VALUES (1, '2024-02-29')"), 0);
    const char* bad[] = {"('nan', NULL)",
                         "('inf', NULL)",
                         "(2, '2023-02-29')",
                         "(2, '2024-02-30')",
                         "(2, '0000-01-01')",
                         "(2, '2024-01-01 23:59:60')",
                         "(2, '2024-01-01 24:00:00')"};
    for (const char* values : bad)
        EXPECT_NE(m_s.Exec(std::string("INSERT INTO t VALUES ") + values), 0) << values;
    ASSERT_EQ(m_s.Exec("COMMIT"), 0);
    EXPECT_EQ(Count("t"), "1");
}

TEST_F(StatementLimitsTest, OneQueryCannotHoldTheServerOrOverflowItsReply) {
    ASSERT_EQ(m_s.Exec("CREATE TABLE w (n NUMBER, l VARCHAR2(3800))"), 0);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(m_s.Exec("INSERT INTO w VALUES (" + std::to_string(i) + ", '" +
                           std::string(3800, 'x') + "')"),
                  0);
    ASSERT_EQ(m_s.Exec("COMMIT"), 0);
    auto select = [](const char* item, int times) {
        std::string sql = "SELECT ";
        for (int i = 0; i < times; ++i) sql += std::string(i ? "," : "") + item;
        return sql + " FROM w";
    };
    // 20,000 items in a 40 KB statement; 900 x 3800 bytes x 5 rows, beyond one 16 MiB reply.
    EXPECT_EQ(m_s.Exec(select("n", 20000)), 1792);
    EXPECT_EQ(m_s.Exec(select("l", 900)), 9306);
    EXPECT_NE(m_s.ErrorText(9306).find("bytes"), std::string::npos) << m_s.ErrorText(9306);
    EXPECT_EQ(Count("w"), "5") << "the session is not lost";
}

TEST(StatementLimits, TheWorkOfOneQueryIsASetting) {
    TestInstallation inst;
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    TestSession s;
    ASSERT_EQ(s.Start(inst.StartupText() + "max_query_values=1000 ", 2), 0);
    ASSERT_EQ(s.Exec("CREATE TABLE w (n NUMBER)"), 0);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(s.Exec("INSERT INTO w VALUES (" + std::to_string(i) + ")"), 0);
    ASSERT_EQ(s.Exec("COMMIT"), 0);
    std::string select = "SELECT n";
    for (int i = 1; i < 100; ++i) select += ",n";
    EXPECT_EQ(s.Exec(select + " FROM w"), 0);       // 100 x 10 values
    EXPECT_EQ(s.Exec(select + ",n FROM w"), 9306);  // 101 x 10
    EXPECT_NE(s.ErrorText(9306).find("max_query_values"), std::string::npos);
    // A value that is not a number in its range is refused at start-up, with its name.
    ASSERT_EQ(s.Shutdown(ZAN_SHUTDOWN_ABORT), 0);
    (void)s.LogOff();  // the instance is gone: the session ends either way
    ASSERT_EQ(s.LogOn("internal", "", 1), 0);
    EXPECT_EQ(s.Startup(inst.StartupText() + "max_query_values=lots "), 1078);
    EXPECT_NE(s.ErrorText(1078).find("max_query_values"), std::string::npos) << s.ErrorText(1078);
}

TEST_F(StatementLimitsTest, ATransactionIsRefusedWhileItGrowsAndItsRowsAreKept) {
    ASSERT_EQ(m_s.Exec("CREATE TABLE big (l VARCHAR2(3800))"), 0);
    const std::string insert = "INSERT INTO big VALUES ('" + std::string(3800, 'y') + "')";
    int accepted = 0, refused = 0;
    // A row a block: the 256 KiB online logs of the test installation hold some sixty.
    for (int i = 0; i < 1000 && refused == 0; ++i) {
        refused = m_s.Exec(insert);
        accepted += refused == 0;
    }
    EXPECT_TRUE(refused == 1562 || refused == 1653) << refused;
    EXPECT_NE(m_s.ErrorText(refused).find("kept"), std::string::npos) << m_s.ErrorText(refused);
    ASSERT_EQ(m_s.Exec("COMMIT"), 0) << m_s.ErrorText(TestSession::CodeOf(m_s.Cda()));
    EXPECT_EQ(Count("big"), std::to_string(accepted));
}

TEST_F(StatementLimitsTest, BackupControlFileRefusesTheDatabasesFilesAndResolvesRelativeNames) {
    ASSERT_EQ(m_s.Exec("CREATE TABLE t (n NUMBER)"), 0);
    ASSERT_EQ(m_s.Exec("INSERT INTO t VALUES (7)"), 0);
    ASSERT_EQ(m_s.Exec("COMMIT"), 0);
    ASSERT_EQ(m_s.Exec("ALTER SYSTEM CHECKPOINT"), 0);
    for (const char* name :
         {"usr1zntr.zan", "sys1zntr.zan", "log1zntr.zan", "log2zntr.zan", "ctl2zntr.zan"}) {
        const std::string path = m_inst.DbFile(name);
        const std::string before = Read(path);
        EXPECT_EQ(m_s.Exec("ALTER DATABASE zantir BACKUP CONTROLFILE TO '" + path + "' REUSE"),
                  1119)
            << name;
        EXPECT_EQ(FirstQuoted(m_s.ErrorText(1119)), path);
        EXPECT_EQ(Read(path), before) << name;
    }
    const std::string relative = "ctlcopy" + m_inst.Sid() + ".zan";
    ASSERT_EQ(m_s.Exec("ALTER DATABASE zantir BACKUP CONTROLFILE TO '" + relative + "' REUSE"), 0);
    EXPECT_TRUE(std::filesystem::exists(m_inst.DbFile(relative)));
    EXPECT_FALSE(std::filesystem::exists(relative)) << "nothing in the server's working folder";

    // The database is whole: it stops and opens with its row.
    ASSERT_EQ(m_s.StopOrderly(), 0);
    ASSERT_EQ(m_s.Start(m_inst.StartupText(), 2), 0);
    EXPECT_EQ(Count("t"), "1");
}

}  // namespace
}  // namespace zantir::testing
