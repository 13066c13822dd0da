#include "zancommon/password_prompt.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>

namespace zantir::common {
namespace {

// Turns echo off on a terminal for its lifetime.
class EchoOff {
  public:
    explicit EchoOff(int fd) : m_fd(fd) {
        m_bRestore = ::tcgetattr(fd, &m_old) == 0;
        if (!m_bRestore) return;
        termios quiet = m_old;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    ~EchoOff() {
        if (m_bRestore) ::tcsetattr(m_fd, TCSAFLUSH, &m_old);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    int m_fd;
    termios m_old{};
    bool m_bRestore = false;
};

void WriteText(int fd, const std::string& text) {
    [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
}

}  // namespace

std::optional<std::string> ReadTerminalLineQuietly(int fd, int promptFd,
                                                   const std::string& prompt) {
    WriteText(promptFd, prompt);
    std::string line;
    bool got = false;
    {
        EchoOff quiet(fd);
        char c = 0;
        while (::read(fd, &c, 1) == 1) {
            got = true;
            if (c == '\n') break;
            line += c;
        }
    }
    // The line feed typed was not echoed.
    WriteText(promptFd, "\n");
    if (!got) return std::nullopt;
    return line;
}

void KeepSecretsOutOfDumps() {
    (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);  // refused only on kernels without it
}

std::optional<std::string> ReadPassword(const std::string& prompt) {
    // From here on the tool holds a password until it ends.
    KeepSecretsOutOfDumps();
    if (::isatty(STDIN_FILENO)) {
        // The prompt goes to the terminal itself, not into a redirected
        // standard error.
        const int tty = ::open("/dev/tty", O_WRONLY | O_CLOEXEC);
        auto line = ReadTerminalLineQuietly(STDIN_FILENO, tty >= 0 ? tty : STDERR_FILENO, prompt);
        if (tty >= 0) ::close(tty);
        return line;
    }
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace zantir::common
