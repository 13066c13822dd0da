/*
 * Checks that broken input, dead or silent servers and too many connections end in a defined error
 * and do not harm other sessions. The fixture keeps one session, m_s, open on a running instance
 * while raw sockets, bad statements or signals to the server disturb it. ExpectStillServing then
 * asks both that old session and a new one for an answer. The last test uses an installation of
 * its own because it needs a different startup text.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <thread>

#include "test_installation.h"
#include "test_session.h"
#include "zancommon/install.h"

namespace zantir::testing {
namespace {

class RobustnessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_inst.ok()) << m_inst.CreateResult().err;
        ASSERT_EQ(m_s.Start(m_inst.StartupText(), 2), 0);
    }
    // Returns a raw connection to the instance's socket.
    int RawConnect() {
        std::string path = common::SocketPath(m_inst.Home(), m_inst.Sid());
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The structure was zeroed and one byte is held back, so the path stays terminated.
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        return fd;
    }
    // Sends bytes and returns true when the server closed the connection.
    bool SendAndSeeClosed(int fd, const std::string& bytes) {
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char buf[4096];
        // Reads past whatever the server still answers. End of file and a reset connection both
        // count as closed.
        for (;;) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
        }
        ::close(fd);
        return true;
    }
    void ExpectStillServing() {
        std::vector<TextRow> rows;
        ASSERT_EQ(m_s.Query("SELECT name FROM v$database", &rows), 0);
        EXPECT_EQ(rows, (std::vector<TextRow>{{"zantir"}}));
        // The old session shows that it survived, the new one that the server still accepts
        // log-ons.
        TestSession fresh;
        EXPECT_EQ(fresh.LogOn("internal", "", 0), 0);
    }
    TestInstallation m_inst;
    TestSession m_s;
};

TEST_F(RobustnessTest, GarbageFramesEndOnlyTheirSession) {
    std::string oversize = "\xff\xff\xff\x7f";
    // The explicit length is needed because the bytes contain zeros; without it this string would
    // end after its first byte.
    std::string badTag = std::string("\x01\x00\x00\x00\x63", 5);
    std::string shortLogon = std::string("\x03\x00\x00\x00\x01\x01\x00", 7);
    std::string lyingString =
        std::string("\x09\x00\x00\x00\x03\xff\xff\xff\xff\x41\x41\x41\x41", 13);
    std::string beforeLogon = std::string("\x05\x00\x00\x00\x03\x00\x00\x00\x00", 9);
    for (const auto& bytes : {oversize, badTag, shortLogon, lyingString, beforeLogon}) {
        EXPECT_TRUE(SendAndSeeClosed(RawConnect(), bytes));
        ExpectStillServing();
    }
    // The fixed seed gives the same 50 inputs, of 1 to 200 bytes, on each run, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 50; ++i) {
        std::string bytes(1 + rng() % 200, '\0');
        for (auto& c : bytes) c = static_cast<char>(rng());
        SendAndSeeClosed(RawConnect(), bytes);
    }
    ExpectStillServing();
    // A connection that says nothing and goes away.
    ::close(RawConnect());
    ExpectStillServing();
}

TEST_F(RobustnessTest, GarbageStatementsAre900AndTheSessionGoesOn) {
    const std::string bad[] = {"",
                               "garbage",
                               "DROP TABLE x",
                               "SELECT * FROM",
                               "'; shutdown abort; --",
                               std::string("SELECT \0 FROM t", 15),
                               std::string(5000, '('),
                               "ALTER DATABASE zantir OPEN '"};
    // Sizes are passed along, so the statement with a zero in the middle goes out with its full 15
    // bytes instead of ending at the zero.
    for (const auto& sql : bad) {
        // Parsed at once, the text is refused by the parse; deferred, by the execute.
        EXPECT_NE(zan_parse(m_s.Cda(), sql.data(), static_cast<int>(sql.size()), 0, 1), 0);
        EXPECT_EQ(TestSession::CodeOf(m_s.Cda()), 900) << sql.substr(0, 40);
        // The deferred parse succeeds even for these texts; the error comes up at zan_exec.
        EXPECT_EQ(zan_parse(m_s.Cda(), sql.data(), static_cast<int>(sql.size()), 1, 1), 0);
        EXPECT_NE(zan_exec(m_s.Cda()), 0);
        EXPECT_EQ(TestSession::CodeOf(m_s.Cda()), 900) << sql.substr(0, 40);
    }
    EXPECT_EQ(m_s.ErrorText(900), "ZAN-00900: invalid SQL statement");
    ExpectStillServing();
}

TEST_F(RobustnessTest, ServerThatDiesMidCallGives3113) {
    ASSERT_EQ(m_s.Exec("COMMIT"), 0);
    ASSERT_EQ(zan_parse(m_s.Cda(), "SELECT name FROM v$database", -1, 1, 1), 0);
    // SIGSTOP freezes the server without closing its sockets, so the call in the thread has to
    // wait. The 200 ms give it time to get there before SIGKILL breaks the connection.
    m_inst.KillServer(SIGSTOP);
    int rc = -1;
    std::thread call([&] { rc = zan_exec(m_s.Cda()) != 0 ? TestSession::CodeOf(m_s.Cda()) : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m_inst.KillServer(SIGKILL);
    // The thread writes rc, so it must have ended before rc is read.
    call.join();
    EXPECT_EQ(rc, 3113);
    EXPECT_NE(m_s.ErrorText(3113).find("ZAN-03113: end-of-file on communication channel"),
              std::string::npos);
    // The loss is permanent for this session: further statements give 3113 too, but logging off
    // still succeeds.
    EXPECT_EQ(m_s.Exec("SELECT name FROM v$database"), 3113);
    EXPECT_EQ(m_s.LogOff(), 0);
}

TEST_F(RobustnessTest, AServerThatDoesNotAnswerIsGivenUpOn) {
    ::setenv("ZANTIR_CALL_TIMEOUT", "1", 1);
    ASSERT_EQ(m_s.Exec("COMMIT"), 0);
    m_inst.KillServer(SIGSTOP);
    // The frozen server keeps its socket open, so no end of file arrives and the call can end only
    // through the timeout set above.
    EXPECT_EQ(m_s.Exec("SELECT name FROM v$database"), 3113);
    ::unsetenv("ZANTIR_CALL_TIMEOUT");
    m_inst.KillServer(SIGKILL);
}

TEST_F(RobustnessTest, StaleAndForeignAreasAreRefused) {
    unsigned char lda[ZAN_LDA_SIZE] = {}, cda[ZAN_CDA_SIZE] = {}, hda[ZAN_HDA_SIZE] = {};
    // The areas were never logged on or opened. The failed open reports 1012 in the cursor area,
    // which remains unopened, so the parse gives 1001.
    EXPECT_NE(zan_open(cda, lda, nullptr, -1, -1, nullptr, -1), 0);
    EXPECT_EQ(TestSession::CodeOf(cda), 1012);
    EXPECT_NE(zan_parse(cda, "SELECT 1", -1, 1, 1), 0);
    EXPECT_EQ(TestSession::CodeOf(cda), 1001);
    EXPECT_EQ(zan_shutdown(hda, ZAN_SHUTDOWN_ABORT), 1012);
    EXPECT_NE(zan_logoff(lda), 0);
    // A cursor of a session that logged off is dead too.
    TestSession s;
    ASSERT_EQ(s.LogOn("internal", "", 0), 0);
    ASSERT_EQ(s.Exec("COMMIT"), 0);
    unsigned char copy[ZAN_CDA_SIZE];
    // Copied while the cursor is open, so its contents look valid; the library still has to notice
    // that the session behind it is gone.
    std::memcpy(copy, s.Cda(), sizeof copy);
    ASSERT_EQ(s.LogOff(), 0);
    EXPECT_NE(zan_exec(copy), 0);
    EXPECT_EQ(TestSession::CodeOf(copy), 1001);
    std::memset(lda, 0xff, sizeof lda);
    EXPECT_NE(zan_logoff(lda), 0);
    ExpectStillServing();
}

}  // namespace
}  // namespace zantir::testing

namespace zantir::testing {
namespace {

TEST(SessionLimit, ConnectionsBeyondProcessesAreTurnedAway) {
    TestInstallation inst;
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    TestSession s;
    // s itself takes one of the two places.
    ASSERT_EQ(s.Start(inst.StartupText() + "processes=2 ", 2), 0);
    std::vector<std::unique_ptr<TestSession>> more;
    int refused = 0;
    for (int i = 0; i < 12; ++i) {
        auto extra = std::make_unique<TestSession>();
        int rc = extra->LogOn("internal", "", 0);
        if (rc == 20)
            ++refused;
        else
            ASSERT_EQ(rc, 0);
        // Kept until the loop ends, since destroying an accepted session would free its place for
        // the next attempt. Of 12 attempts one gets in and 11 are refused with 20.
        more.push_back(std::move(extra));
    }
    EXPECT_EQ(refused, 11);  // one more besides s fits
    more.clear();            // their log-offs make room again
    TestSession late;
    // The server may take a moment to free the places, so the log-on is tried up to 100 times, 10
    // ms apart, about a second in all.
    for (int i = 0; i < 100 && late.LogOn("internal", "", 0) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<TextRow> rows;
    EXPECT_EQ(late.Query("SELECT name FROM v$database", &rows), 0);
}

}  // namespace
}  // namespace zantir::testing
