// zantird: one instance of a Zantir database, serving its sessions on a Unix
// socket in the installation's run folder. Started by the client library.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "request_handler.h"
#include "socket_server.h"
#include "zancommon/file_util.h"
#include "zancommon/install.h"
#include "zancommon/installation_owner.h"
#include "zancommon/param_text.h"
#include "zancommon/protocol.h"
#include "zanengine/instance.h"

namespace {

namespace err = zantir::err;
using zantir::ErrorStack;

struct Options {
    std::string sid, home, dbFolder;
    int statusFd = -1;
    int paramsFd = -1;
};

// Longest parameter text read; far beyond any honest parameter file.
constexpr size_t kMaxParamsBytes = 16u << 20;

int g_stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_stopPipe[1], &c, 1);
}

ErrorStack StartError(uint16_t detailCode, std::string detail) {
    ErrorStack e = zantir::CatalogError(err::kCannotStart);
    e.lines.push_back(zantir::FormatZanLine(detailCode, detail));
    return e;
}

// Tells the starter how the start went; after this the pipe is closed.
void Report(Options& opt, const ErrorStack& result) {
    if (opt.statusFd < 0) return;
    zantir::common::ReplyMsg reply;
    reply.error = result;
    std::string frame = zantir::common::EncodeReply(reply);
    const char* p = frame.data();
    size_t left = frame.size();
    while (left > 0) {
        ssize_t n = ::write(opt.statusFd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    ::close(opt.statusFd);
    opt.statusFd = -1;
}

bool ParseOptions(int argc, char** argv, Options* opt) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        std::string value = argv[i + 1];
        if (key == "--sid")
            opt->sid = value;
        else if (key == "--home")
            opt->home = value;
        else if (key == "--control")
            opt->dbFolder = value;
        else if (key == "--params-fd")
            opt->paramsFd = std::atoi(value.c_str());
        else if (key == "--status-fd")
            opt->statusFd = std::atoi(value.c_str());
        else
            return false;
    }
    return (argc % 2) == 1;
}

// Makes sure the run folder exists and is its owner's alone.
ErrorStack PrepareRunFolder(const std::string& run) {
    if (::mkdir(run.c_str(), 0700) != 0 && errno != EEXIST)
        return StartError(err::kRunFolder,
                          "cannot create run folder '" + run + "': " + std::strerror(errno));
    struct stat st {};
    if (::lstat(run.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return StartError(err::kRunFolder, "run folder '" + run + "' is not a folder of this user");
    if ((st.st_mode & 077) != 0 && ::chmod(run.c_str(), 0700) != 0)
        return StartError(err::kRunFolder, "cannot restrict run folder '" + run + "'");
    return {};
}

// Takes the instance lock; it is released by the kernel however the process ends.
ErrorStack TakeLock(const std::string& path, int* fdOut) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return StartError(err::kRunFolder,
                          "cannot open lock '" + path + "': " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return zantir::CatalogError(err::kAlreadyRunning);
    }
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        ::close(fd);
        return StartError(err::kRunFolder, "cannot write lock '" + path + "'");
    }
    *fdOut = fd;
    return {};
}

// Reads the parameter text the starter left in fd, then closes it.
ErrorStack ReadParameterText(int fd, std::string* out) {
    out->clear();
    if (fd < 0) return StartError(err::kParameterError, "no parameter text given");
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            return StartError(err::kParameterError,
                              std::string("cannot read the parameter text: ") + std::strerror(err));
        }
        if (n == 0) break;
        out->append(buf, static_cast<size_t>(n));
        if (out->size() > kMaxParamsBytes) {
            ::close(fd);
            return StartError(err::kParameterError, "the parameter text is longer than " +
                                                        std::to_string(kMaxParamsBytes) + " bytes");
        }
    }
    ::close(fd);
    return {};
}

}  // namespace

constexpr const char* kUsage =
    "usage: zantird (-h | --help | --version)\n"
    "The instance server of a Zantir database, started by the client library libzanclnt\n"
    "(zanadm start, zanrecover) with the parameters of init<SID>.zan; never from a shell.\n"
    "Started any other way it exits with status 2.\n";

int main(int argc, char** argv) {
    // Answered whoever asks; nothing else runs without the starter's descriptors.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("zantird " ZR_VERSION "\n", stdout);
        return 0;
    }
    Options opt;
    if (!ParseOptions(argc, argv, &opt)) {
        Report(opt, StartError(err::kCannotStart, "zantird is started by the client library only"));
        return 2;
    }
    if (!zantir::common::IsValidSid(opt.sid) || opt.home.empty() || opt.dbFolder.empty()) {
        Report(opt, StartError(err::kCannotStart,
                               "instance name, installation or database folder missing"));
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    // A write past the file size limit fails (EFBIG) and is reported as a failed
    // write, as on a full disk, instead of ending the instance.
    ::signal(SIGXFSZ, SIG_IGN);

    // The instance writes where its parameters say with the rights of whoever
    // starts it: never with rights beyond those of the installation's owner.
    if (auto why = zantir::common::ForeignOwnerMessage({opt.dbFolder, opt.home}, "zantird",
                                                       "zanadm start " + opt.sid);
        !why.empty()) {
        Report(opt, StartError(err::kInsufficientPrivileges, why));
        return 1;
    }
    std::string run = zantir::common::RunFolder(opt.home);
    if (auto e = PrepareRunFolder(run); !e.ok()) {
        Report(opt, e);
        return 1;
    }
    int lockFd = -1;
    if (auto e = TakeLock(zantir::common::LockPath(opt.home, opt.sid), &lockFd); !e.ok()) {
        Report(opt, e);
        return 1;
    }

    std::string text;
    if (auto e = ReadParameterText(opt.paramsFd, &text); !e.ok()) {
        Report(opt, e);
        return 1;
    }
    zantir::common::ParamList params;
    if (auto e = zantir::common::ParseParameterText(text, &params); !e.ok()) {
        Report(opt, e);
        return 1;
    }
    zantir::server::ServerLimits limits;
    if (auto e = zantir::server::ReadServerLimits(params, &limits); !e.ok()) {
        Report(opt, e);
        return 1;
    }
    zantir::Parameters engineParams;
    for (const auto& [n, v] : params) engineParams.Set(n, v);
    zantir::Instance engine(std::move(engineParams));

    zantir::server::RequestHandler handler({opt.sid, opt.home, opt.dbFolder}, engine, params,
                                           limits);
    zantir::server::SocketServer server(zantir::common::SocketPath(opt.home, opt.sid), handler,
                                        2 * limits.maxSessions + 16, limits.logonTimeoutMs);
    if (auto e = server.Listen(); !e.ok()) {
        Report(opt, e);
        return 1;
    }
    if (::pipe2(g_stopPipe, O_CLOEXEC) != 0) {
        Report(opt, StartError(err::kCannotStart, "cannot create the stop pipe"));
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);

    Report(opt, {});
    server.Run(g_stopPipe[0]);
    // Ends like an abort when stopped by a signal: nothing more is written, the
    // next open recovers from the redo.
    ::close(lockFd);
    return 0;
}
