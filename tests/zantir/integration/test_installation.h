// A temporary installation made by zanadm, with its environment set in this
// process, and the zantird it starts killed when the test ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/tool_runner.h"

namespace zantir::testing {

using testsupport::ToolResult;

// Runs zanadm with args, feeding input on its standard input; returns its exit code and output.
ToolResult RunZanadm(const std::vector<std::string>& args, const std::string& input = "");

class TestInstallation {
 public:
  // Creates the installation (zanadm create) with extra options; sid is
  // unique per process so parallel tests never meet.
  explicit TestInstallation(const std::vector<std::string>& createOptions = {});
  ~TestInstallation();
  TestInstallation(const TestInstallation&) = delete;
  TestInstallation& operator=(const TestInstallation&) = delete;

  // Returns true when zanadm create succeeded.
  bool ok() const { return m_bCreated; }
  const std::string& Home() const { return m_strHome; }
  const std::string& Sid() const { return m_strSid; }
  // Returns the path of a file in the database folder.
  std::string DbFile(const std::string& name) const;
  // Returns the start-up text of init<SID>.zan.
  std::string StartupText() const;
  // Returns the pid of the running zantird, or 0 when none holds the lock.
  pid_t ServerPid() const;
  // Kills the server with signal and waits until its lock is free.
  void KillServer(int signal = 9);
  // Returns the output of zanadm create.
  const ToolResult& CreateResult() const { return m_create; }

 private:
  testsupport::TempFolder m_folder;
  std::string m_strHome;
  std::string m_strSid;
  bool m_bCreated = false;
  ToolResult m_create;
};

// Copies a file (for stale-copy damage).
bool CopyFile(const std::string& from, const std::string& to);
// Returns the text between the first two single quotes of text.
std::string FirstQuoted(const std::string& text);

}  // namespace zantir::testing
