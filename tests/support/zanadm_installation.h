// A new installation made by zanadm in a temporary folder, with the variables of its environment
// file set for the test's life; its instance is aborted at the end, whoever started it.
#pragma once

#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_runner.h"

namespace testsupport {

class ZanadmInstallation {
  public:
    // Clears the machine's installation variables in env, runs zanadm (a path) create with the
    // extra options and sets the variables of the new environment file in env. The instance name
    // begins with letter and is unique among the installations of all running tests. A failure
    // fails the test.
    ZanadmInstallation(ScopedEnv& env, std::string zanadm, char letter,
                       const std::vector<std::string>& createOptions = {});
    ~ZanadmInstallation();
    ZanadmInstallation(const ZanadmInstallation&) = delete;
    ZanadmInstallation& operator=(const ZanadmInstallation&) = delete;

    // Returns what zanadm create printed.
    const ToolResult& CreateResult() const { return m_created; }
    // Returns true when zanadm made the installation and its environment file was read.
    bool ok() const { return m_bOk; }
    // Returns the instance name.
    const std::string& Sid() const { return m_strSid; }
    // Returns the installation folder.
    const std::string& Home() const { return m_strHome; }
    // Returns the database folder (RDBMS73_CONTROL).
    const std::string& Database() const { return m_strDatabase; }
    // Returns the settings folder (QMTL).
    const std::string& Settings() const { return m_strSettings; }
    // Returns the help folder (MSHELP_TOOLS).
    const std::string& HelpFolder() const { return m_strHelp; }
    // Returns the path of name in the database folder.
    std::string DbFile(const std::string& name) const { return m_strDatabase + "/" + name; }
    // Returns the path of the instance's parameter file.
    std::string InitFile() const { return DbFile("init" + m_strSid + ".zan"); }
    // Starts the instance and opens the database; returns true when zanadm succeeded (a failure
    // fails the test).
    bool Start() const;
    // Runs zanadm with args, feeding input; returns its exit code and output.
    ToolResult Zanadm(const std::vector<std::string>& args, const std::string& input = "") const {
        return RunTool(m_strZanadm, args, input);
    }

  private:
    TempFolder m_folder;
    std::string m_strZanadm;
    std::string m_strSid;
    std::string m_strHome;
    std::string m_strDatabase;
    std::string m_strSettings;
    std::string m_strHelp;
    ToolResult m_created;
    bool m_bOk = false;
};

}  // namespace testsupport
