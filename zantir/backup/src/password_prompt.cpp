/*
 * Reads one password line, with the prompt and echo control used when standard input is a terminal
 * and a plain line read when it is not.
 */
#include "password_prompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>

namespace zantir::backup {
namespace {

// Turns echo off on a terminal for its lifetime.
class EchoOff {
  public:
    explicit EchoOff(int fd) : m_fd(fd) {
        m_bRestore = tcgetattr(fd, &m_old) == 0;
        if (!m_bRestore) return;
        termios quiet = m_old;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // TCSAFLUSH also discards input that was typed but not yet read.
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    ~EchoOff() {
        if (m_bRestore) tcsetattr(m_fd, TCSAFLUSH, &m_old);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    int m_fd;
    termios m_old{};
    bool m_bRestore = false;
};

}  // namespace

std::optional<std::string> ReadPassword(const std::string& prompt) {
    std::string line;
    if (!isatty(STDIN_FILENO)) {
        if (!std::getline(std::cin, line)) return std::nullopt;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, prompt.data(), prompt.size());
    bool got = false;
    {
        // Lives for this block, so echo is back on before the newline below is written, also when
        // the input ends early.
        EchoOff quiet(STDIN_FILENO);
        char c = 0;
        while (read(STDIN_FILENO, &c, 1) == 1) {
            got = true;
            if (c == '\n') break;
            line += c;
        }
    }
    written = write(STDERR_FILENO, "\n", 1);
    // Enter alone sets got and returns an empty password; nullopt means the input ended before a
    // single character.
    if (!got) return std::nullopt;
    return line;
}

}  // namespace zantir::backup
