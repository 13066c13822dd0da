#include "console/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace console {

namespace {

constexpr int kDefaultColumns = 80;

// Echo off on a terminal for the life of the object, the settings put back after.
class EchoOff {
  public:
    explicit EchoOff(int fd) : m_nFd(fd) {
        if (tcgetattr(fd, &m_saved) != 0) return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;  // the line end still shows, so the next line starts afresh
        m_bChanged = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (m_bChanged) (void)tcsetattr(m_nFd, TCSAFLUSH, &m_saved);  // nothing more to do if not
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    int m_nFd;
    termios m_saved{};
    bool m_bChanged = false;
};

}  // namespace

Terminal::Terminal(int in, int out) : m_nIn(in), m_nOut(out) {}

bool Terminal::InputIsTerminal() const { return isatty(m_nIn) == 1; }

bool Terminal::OutputIsTerminal() const { return isatty(m_nOut) == 1; }

int Terminal::Columns() const {
    winsize size{};
    if (ioctl(m_nOut, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kDefaultColumns;
}

std::optional<std::string> Terminal::ReadLine() {
    // Byte by byte: what follows the line stays unread for whoever reads next.
    std::string line;
    for (;;) {
        char c = 0;
        const ssize_t n = read(m_nIn, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (line.empty()) return std::nullopt;
            break;
        }
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::optional<std::string> Terminal::ReadSecret() {
    if (!InputIsTerminal()) return ReadLine();
    EchoOff quiet(m_nIn);
    return ReadLine();
}

void Terminal::Write(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(m_nOut, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace console
