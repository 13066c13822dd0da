/*
 * Starts a child process with its three standard streams on pipes and serves them all from one
 * poll loop. The loop ends when both outputs reach end of file; only then is the child waited for
 * and its status turned into an exit code. Pipe objects own the descriptors, so an early return
 * closes them too. SIGPIPE is blocked only after the spawn, so the child does not inherit that
 * mask.
 */
#include "tests/support/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

extern char** environ;

namespace testsupport {
namespace {

// A pipe whose ends close with it.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        // Close-on-exec keeps the pipe's own descriptors out of the child; the copies dup2 makes
        // at 0, 1 and 2 lose the flag and stay. Otherwise the child would hold the write end of
        // its own input and never read its end.
        if (::pipe2(fd, O_CLOEXEC) != 0) fd[0] = fd[1] = -1;
    }
    ~Pipe() {
        for (int& f : fd) Close(f);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool ok() const { return fd[0] >= 0; }
    // Resets the caller's variable to -1, so a second Close, as from the destructor, does nothing.
    static void Close(int& f) {
        if (f >= 0) ::close(f);
        f = -1;
    }
};

// SIGPIPE held back while the child's input is written: a tool that exits before reading it
// all must not end the test program.
class HeldSigpipe {
  public:
    HeldSigpipe() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigpending(&m_pending);
        // A SIGPIPE pending before this object existed is not ours to take, so the destructor
        // leaves it.
        m_bWasPending = sigismember(&m_pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~HeldSigpipe() {
        // Takes away the SIGPIPE our own writes raised, before the old mask lets it through.
        sigpending(&m_pending);
        if (!m_bWasPending && sigismember(&m_pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            sigtimedwait(&m_pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    HeldSigpipe(const HeldSigpipe&) = delete;
    HeldSigpipe& operator=(const HeldSigpipe&) = delete;

  private:
    sigset_t m_pipe{};
    sigset_t m_old{};
    sigset_t m_pending{};
    bool m_bWasPending = false;
};

}  // namespace

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input, const std::string& folder) {
    ToolResult result;
    Pipe in, out, err;
    if (!in.ok() || !out.ok() || !err.ok()) return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    // File actions run in the child before the program is loaded, so a relative program path is
    // resolved from folder.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of all, which must not change between here and the spawn.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held the write ends of the outputs, its reads would never reach end of
    // file.
    Pipe::Close(in.fd[0]);
    Pipe::Close(out.fd[1]);
    Pipe::Close(err.fd[1]);
    if (spawned != 0) return result;

    // Input and output at once: a tool may answer before it has read all it was given.
    HeldSigpipe held;
    std::size_t written = 0;
    if (input.empty())
        Pipe::Close(in.fd[1]);
    else
        ::fcntl(in.fd[1], F_SETFL, O_NONBLOCK);  // a write takes only what the pipe has room for
    for (;;) {
        // Built anew each round, since closed ends have become -1, and poll skips negative
        // descriptors.
        pollfd fds[3] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}, {in.fd[1], POLLOUT, 0}};
        if (fds[0].fd < 0 && fds[1].fd < 0) break;
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                Pipe::Close(i == 0 ? out.fd[0] : err.fd[0]);
            else
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            const ssize_t n = ::write(in.fd[1], input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            // EINTR and EAGAIN wait for the next round. Another error, such as EPIPE from a tool
            // that has exited, drops the rest of the input. If 65536 of 100000 bytes fit, the next
            // write offers 34464.
            if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == input.size())
                Pipe::Close(in.fd[1]);
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; an end by SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace testsupport
