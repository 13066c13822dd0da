#include "server_launcher.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <vector>

#include "connection.h"
#include "zancommon/file_util.h"
#include "zancommon/protocol.h"
#include "zancommon/wire.h"

namespace zantir::client {
namespace {

// The fd on which zantird writes its start-up answer, and the one from which
// it reads its parameter text (a file, so that no length limit of a command
// line applies).
constexpr int kStatusFd = 3;
constexpr int kParamsFd = 4;
// Descriptors below this are the child's to lay out.
constexpr int kFirstFreeFd = 10;

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Returns a descriptor of an unnamed file holding text, read from its start,
// at kFirstFreeFd or above; -1 on failure.
int ParameterFile(const std::string& text) {
    int fd = ::memfd_create("zantird-params", MFD_CLOEXEC);
    if (fd < 0) return -1;
    if (!WriteAll(fd, text) || ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeFd);
    ::close(fd);
    return high;
}

ErrorStack CannotStart(std::string detail) {
    ErrorStack e = CatalogError(err::kCannotStart);
    e.lines.push_back(FormatZanLine(err::kCannotStart, detail));
    return e;
}

bool IsExecutable(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

// Returns the command line of program serving options' SID.
std::vector<std::string> ServerArguments(const std::string& program, const LaunchOptions& options) {
    return {program,
            "--sid",
            options.sid,
            "--home",
            options.home,
            "--control",
            options.dbFolder,
            "--status-fd",
            std::to_string(kStatusFd),
            "--params-fd",
            std::to_string(kParamsFd)};
}

// The descriptors the server is started with: its parameter text and the
// pipe of its start-up answer.
struct StartupFds {
    int params = -1;
    int answerRead = -1;
    int answerWrite = -1;
};

// Opens the parameter file holding params and the start-up pipe into *fds. Returns 0, or
// kCannotStart with nothing left open.
ErrorStack OpenStartupFds(const std::string& params, StartupFds* fds) {
    fds->params = ParameterFile(params);
    if (fds->params < 0)
        return CannotStart(std::string("cannot pass the parameters: ") + std::strerror(errno));
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) {
        ::close(fds->params);
        return CannotStart("cannot create the start-up pipe");
    }
    // The write end goes high too, so that laying out 3 and 4 overwrites neither.
    int high = ::fcntl(pipefd[1], F_DUPFD_CLOEXEC, kFirstFreeFd);
    ::close(pipefd[1]);
    if (high < 0) {
        ::close(pipefd[0]);
        ::close(fds->params);
        return CannotStart("cannot lay out the start-up pipe");
    }
    fds->answerRead = pipefd[0];
    fds->answerWrite = high;
    return ErrorStack{};
}

// In the forked child: detaches twice, so that the server outlives the caller and is never its
// zombie, lays out the server's descriptors and runs argv. Makes only async-signal-safe calls;
// never returns.
[[noreturn]] void RunDetachedServer(char* const* argv, const StartupFds& fds) {
    ::setsid();
    // The server starts with no signal of the caller's blocked or ignored.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) ::sigaction(sig, &dfl, nullptr);
    pid_t server = ::fork();
    if (server != 0) ::_exit(server < 0 ? 1 : 0);
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
    }
    if (::dup2(fds.answerWrite, kStatusFd) < 0 || ::dup2(fds.params, kParamsFd) < 0) ::_exit(127);
    ::close_range(kParamsFd + 1, ~0U, 0);
    ::execv(argv[0], argv);
    ::_exit(127);
}

// Reads the server's one reply frame from fd, which it closes after. Returns the server's
// start-up error (0 when it started), or kCannotStart when it ended without an answer or did not
// answer within the call time-out.
ErrorStack ReadStartupAnswer(int fd) {
    common::FrameBuffer input;
    std::string payload;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(CallTimeoutMs());
    for (;;) {
        if (input.Take(&payload) == common::FrameStatus::Frame) {
            if (auto reply = common::DecodeReply(payload)) return reply->error;
            return CannotStart("the instance server ended during start-up");
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return CannotStart("the instance server did not answer in time");
        pollfd p{fd, POLLIN, 0};
        int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) continue;
        char buf[4096];
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return CannotStart("the instance server ended during start-up");
        input.Append(std::string_view(buf, static_cast<size_t>(r)));
    }
}

}  // namespace

std::string FindServerProgram(const std::string& home) {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&FindServerProgram), &info) != 0 &&
        info.dli_fname != nullptr) {
        std::string lib(info.dli_fname);
        auto slash = lib.find_last_of('/');
        std::string beside =
            slash == std::string::npos ? "zantird" : lib.substr(0, slash + 1) + "zantird";
        if (IsExecutable(beside)) return beside;
    }
    if (!home.empty()) {
        std::string installed = common::JoinPath(common::JoinPath(home, "bin"), "zantird");
        if (IsExecutable(installed)) return installed;
    }
    return {};
}

ErrorStack LaunchServer(const LaunchOptions& options) {
    if (options.home.empty()) return CannotStart("ZANTIR_HOME is not set");
    std::string program = FindServerProgram(options.home);
    if (program.empty())
        return CannotStart("no zantird beside the client library or in ZANTIR_HOME/bin");

    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are made.
    std::vector<std::string> args = ServerArguments(program, options);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    StartupFds fds;
    if (ErrorStack e = OpenStartupFds(options.params, &fds); !e.ok()) return e;

    pid_t child = ::fork();
    if (child < 0) {
        ::close(fds.answerRead);
        ::close(fds.answerWrite);
        ::close(fds.params);
        return CannotStart("cannot fork");
    }
    if (child == 0) RunDetachedServer(argv.data(), fds);
    ::close(fds.answerWrite);
    ::close(fds.params);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ErrorStack result = ReadStartupAnswer(fds.answerRead);
    ::close(fds.answerRead);
    return result;
}

}  // namespace zantir::client
