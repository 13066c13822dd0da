// A shut-down that fails or is given up leaves the instance usable, and the
// owner can always abort it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "test_installation.h"
#include "test_session.h"
#include "zancommon/install.h"
#include "zancommon/protocol.h"
#include "zancommon/wire.h"

namespace zantir::testing {
namespace {

class ShutdownTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_inst.ok()) << m_inst.CreateResult().err;
        ASSERT_EQ(m_s.Start(m_inst.StartupText(), 2), 0);
        ASSERT_EQ(m_s.Exec("CREATE USER scott IDENTIFIED BY tiger"), 0);
    }
    std::string State() { return RunZanadm({"state", m_inst.Sid()}).out; }
    // Returns true when an ordinary account logs on and runs a statement.
    bool UserIsServed() {
        TestSession user;
        std::vector<TextRow> rows;
        return user.LogOn("scott", "tiger", 0) == 0 &&
               user.Query("SELECT name FROM v$database", &rows) == 0;
    }
    // Sends msg on a raw connection and returns the code of the answer (-1: none).
    static int Call(int fd, const common::RequestMsg& msg) {
        std::string frame = common::EncodeRequest(msg);
        if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(frame.size()))
            return -1;
        common::FrameBuffer input;
        std::string payload;
        char buf[4096];
        while (input.Take(&payload) != common::FrameStatus::Frame) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return -1;
            input.Append(std::string_view(buf, static_cast<size_t>(n)));
        }
        auto reply = common::DecodeReply(payload);
        return reply ? reply->error.code : -1;
    }
    int RawConnect() {
        std::string path = common::SocketPath(m_inst.Home(), m_inst.Sid());
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        return fd;
    }
    TestInstallation m_inst;
    TestSession m_s;
};

TEST_F(ShutdownTest, ABegunShutdownWhoseSessionWentAwayIsGivenUp) {
    // A client that logs off, and one whose connection just ends (a killed client).
    for (bool logOff : {true, false}) {
        SCOPED_TRACE(logOff ? "logged off" : "connection ended");
        int fd = RawConnect();
        ASSERT_EQ(Call(fd, {common::Request::Logon, "internal", "", "", 0}), 0);
        ASSERT_EQ(Call(fd, {common::Request::Shutdown, "", "", "", ZAN_SHUTDOWN_BEGIN}), 0);
        EXPECT_FALSE(UserIsServed());
        if (logOff) {
            EXPECT_EQ(Call(fd, {common::Request::Logoff, "", "", "", 0}), 0);
        }
        ::close(fd);
        // The server notices the end of the connection before it serves the next one.
        EXPECT_TRUE(UserIsServed());
    }
    EXPECT_EQ(State(), "open\n");
}

TEST_F(ShutdownTest, WhileAShutdownIsPendingTheOwnerCanAbort) {
    ASSERT_EQ(m_s.Shutdown(ZAN_SHUTDOWN_BEGIN), 0);
    auto r = RunZanadm({"stop", m_inst.Sid(), "--abort"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(m_inst.ServerPid(), 0);
}

TEST_F(ShutdownTest, AFailedStopLeavesTheAbortItAdvises) {
    ASSERT_EQ(m_s.LogOff(), 0);
    // As on a full disk: the control file cannot be replaced (a folder stands
    // where it goes), so the close fails.
    const std::string blocked = m_inst.DbFile("ctl2zntr.zan");
    ASSERT_EQ(::rename(blocked.c_str(), (blocked + ".kept").c_str()), 0);
    ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
    auto stop = RunZanadm({"stop", m_inst.Sid()});
    EXPECT_NE(stop.exitCode, 0);
    EXPECT_NE(stop.err.find("--abort"), std::string::npos) << stop.err;
    EXPECT_EQ(State(), "open\n") << "the failed stop does not keep the instance closed to logons";
    EXPECT_TRUE(UserIsServed());
    auto abort = RunZanadm({"stop", m_inst.Sid(), "--abort"});
    EXPECT_EQ(abort.exitCode, 0) << abort.err;
    EXPECT_EQ(State(), "idle\n");
}

}  // namespace
}  // namespace zantir::testing
