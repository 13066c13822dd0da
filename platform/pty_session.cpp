/*
 * Runs a child program on a pseudo-terminal and gathers its output in one growing string. The
 * constructor forks the child onto the slave side; the master side stays here for typing and
 * reading. Output is taken in only while a wait or read is running, since each of them goes
 * through ReadSome.
 */
#include "platform/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace platform {

namespace {

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

PtySession::PtySession(const std::string& program, const std::vector<std::string>& args,
                       int columns) {
    m_nMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_nMaster < 0 || grantpt(m_nMaster) != 0 || unlockpt(m_nMaster) != 0) return;
    const char* slaveName = ptsname(m_nMaster);
    if (!slaveName) return;
    const std::string slave = slaveName;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    // Built before fork, so the child allocates nothing between fork and execv.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return;
    if (pid == 0) {
        // TIOCSCTTY below needs a session leader without a controlling terminal, which setsid
        // makes of the child.
        setsid();
        const int fd = open(slave.c_str(), O_RDWR);
        if (fd < 0) _exit(127);
        ioctl(fd, TIOCSCTTY, 0);
        ioctl(fd, TIOCSWINSZ, &size);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        if (fd > 2) close(fd);
        close(m_nMaster);
        execv(program.c_str(), argv.data());
        // A failed execv shows only later, as exit code 127 from Finish; ok() is true all the
        // same.
        _exit(127);
    }
    m_nPid = pid;
}

PtySession::~PtySession() {
    if (m_nPid > 0) {
        kill(m_nPid, SIGKILL);
        waitpid(m_nPid, nullptr, 0);
    }
    if (m_nMaster >= 0) close(m_nMaster);
}

bool PtySession::ReadSome(int ms) {
    pollfd p{m_nMaster, POLLIN, 0};
    const int ready = poll(&p, 1, ms);
    // A timeout returns true, since the output has not ended; a poll error returns false.
    if (ready <= 0) return ready == 0;
    char buffer[4096];
    const ssize_t n = read(m_nMaster, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO: the program closed its terminal
    m_strScreen.append(buffer, static_cast<std::size_t>(n));
    return true;
}

bool PtySession::WaitFor(const std::string& text, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Searched before reading, so text that an earlier read brought in is found at once.
        const std::size_t at = m_strScreen.find(text, m_nSeen);
        if (at != std::string::npos) {
            m_nSeen = at + text.size();
            return true;
        }
        if (Since(start) > seconds || !ReadSome(100)) return false;
    }
}

void PtySession::Type(const std::string& line) {
    const std::string keys = line + "\n";
    if (write(m_nMaster, keys.data(), keys.size()) < 0) return;  // the program has gone
}

void PtySession::EndInput() {
    const char eof = 4;
    if (write(m_nMaster, &eof, 1) < 0) return;  // the program has gone
}

int PtySession::Finish(double seconds) {
    const auto start = std::chrono::steady_clock::now();
    while (Since(start) < seconds) {
        int status = 0;
        const pid_t done = waitpid(m_nPid, &status, WNOHANG);
        if (done == m_nPid) {
            while (ReadSome(50)) {
            }
            // Already reaped: the destructor must not signal a pid that may be in use again. ok()
            // is false from here.
            m_nPid = -1;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // A program ended by SIGKILL (9) gives 137.
            return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        }
        if (!ReadSome(100)) {
            // The terminal closed; the program is about to end.
            usleep(10000);
        }
    }
    // The child is left running here; the destructor kills it.
    return -1;
}

}  // namespace platform
