/*
 * Drives an instance through its whole life against a real installation: start, mount, open,
 * orderly stop, abort, and the restart after each. Statements and start or stop calls go through
 * client sessions, while the resulting state is read back through the separate zanadm tool, so the
 * two views check each other. The order of steps matters throughout, since most expected codes
 * depend on the stage the instance has reached.
 */
#include <gtest/gtest.h>

#include "test_installation.h"
#include "test_session.h"

namespace zantir::testing {
namespace {

// GoogleTest builds a new fixture object for each test, so each one begins with its own
// installation and an idle instance.
class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_inst.ok()) << m_inst.CreateResult().err; }
    // Returns zanadm's output unchanged, which is why the expected values end in a newline. The
    // exit code is not looked at; a failed run shows up as a text mismatch.
    std::string State() {
        auto r = RunZanadm({"state", m_inst.Sid()});
        return r.out;
    }
    TestInstallation m_inst;
};

TEST_F(LifecycleTest, StartMountOpenAndTheOrderlyShutdown) {
    TestSession s;
    // The last argument is the stage to reach: 0 stops at started, 1 at mounted, 2 goes on to
    // open.
    ASSERT_EQ(s.Start(m_inst.StartupText(), 0), 0);
    EXPECT_EQ(State(), "started\n");
    std::vector<TextRow> rows;
    EXPECT_EQ(s.Query("SELECT log_mode from v$database", &rows), 1507);
    ASSERT_EQ(s.Exec("ALTER DATABASE  MOUNT"), 0);  // an empty name mounts db_name
    EXPECT_EQ(State(), "mounted\n");
    EXPECT_EQ(s.Exec("ALTER DATABASE zantir MOUNT"), 1100);
    // The log mode is changed between mount and open, the stage at which the tests expect it to be
    // accepted.
    ASSERT_EQ(s.Exec("ALTER DATABASE NOARCHIVELOG"), 0);
    ASSERT_EQ(s.Exec("ALTER DATABASE zantir OPEN "), 0);
    EXPECT_EQ(State(), "open\n");
    EXPECT_EQ(s.Exec("ALTER DATABASE zantir OPEN "), 1531);

    // A second start of the same SID is refused while this one runs.
    TestSession other;
    // With 1 as the last argument the logon does not need a running server; with 0, as in the
    // probe below, an idle instance answers 1034.
    ASSERT_EQ(other.LogOn("internal", "", 1), 0);
    EXPECT_EQ(other.Startup(m_inst.StartupText()), 1081);

    ASSERT_EQ(s.StopOrderly(), 0);
    EXPECT_EQ(State(), "idle\n");
    EXPECT_EQ(m_inst.ServerPid(), 0);
    TestSession probe;
    EXPECT_EQ(probe.LogOn("internal", "", 0), 1034);
    // The other session learns that its server is gone, and can log off.
    EXPECT_EQ(other.Exec("SELECT name FROM v$database"), 3113);
    EXPECT_EQ(other.LogOff(), 0);

    // Orderly shut-down leaves nothing to recover: the log mode may change.
    ASSERT_EQ(s.Start(m_inst.StartupText(), 1), 0);
    EXPECT_EQ(s.Exec("ALTER DATABASE ARCHIVELOG"), 0);
}

TEST_F(LifecycleTest, AbortEndsAtOnceAndTheNextChangeOfLogModeIs265) {
    TestSession s;
    ASSERT_EQ(s.Start(m_inst.StartupText(), 2), 0);
    ASSERT_EQ(s.Exec("CREATE TABLE t (n NUMBER)"), 0);
    ASSERT_EQ(s.Exec("INSERT INTO t VALUES (1)"), 0);
    ASSERT_EQ(s.Exec("COMMIT"), 0);
    ASSERT_EQ(s.Shutdown(ZAN_SHUTDOWN_ABORT), 0);
    EXPECT_EQ(State(), "idle\n");
    (void)s.LogOff();  // the instance is gone: the session ends either way

    ASSERT_EQ(s.Start(m_inst.StartupText(), 1), 0);
    // The abort skipped close and dismount, so the redo still has to be applied. Mounting alone
    // does not do that, hence 265 until the open below.
    EXPECT_EQ(s.Exec("ALTER DATABASE NOARCHIVELOG"), 265);
    std::string text = s.ErrorText(265);
    EXPECT_NE(text.find("ZAN-00265: instance recovery required, cannot set ARCHIVELOG mode"),
              std::string::npos)
        << text;
    // Opening recovers the crash; the committed row is there.
    ASSERT_EQ(s.Exec("ALTER DATABASE zantir OPEN "), 0);
    std::vector<TextRow> rows;
    ASSERT_EQ(s.Query("SELECT COUNT(*) FROM t", &rows), 0);
    EXPECT_EQ(rows.at(0).at(0), "1");
}

TEST_F(LifecycleTest, ShutdownBeginRefusesNewLogons) {
    TestSession s;
    ASSERT_EQ(s.Start(m_inst.StartupText(), 2), 0);
    ASSERT_EQ(s.Exec("CREATE USER scott IDENTIFIED BY tiger"), 0);
    ASSERT_EQ(s.Shutdown(ZAN_SHUTDOWN_BEGIN), 0);
    TestSession late;
    EXPECT_EQ(late.LogOn("scott", "tiger", 0), 1033);
    // INTERNAL still logs on, so that an abort stays possible, and may do nothing else.
    ASSERT_EQ(late.LogOn("internal", "", 0), 0);
    EXPECT_EQ(late.Exec("SELECT name FROM v$database"), 1033);
    // An unknown shutdown mode is rejected without disturbing the shutdown under way: the close,
    // dismount and end that follow still succeed, in that order.
    EXPECT_EQ(s.Shutdown(5), 9305);
    ASSERT_EQ(s.Exec("ALTER DATABASE zantir CLOSE NORMAL"), 0);
    ASSERT_EQ(s.Exec("ALTER DATABASE zantir DISMOUNT"), 0);
    ASSERT_EQ(s.Shutdown(ZAN_SHUTDOWN_END), 0);
    EXPECT_EQ(m_inst.ServerPid(), 0);
}

TEST_F(LifecycleTest, ZanadmStartsStopsAndReportsState) {
    EXPECT_EQ(State(), "idle\n");
    auto r = RunZanadm({"start", m_inst.Sid(), "--stage", "mount"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(State(), "mounted\n");
    r = RunZanadm({"sql", m_inst.Sid(), "ALTER DATABASE zantir OPEN"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunZanadm({"sql", m_inst.Sid(), "SELECT nothing FROM nowhere"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("ZAN-00942"), std::string::npos) << r.err;
    r = RunZanadm({"stop", m_inst.Sid()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(State(), "idle\n");
    r = RunZanadm({"start", m_inst.Sid()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunZanadm({"stop", m_inst.Sid(), "--abort"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(State(), "idle\n");
}

TEST_F(LifecycleTest, StartFailuresComeBackAsCodes) {
    TestSession s;
    ASSERT_EQ(s.LogOn("internal", "", 1), 0);
    EXPECT_EQ(s.Startup("db_name=zantir control_files=(unclosed "), 1078);
    EXPECT_NE(s.ErrorText(1078).find("ZAN-01078"), std::string::npos);
    // A run folder that belongs to no one usable.
    ::setenv("ZANTIR_HOME", "/proc/zantir-no-such-home", 1);
    TestSession t;
    ASSERT_EQ(t.LogOn("internal", "", 1), 0);
    // The startup text is the valid one from the installation, so the failure comes from the home
    // folder alone; not even root can create a folder under /proc.
    EXPECT_EQ(t.Startup(m_inst.StartupText()), 9301);
    EXPECT_NE(t.ErrorText(9301).find("ZAN-09301: local instance cannot be started"),
              std::string::npos);
}

}  // namespace
}  // namespace zantir::testing
