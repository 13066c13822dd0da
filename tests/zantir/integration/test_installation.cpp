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

TestInstallation::TestInstallation(const std::vector<std::string>& createOptions) {
  if (m_folder.Path().empty()) return;
  m_strHome = m_folder.Path();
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
