#include "test_installation.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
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

extern char** environ;

namespace zantir::testing {

ToolResult RunZanadm(const std::vector<std::string>& args, const std::string& input) {
  ToolResult result;
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  std::vector<std::string> all = {ZANADM_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    return result;
  }
  [[maybe_unused]] ssize_t w = ::write(in[1], input.data(), input.size());
  ::close(in[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

TestInstallation::TestInstallation(const std::vector<std::string>& createOptions) {
  char tmpl[] = "/tmp/zantir-it-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return;
  m_strHome = tmpl;
  m_strSid = "T" + std::to_string(::getpid());
  ::setenv("ZANTIR_HOME", m_strHome.c_str(), 1);
  ::setenv("ZANTIR_SID", m_strSid.c_str(), 1);
  ::setenv("RDBMS73_CONTROL", (m_strHome + "/database").c_str(), 1);
  ::setenv("QMTL", (m_strHome + "/settings").c_str(), 1);
  ::setenv("MSHELP_TOOLS", (m_strHome + "/help").c_str(), 1);
  ::unsetenv("ZANTIR_CALL_TIMEOUT");
  std::vector<std::string> args = {"create", "--home", m_strHome, "--sid", m_strSid, "--log-size", "262144"};
  args.insert(args.end(), createOptions.begin(), createOptions.end());
  m_create = RunZanadm(args);
  m_bCreated = m_create.exitCode == 0;
}

TestInstallation::~TestInstallation() {
  KillServer(SIGKILL);
  if (!m_strHome.empty()) std::filesystem::remove_all(m_strHome);
}

std::string TestInstallation::DbFile(const std::string& name) const { return m_strHome + "/database/" + name; }

std::string TestInstallation::StartupText() const {
  auto text = common::ReadSmallFile(DbFile("init" + m_strSid + ".zan"), 1 << 20);
  if (!text) return {};
  return common::FormatParameterText(common::ParseParameterFile(*text, nullptr));
}

pid_t TestInstallation::ServerPid() const {
  std::string path = common::LockPath(m_strHome, m_strSid);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  pid_t pid = 0;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    char buf[32] = {};
    if (::pread(fd, buf, sizeof buf - 1, 0) > 0) pid = static_cast<pid_t>(std::atoi(buf));
  }
  ::close(fd);
  return pid;
}

void TestInstallation::KillServer(int signal) {
  pid_t pid = ServerPid();
  if (pid <= 0) return;
  ::kill(pid, signal);
  if (signal == SIGSTOP) return;
  for (int i = 0; i < 500 && ServerPid() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
