/*
 * Finds and kills the server of a temporary installation through its lock file, and turns that
 * installation's files into what the tests need. A server counts as running while another process
 * holds the lock, so KillServer polls ServerPid to learn when it has gone. StartupText supplies
 * the text that a session's start takes.
 */
#include "test_installation.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "zancommon/file_util.h"
#include "zancommon/install.h"
#include "zancommon/param_text.h"

namespace zantir::testing {

ToolResult RunZanadm(const std::vector<std::string>& args, const std::string& input) {
    return testsupport::RunTool(ZANADM_PATH, args, input);
}

namespace {

// Returns createOptions after the log size the tests expect, and clears the call
// timeout a test may have left behind.
std::vector<std::string> CreateOptions(testsupport::ScopedEnv& env,
                                       const std::vector<std::string>& createOptions) {
    env.Unset("ZANTIR_CALL_TIMEOUT");
    std::vector<std::string> options = {"--log-size", "262144"};
    options.insert(options.end(), createOptions.begin(), createOptions.end());
    return options;
}

}  // namespace

// m_env is declared before m_installation, so it already exists when CreateOptions clears the
// timeout, which happens before the installation is created.
TestInstallation::TestInstallation(const std::vector<std::string>& createOptions)
    : m_installation(m_env, ZANADM_PATH, 'T', CreateOptions(m_env, createOptions)) {}

// This body runs before the members are destroyed, so the server dies while its folder and
// environment still stand.
TestInstallation::~TestInstallation() { KillServer(SIGKILL); }

std::string TestInstallation::DbFile(const std::string& name) const {
    return m_installation.DbFile(name);
}

std::string TestInstallation::StartupText() const {
    auto text = common::ReadSmallFile(m_installation.InitFile(), 1 << 20);
    if (!text) return {};
    return common::FormatParameterText(common::ParseParameterFile(*text, nullptr));
}

pid_t TestInstallation::ServerPid() const {
    std::string path = common::LockPath(Home(), Sid());
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    pid_t pid = 0;
    // A refused shared lock means a holder exists; a granted one is released by the close and
    // leaves pid 0.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        char buf[32] = {};
        if (::pread(fd, buf, sizeof buf - 1, 0) > 0) pid = static_cast<pid_t>(std::atoi(buf));
    }
    ::close(fd);
    return pid;
}

void TestInstallation::KillServer(int signal) {
    pid_t pid = ServerPid();
    // kill with pid 0 would signal the test's own process group.
    if (pid <= 0) return;
    ::kill(pid, signal);
    // A stopped process keeps its lock, so the wait would run its full 500 x 10 ms.
    if (signal == SIGSTOP) return;
    for (int i = 0; i < 500 && ServerPid() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

std::string FirstQuoted(const std::string& text) {
    auto a = text.find('\'');
    if (a == std::string::npos) return {};
    auto b = text.find('\'', a + 1);
    if (b == std::string::npos) return {};
    return text.substr(a + 1, b - a - 1);
}

}  // namespace zantir::testing
