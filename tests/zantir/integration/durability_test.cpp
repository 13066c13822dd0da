/*
 * Checks what an instance leaves on disk. The first test commits 25 rows, leaves one open, kills
 * the server, and starts the same installation again through a second session to read the rows
 * back. The other two force log switches and look at the archive directory, with archiving
 * switched on and left at its default. Each test creates its own installation, so no rows or
 * archived logs carry over.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "test_installation.h"
#include "test_session.h"

namespace zantir::testing {
namespace {

TEST(Durability, CommittedRowsSurviveAKillOfTheServer) {
    TestInstallation inst;
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    TestSession s;
    ASSERT_EQ(s.Start(inst.StartupText(), 2), 0);
    ASSERT_EQ(s.Exec("CREATE TABLE orders (id NUMBER(8), item VARCHAR2(20))"), 0);
    for (int i = 1; i <= 25; ++i) {
        ASSERT_EQ(s.Exec("INSERT INTO orders VALUES (" + std::to_string(i) + ", 'item " +
                         std::to_string(i) + "')"),
                  0);
        ASSERT_EQ(s.Exec("COMMIT"), 0);
    }
    // Row 99 is left without a COMMIT, so the restart must drop it: 25 rows afterwards is right,
    // 26 would mean the open transaction survived.
    ASSERT_EQ(s.Exec("INSERT INTO orders VALUES (99, 'not committed')"), 0);
    inst.KillServer(SIGKILL);
    ASSERT_EQ(inst.ServerPid(), 0);

    // Neither the socket nor the lock left behind blocks the next start.
    TestSession again;
    ASSERT_EQ(again.Start(inst.StartupText(), 2), 0)
        << again.ErrorText(TestSession::CodeOf(again.Lda()));
    std::vector<TextRow> rows;
    ASSERT_EQ(again.Query("SELECT id, item FROM orders", &rows), 0);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[24][1], "item 25");
}

TEST(Durability, FilledLogsAreArchivedInArchivelogMode) {
    TestInstallation inst({"--archivelog"});
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    TestSession s;
    ASSERT_EQ(s.Start(inst.StartupText(), 2), 0);
    std::vector<TextRow> rows;
    ASSERT_EQ(s.Query("SELECT log_mode from v$database", &rows), 0);
    EXPECT_EQ(rows.at(0).at(0), "ARCHIVELOG");
    ASSERT_EQ(s.Exec("CREATE TABLE t (n NUMBER)"), 0);
    ASSERT_EQ(s.Exec("INSERT INTO t VALUES (1)"), 0);
    ASSERT_EQ(s.Exec("COMMIT"), 0);
    ASSERT_EQ(s.Exec("ALTER SYSTEM SWITCH LOGFILE"), 0);
    ASSERT_EQ(s.Exec("ALTER SYSTEM SWITCH LOGFILE"), 0);
    // Nothing waits between the second switch and these checks, so both logs must be archived by
    // the time the switch statements return.
    EXPECT_TRUE(std::filesystem::exists(inst.Home() + "/archive/arch1.zan"));
    EXPECT_TRUE(std::filesystem::exists(inst.Home() + "/archive/arch2.zan"));
}

TEST(Durability, NoarchivelogModeArchivesNothing) {
    TestInstallation inst;
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    TestSession s;
    ASSERT_EQ(s.Start(inst.StartupText(), 2), 0);
    ASSERT_EQ(s.Exec("ALTER SYSTEM SWITCH LOGFILE"), 0);
    ASSERT_EQ(s.Exec("ALTER SYSTEM CHECKPOINT"), 0);
    // This overload of is_empty throws when the directory does not exist, so the installation must
    // have created it even without archiving.
    EXPECT_TRUE(std::filesystem::is_empty(inst.Home() + "/archive"));
}

}  // namespace
}  // namespace zantir::testing
