/*
 * Checks who may log on to an instance and which code each refusal carries, using client sessions
 * against an installation that each test has to itself. Many cases are tables run by ExpectCodes;
 * the others drive sessions, child processes or the command-line tool directly. An instance runs
 * only after StartOpen, which needs the password once SetPassword has set one. The last test puts
 * another account's listener at the instance's socket path and counts the bytes that reach it.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_installation.h"
#include "test_session.h"
#include "tests/support/second_account.h"
#include "zancommon/file_util.h"

namespace zantir::testing {
namespace {

class AccountsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_inst.ok()) << m_inst.CreateResult().err; }
    // The session is local and ends with this helper, while the instance stays up for the logons
    // that follow. A failed ASSERT returns from the helper only, not from the test that called it.
    void StartOpen(const std::string& password = "") {
        TestSession s;
        ASSERT_EQ(s.Start(m_inst.StartupText(), 2, password), 0)
            << s.ErrorText(TestSession::CodeOf(s.Lda()));
    }
    void SetPassword(const std::string& pw) {
        // The password is handed over as input text ended by a newline, apart from the argument
        // list.
        auto r = RunZanadm({"password", m_inst.Sid()}, pw + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    TestInstallation m_inst;
};

// One logon attempt and the code it must end with; 0 means it must succeed.
struct LogonCase {
    const char* user;
    const char* password;
    int flag;
    int code;
};

// Each row gets a session of its own, so a refused logon leaves nothing behind for the next.
// EXPECT lets the remaining rows run after a mismatch.
void ExpectCodes(const std::vector<LogonCase>& cases, const std::string& connect) {
    for (const auto& c : cases) {
        TestSession s;
        EXPECT_EQ(s.LogOn(c.user, c.password, c.flag, connect), c.code)
            << c.user << "/" << c.password << " flag " << c.flag;
    }
}

TEST_F(AccountsTest, WithoutPasswordFileTheOwnerIsInternal) {
    // No instance: flag 0 is 1034, flag 1 attaches INTERNAL to the idle instance.
    ExpectCodes({{"internal", "", 0, 1034}, {"internal", "", 1, 0}, {"scott", "tiger", 1, 1034}},
                "");
    StartOpen();
    // With no password file INTERNAL gets in whatever password is given, and its name may be in
    // either case. The user scott has not been created here: an empty password gives 1005, any
    // other 1017.
    ExpectCodes({{"internal", "", 0, 0},
                 {"INTERNAL", "anything", 0, 0},
                 {"scott", "", 0, 1005},
                 {"scott", "tiger", 0, 1017}},
                "2:" + m_inst.Sid());
}

TEST_F(AccountsTest, WithPasswordFileEmptyIs9317AndWrongIs1031) {
    SetPassword("Hidden-1");
    // Flag 1 is used before an instance runs, which shows that the password is checked even for
    // the idle instance.
    ExpectCodes(
        {{"internal", "", 1, 9317}, {"internal", "wrong", 1, 1031}, {"internal", "Hidden-1", 1, 0}},
        "");
    StartOpen("Hidden-1");
    ExpectCodes(
        {{"internal", "", 0, 9317}, {"internal", "wrong", 0, 1031}, {"internal", "Hidden-1", 0, 0}},
        "2:" + m_inst.Sid());
    // Searches the raw bytes of the password file: the password must not be stored as plain text.
    auto file = common::ReadSmallFile(m_inst.DbFile("pwd" + m_inst.Sid() + ".zan"), 4096);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->find("Hidden-1"), std::string::npos);
}

TEST_F(AccountsTest, OtherAccountsAreCheckedAgainstTheUserTable) {
    StartOpen();
    TestSession admin;
    ASSERT_EQ(admin.LogOn("internal", "", 0), 0);
    ASSERT_EQ(admin.Exec("CREATE USER scott IDENTIFIED BY tiger"), 0);
    // User names match in either case. A wrong password and an unknown user both give 1017, so the
    // answer does not tell which names exist.
    ExpectCodes({{"scott", "tiger", 0, 0},
                 {"SCOTT", "tiger", 0, 0},
                 {"scott", "lion", 0, 1017},
                 {"scott", "", 0, 1005},
                 {"nobody", "x", 0, 1017}},
                "");
    TestSession scott;
    ASSERT_EQ(scott.LogOn("scott", "tiger", 0), 0);
    // Logging on is not enough for administrative work: both the checkpoint and the shutdown are
    // refused with 1031.
    EXPECT_EQ(scott.Exec("ALTER SYSTEM CHECKPOINT"), 1031);
    EXPECT_EQ(scott.Shutdown(ZAN_SHUTDOWN_ABORT), 1031);
}

TEST_F(AccountsTest, ConnectStringsNameTheInstance) {
    StartOpen();
    // A well-formed name without a running instance gives 1034, while a name with path parts or
    // another form of connect string gives 12154. Instance names become part of the socket's file
    // name, so path parts must not get through.
    ExpectCodes({{"internal", "", 0, 0}}, "2:" + m_inst.Sid());
    ExpectCodes({{"internal", "", 0, 1034}}, "2:OTHER");
    ExpectCodes({{"internal", "", 0, 12154}}, "2:../../etc");
    ExpectCodes({{"internal", "", 0, 12154}}, "tcp:host");
}

TEST_F(AccountsTest, AnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    StartOpen();
    // The switch of user happens in a child, because a process that has given up root cannot take
    // it back for the tests that follow.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is changed first, since setuid takes away the right to change it. The child
        // leaves by _exit throughout, so that it does not run the parent's destructors and remove
        // the installation.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        unsigned char lda[ZAN_LDA_SIZE] = {}, hda[ZAN_HDA_SIZE] = {};
        zan_logon(lda, hda, "internal", -1, "", -1, 0);
        ::_exit(TestSession::CodeOf(lda) == 1031 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // WIFEXITED comes first because the exit status has no meaning for a child ended by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(AccountsTest, FailedLogonsAreAnsweredLaterEachTimeWithoutHoldingOthersUp) {
    SetPassword("Hidden-1");
    StartOpen("Hidden-1");
    TestSession admin;
    // This session logs on before any wrong guess, so that it is ready to query while the fourth
    // answer is held.
    ASSERT_EQ(admin.LogOn("internal", "Hidden-1", 0), 0);
    const auto start = std::chrono::steady_clock::now();
    for (const char* wrong : {"guess-1", "guess-2", "guess-3"}) {
        TestSession s;
        EXPECT_EQ(s.LogOn("internal", wrong, 0), 1031);
    }
    // 100 + 200 + 400 ms at least.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));

    // The fourth is held 800 ms; meanwhile the instance serves the others.
    std::atomic<bool> answered{false};
    std::thread guesser([&] {
        // In a process of its own: the library serves one call of a process at a time.
        const ToolResult r = RunZanadm({"state", m_inst.Sid()}, "guess-4\n");
        EXPECT_NE(r.exitCode, 0) << r.Output();
        answered = true;
    });
    // Gives the guess time to reach the instance and still leaves about 500 of its 800 ms for the
    // query below.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<client::TextRow> rows;
    EXPECT_EQ(admin.Query("SELECT status FROM v$instance", &rows), 0);
    EXPECT_FALSE(answered) << "the held answer came before the other session's";
    // The thread uses locals of this test by reference, so it must end before they do.
    guesser.join();
    EXPECT_TRUE(answered);
    // A logon that succeeds starts the count afresh.
    TestSession right;
    EXPECT_EQ(right.LogOn("internal", "Hidden-1", 0), 0);
}

// A listener another account runs at the instance's socket: it counts the
// bytes sent to it. It binds as root (the socket file is root's) and listens
// as the account, or makes the run folder and socket as the account.
class FakeListener {
  public:
    // The parent returns at once with the read end of the pipe, and the child stays in here until
    // it exits. The child sends 'L' when it listens, then the byte count as decimal text, and its
    // exit closes the pipe.
    FakeListener(const testsupport::SecondAccount& account, const std::string& socketPath,
                 bool bindAsAccount) {
        if (::pipe(m_pipe) != 0) return;
        m_pid = ::fork();
        if (m_pid != 0) {
            ::close(m_pipe[1]);
            return;
        }
        ::close(m_pipe[0]);
        // Groups, then gid, then uid: once the uid has changed, the process may no longer change
        // the other two.
        const auto become = [&] {
            return ::setgroups(0, nullptr) == 0 && ::setgid(account.Gid()) == 0 &&
                   ::setuid(account.Uid()) == 0;
        };
        // Switching before bind makes the socket file the account's; switching after it leaves the
        // file root's with the account's process behind it.
        if (bindAsAccount && !become()) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
        ::unlink(socketPath.c_str());
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::chmod(socketPath.c_str(), 0600) != 0)
            ::_exit(3);
        if (!bindAsAccount && !become()) ::_exit(2);
        // Listening starts before the 'L' is sent, so a client that waits for Listening() finds a
        // socket that takes connections.
        if (::listen(fd, 4) != 0) ::_exit(4);
        (void)!::write(m_pipe[1], "L", 1);  // listening
        long received = 0;
        pollfd p{fd, POLLIN, 0};
        // Waits up to 5 s for a connection and 2 s for each further piece of data. With no
        // connection the count stays 0.
        if (::poll(&p, 1, 5000) == 1) {
            const int c = ::accept(fd, nullptr, nullptr);
            char buf[4096];
            for (;;) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 2000) != 1) break;
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                received += n;
            }
        }
        const std::string count = std::to_string(received);
        (void)!::write(m_pipe[1], count.data(), count.size());
        ::_exit(0);
    }
    ~FakeListener() {
        // Received sets m_pid to -1 after reaping the child, so a process number that may have
        // been reused is not killed here.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_pipe[0] >= 0) ::close(m_pipe[0]);
    }
    // Returns true once the listener listens.
    bool Listening() {
        // Blocks until the child writes or exits; an exit before the 'L' ends the pipe, and the
        // answer is false.
        char c = 0;
        return m_pid > 0 && ::read(m_pipe[0], &c, 1) == 1 && c == 'L';
    }
    // Returns the bytes the listener was sent, after it ended; -1 when it did not say.
    long Received() {
        // Call Listening() first, or the 'L' would still stand before the digits and std::stol
        // would throw. The loop ends when the child's exit closes the pipe.
        std::string text;
        char buf[32];
        ssize_t n;
        while ((n = ::read(m_pipe[0], buf, sizeof buf)) > 0)
            text.append(buf, static_cast<size_t>(n));
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return text.empty() ? -1 : std::stol(text);
    }

  private:
    pid_t m_pid = -1;
    int m_pipe[2] = {-1, -1};
};

TEST_F(AccountsTest, ThePasswordGoesOnlyToTheInstallationsOwnInstance) {
    testsupport::SecondAccount account;
    ZR_REQUIRE_SECOND_ACCOUNT(account);
    SetPassword("Secret-7");
    const std::string run = m_inst.Home() + "/run";
    // The account may pass through to the run folder, as to any folder of a machine.
    const std::string base = std::filesystem::path(m_inst.Home()).parent_path().string();
    ASSERT_EQ(::chmod(base.c_str(), 0711), 0);
    const std::string socketPath = run + "/" + m_inst.Sid() + ".sock";
    // In the first case only the listening process is foreign, as folder and socket file are
    // root's. In the second, both belong to the account.
    struct Case {
        const char* name;
        bool runFolderOfTheAccount;  // else root's, as the installation
        bool bindAsAccount;
    } cases[] = {
        {"the account listens on root's socket in root's run folder", false, false},
        {"the account's socket in the account's run folder", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Done before the listener is forked, because in the second case the account needs its own
        // folder to create the socket in.
        ASSERT_EQ(::chown(run.c_str(), c.runFolderOfTheAccount ? account.Uid() : 0,
                          c.runFolderOfTheAccount ? account.Gid() : 0),
                  0);
        FakeListener fake(account, socketPath, c.bindAsAccount);
        ASSERT_TRUE(fake.Listening());
        TestSession s;
        EXPECT_EQ(s.LogOn("internal", "Secret-7", 0), 9301);
        const std::string text = s.ErrorText(9301);
        EXPECT_NE(text.find(account.Name()), std::string::npos) << text;
        EXPECT_NE(text.find("nothing was sent"), std::string::npos) << text;
        EXPECT_EQ(fake.Received(), 0) << "the listener was sent something";
        ::unlink(socketPath.c_str());
    }
    // The folder goes back to root before the real instance starts and puts its own socket there.
    ASSERT_EQ(::chown(run.c_str(), 0, 0), 0);

    // The instance's own socket: refused while others can write its folder, else served.
    StartOpen("Secret-7");
    // Only the folder's mode differs between the refusal here and the success below, so the mode
    // alone must cause the 9301.
    ASSERT_EQ(::chmod(run.c_str(), 0777), 0);
    {
        TestSession s;
        EXPECT_EQ(s.LogOn("internal", "Secret-7", 0), 9301);
    }
    ASSERT_EQ(::chmod(run.c_str(), 0700), 0);
    TestSession s;
    EXPECT_EQ(s.LogOn("internal", "Secret-7", 0), 0);
}

}  // namespace
}  // namespace zantir::testing
