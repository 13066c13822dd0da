// A temporary installation made by zanadm (testsupport::ZanadmInstallation), with
// its environment set in this process while it lives, and the zantird it starts
// killed when the test ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/tool_runner.h"
#include "tests/support/zanadm_installation.h"

namespace zantir::testing {

using testsupport::ToolResult;

// Runs zanadm with args, feeding input on its standard input; returns its exit code and output.
ToolResult RunZanadm(const std::vector<std::string>& args, const std::string& input = "");

class TestInstallation {
  public:
    // Creates the installation (zanadm create, logs of 256 KiB) with extra
    // options; the sid is unique, so parallel tests never meet.
    explicit TestInstallation(const std::vector<std::string>& createOptions = {});
    ~TestInstallation();
    TestInstallation(const TestInstallation&) = delete;
    TestInstallation& operator=(const TestInstallation&) = delete;

    // Returns true when zanadm create succeeded.
    bool ok() const { return m_installation.ok(); }
    // Returns the installation folder.
    const std::string& Home() const { return m_installation.Home(); }
    // Returns the instance name.
    const std::string& Sid() const { return m_installation.Sid(); }
    // Returns the path of a file in the database folder.
    std::string DbFile(const std::string& name) const;
    // Returns the start-up text of init<SID>.zan.
    std::string StartupText() const;
    // Returns the pid of the running zantird, or 0 when none holds the lock.
    pid_t ServerPid() const;
    // Kills the server with signal and waits until its lock is free.
    void KillServer(int signal = 9);
    // Returns the output of zanadm create.
    const ToolResult& CreateResult() const { return m_installation.CreateResult(); }

  private:
    testsupport::ScopedEnv m_env;  // goes last: the installation is aborted in its environment
    testsupport::ZanadmInstallation m_installation;
};

// Copies a file (for stale-copy damage).
bool CopyFile(const std::string& from, const std::string& to);
// Returns the text between the first two single quotes of text.
std::string FirstQuoted(const std::string& text);

}  // namespace zantir::testing
