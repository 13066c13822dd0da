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
    std::vector<std::string> args = {program,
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
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int paramsFd = ParameterFile(options.params);
    if (paramsFd < 0)
        return CannotStart(std::string("cannot pass the parameters: ") + std::strerror(errno));
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) {
        ::close(paramsFd);
        return CannotStart("cannot create the start-up pipe");
    }
    // The write end goes high too, so that laying out 3 and 4 overwrites neither.
    int high = ::fcntl(pipefd[1], F_DUPFD_CLOEXEC, kFirstFreeFd);
    ::close(pipefd[1]);
    pipefd[1] = high;
    if (high < 0) {
        ::close(pipefd[0]);
        ::close(paramsFd);
        return CannotStart("cannot lay out the start-up pipe");
    }
    pid_t child = ::fork();
    if (child < 0) {
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        ::close(paramsFd);
        return CannotStart("cannot fork");
    }
    if (child == 0) {
        // Detach twice so the server outlives the caller and is never its zombie.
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
        if (::dup2(pipefd[1], kStatusFd) < 0 || ::dup2(paramsFd, kParamsFd) < 0) ::_exit(127);
        ::close_range(kParamsFd + 1, ~0U, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    ::close(paramsFd);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    // The server answers with one reply frame, then closes the pipe.
    common::FrameBuffer input;
    std::string payload;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(CallTimeoutMs());
    ErrorStack result = CannotStart("the instance server ended during start-up");
    for (;;) {
        if (input.Take(&payload) == common::FrameStatus::Frame) {
            if (auto reply = common::DecodeReply(payload)) result = reply->error;
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result = CannotStart("the instance server did not answer in time");
            break;
        }
        pollfd p{pipefd[0], POLLIN, 0};
        int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) continue;
        char buf[4096];
        ssize_t r = ::read(pipefd[0], buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        input.Append(std::string_view(buf, static_cast<size_t>(r)));
    }
    ::close(pipefd[0]);
    return result;
}

}  // namespace zantir::client
