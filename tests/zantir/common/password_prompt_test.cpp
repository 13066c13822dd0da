/*
 * Checks that a password is read without being echoed and that the process is protected once it
 * has read one. A pseudo-terminal plays the user's screen and keyboard: a second thread waits in
 * the prompt while the test types on the master side and then looks at what was shown. End of
 * input is tried on a plain pipe, and the lasting change to the process in a forked child.
 */
#include "zancommon/password_prompt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>

namespace zantir::common {
namespace {

// A pseudo-terminal: what the program reads is written to m_nMaster, and
// what it echoes or prompts comes back there.
class PseudoTerminal {
  public:
    PseudoTerminal() { m_bOpen = ::openpty(&m_nMaster, &m_nSlave, nullptr, nullptr, nullptr) == 0; }
    // The descriptors are closed only if openpty delivered them.
    ~PseudoTerminal() {
        if (m_bOpen) {
            ::close(m_nMaster);
            ::close(m_nSlave);
        }
    }
    // A copy would close the same descriptors a second time.
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Returns everything the terminal shows so far.
    std::string Shown() const {
        std::string out;
        // Without O_NONBLOCK the loop would hang once the output is used up. Reading also removes
        // the bytes, so a second call returns just what came after the first.
        const int flags = ::fcntl(m_nMaster, F_GETFL);
        ::fcntl(m_nMaster, F_SETFL, flags | O_NONBLOCK);
        char buf[256];
        for (ssize_t n; (n = ::read(m_nMaster, buf, sizeof buf)) > 0;)
            out.append(buf, static_cast<size_t>(n));
        ::fcntl(m_nMaster, F_SETFL, flags);
        return out;
    }

    bool m_bOpen = false;
    int m_nMaster = -1;
    int m_nSlave = -1;
};

TEST(PasswordPrompt, TheTerminalShowsThePromptButNotThePassword) {
    struct Case {
        const char* typed;
        std::optional<std::string> read;
    };
    // An empty line is a valid answer, an empty string. In the last case only the text before the
    // first newline is the password.
    const Case cases[] = {{"s3cret\n", "s3cret"}, {"\n", ""}, {"two words\nnext\n", "two words"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        PseudoTerminal pty;
        ASSERT_TRUE(pty.m_bOpen);
        termios before{};
        ASSERT_EQ(::tcgetattr(pty.m_nSlave, &before), 0);
        // Echo has to be on at the start, or finding it off later would prove nothing.
        ASSERT_NE(before.c_lflag & ECHO, 0u);
        const std::string typed = c.typed;
        // Typed ahead of the prompt, the line is discarded when echo goes off;
        // so the test types once echo is off, from a second thread.
        std::optional<std::string> read;
        std::thread reader(
            [&] { read = ReadTerminalLineQuietly(pty.m_nSlave, pty.m_nSlave, "Password: "); });
        bool echoOff = false;
        // Polls once a millisecond for up to 10000 rounds, about ten seconds, before giving up.
        for (int i = 0; i < 10000 && !echoOff; ++i) {
            termios now{};
            echoOff = ::tcgetattr(pty.m_nSlave, &now) == 0 && (now.c_lflag & ECHO) == 0;
            if (!echoOff) ::usleep(1000);
        }
        // Not an ASSERT: returning here would destroy a thread that is still joinable, which ends
        // the whole program.
        EXPECT_TRUE(echoOff);
        EXPECT_EQ(::write(pty.m_nMaster, typed.data(), typed.size()),
                  static_cast<ssize_t>(typed.size()));
        // The join comes first because the reader thread writes the variable that is compared
        // next.
        reader.join();
        EXPECT_EQ(read, c.read);
        const std::string shown = pty.Shown();
        EXPECT_NE(shown.find("Password: "), std::string::npos) << shown;
        // An empty string is found at position 0 of any text, so the search would fail for the
        // empty password.
        if (!c.read->empty()) {
            EXPECT_EQ(shown.find(*c.read), std::string::npos) << shown;
        }
        termios after{};
        ASSERT_EQ(::tcgetattr(pty.m_nSlave, &after), 0);
        EXPECT_NE(after.c_lflag & ECHO, 0u) << "echo is back on";
    }
}

TEST(PasswordPrompt, NothingReadIsNoPassword) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    // With the write end closed the read meets the end of input at once. That gives no value,
    // unlike the empty string for a bare newline.
    EXPECT_EQ(ReadTerminalLineQuietly(fds[0], fds[0], ""), std::nullopt);
    ::close(fds[0]);
}

TEST(PasswordPrompt, AToolThatReadsAPasswordIsNoLongerDumpable) {
    // In a child of its own: the mark lasts for the rest of the process.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child reports through its exit code, because an assertion failing in it would not reach
    // the parent's test result.
    if (pid == 0) {
        int in[2];
        if (::pipe(in) != 0 || ::write(in[1], "Typed-1\n", 8) != 8) ::_exit(2);
        ::close(in[1]);
        // ReadPassword is given no descriptor, so the pipe takes the place of standard input.
        if (::dup2(in[0], STDIN_FILENO) < 0) ::_exit(2);
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 1) ::_exit(3);  // dumpable before
        const std::optional<std::string> typed = ReadPassword("");
        if (!typed || *typed != "Typed-1") ::_exit(4);
        ::_exit(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: set-up, 3: not dumpable before, 4: not read, "
                                         "5: still dumpable";
}

}  // namespace
}  // namespace zantir::common
