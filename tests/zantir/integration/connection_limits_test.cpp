// Connections that never log on, and a server out of descriptors, cannot
// lock the administrator out or keep the server busy.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "test_installation.h"
#include "test_session.h"
#include "zancommon/install.h"

namespace zantir::testing {
namespace {

// A connection to the instance's socket that says nothing; closed with the object.
class IdleConnection {
  public:
    explicit IdleConnection(const std::string& socketPath) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~IdleConnection() {
        if (m_fd >= 0) ::close(m_fd);
    }
    IdleConnection(const IdleConnection&) = delete;
    IdleConnection& operator=(const IdleConnection&) = delete;
    bool ok() const { return m_fd >= 0; }
    // Returns true when the server closes the connection within waitMs.
    bool ClosedByServerWithin(int waitMs) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) return false;
        char c;
        return ::recv(m_fd, &c, 1, 0) == 0;
    }

  private:
    int m_fd = -1;
};

// Returns the number of descriptors process pid has open.
int OpenDescriptors(pid_t pid) {
    DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (d == nullptr) return -1;
    int n = 0;
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    return n;
}

// Returns the processor time process pid has used, in clock ticks.
long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The fields after the command name, which stands in parentheses.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

class ConnectionLimitsTest : public ::testing::Test {
  protected:
    void Start(const std::string& extra) {
        ASSERT_TRUE(m_inst.ok()) << m_inst.CreateResult().err;
        ASSERT_EQ(m_s.Start(m_inst.StartupText() + extra, 2), 0);
    }
    std::string Socket() const { return common::SocketPath(m_inst.Home(), m_inst.Sid()); }
    bool AdministratorIsServed() {
        TestSession admin;
        std::vector<TextRow> rows;
        return admin.LogOn("internal", "", 0) == 0 &&
               admin.Query("SELECT status FROM v$instance", &rows) == 0;
    }
    TestInstallation m_inst;
    TestSession m_s;
};

TEST_F(ConnectionLimitsTest, AConnectionThatDoesNotLogOnIsClosedAtItsDeadline) {
    Start("inbound_connect_timeout=1 ");
    IdleConnection idle(Socket());
    ASSERT_TRUE(idle.ok());
    // One second is the deadline; the wait only bounds a server that never closes.
    EXPECT_TRUE(idle.ClosedByServerWithin(20000));
    EXPECT_TRUE(AdministratorIsServed());
}

TEST_F(ConnectionLimitsTest, IdleConnectionsDoNotLockTheAdministratorOut) {
    Start("processes=5 ");
    std::vector<std::unique_ptr<IdleConnection>> idle;
    for (int i = 0; i < 130; ++i) {
        idle.push_back(std::make_unique<IdleConnection>(Socket()));
        ASSERT_TRUE(idle.back()->ok());
    }
    EXPECT_TRUE(AdministratorIsServed());
    auto state = RunZanadm({"state", m_inst.Sid()});
    EXPECT_EQ(state.out, "open\n") << state.err;
}

TEST_F(ConnectionLimitsTest, AServerOutOfDescriptorsNeitherSpinsNorLocksOut) {
    Start("");
    const pid_t server = m_inst.ServerPid();
    ASSERT_GT(server, 0);
    // Room for four more descriptors; the sessions below take them.
    const int used = OpenDescriptors(server);
    ASSERT_GT(used, 0);
    rlimit limit{};
    ASSERT_EQ(::prlimit(server, RLIMIT_NOFILE, nullptr, &limit), 0);
    rlimit low = limit;
    low.rlim_cur = static_cast<rlim_t>(used + 4);
    ASSERT_EQ(::prlimit(server, RLIMIT_NOFILE, &low, nullptr), 0);
    std::vector<std::unique_ptr<TestSession>> sessions;
    for (int i = 0; i < 4; ++i) {
        sessions.push_back(std::make_unique<TestSession>());
        ASSERT_EQ(sessions.back()->LogOn("internal", "", 0), 0) << i;
    }

    // A connection the server cannot take waits in its backlog.
    IdleConnection waiting(Socket());
    ASSERT_TRUE(waiting.ok());
    const long before = CpuTicks(server);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long spent = CpuTicks(server) - before;
    // A server spinning on the readable socket would use the whole second (100 ticks).
    EXPECT_LT(spent, 30) << "ticks used while out of descriptors";

    // A session that ends gives its descriptor back, which the waiting
    // connection takes; as it never logs on, it gives way to the administrator.
    sessions.pop_back();
    EXPECT_TRUE(AdministratorIsServed());
    EXPECT_TRUE(waiting.ClosedByServerWithin(20000));
    ASSERT_EQ(::prlimit(server, RLIMIT_NOFILE, &limit, nullptr), 0);
}

}  // namespace
}  // namespace zantir::testing
