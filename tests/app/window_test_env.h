// What the window tests share: the real language library installed, an
// application object with a scripted user, a watchdog for dialogs left open,
// and, for the main window, a temporary installation made by zanadm whose
// environment is set for the test's life.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLibrary>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/db/test_environment.h"
#include "tests/support/dialog_harness.h"
#include "zancommon/environment_file.h"
#include "tests/support/language_module.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_runner.h"
#include "ui/application.h"
#include "ui/resource_module.h"

namespace apptest {

using testsupport::LanguageModule;

// Runs the event loop in rounds of a few milliseconds until done() holds, at most rounds
// times; returns done().
template <class Done>
bool SpinUntil(Done done, int rounds = 4000) {
    for (int i = 0; i < rounds && !done(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// A fresh installation (instance idle) with its environment set; the instance is aborted at the end.
class Installation {
  public:
    explicit Installation(testsupport::ScopedEnv& env) {
        dbtest::ClearInstallation(env);
        static int serial = 0;
        m_sid = "W" + std::to_string(::getpid() % 100000) + "X" + std::to_string(serial++);
        m_home = m_folder.File("inst");
        const testsupport::ToolResult made =
            testsupport::RunTool(ZR_ZANADM, {"create", "--home", m_home, "--sid", m_sid});
        EXPECT_EQ(made.exitCode, 0) << made.Output();
        const auto vars = zantir::common::ReadEnvironmentFile(m_home + "/zantir.env");
        for (const auto& [name, value] : vars.value_or(zantir::common::EnvironmentVariables{}))
            env.Set(name, value);
    }
    // The program under test may have started the instance itself: abort it whoever started it.
    ~Installation() { testsupport::RunTool(ZR_ZANADM, {"stop", m_sid, "--abort"}); }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    // Starts the instance and opens the database; returns true when zanadm succeeded.
    bool Start() {
        const testsupport::ToolResult started = testsupport::RunTool(ZR_ZANADM, {"start", m_sid});
        EXPECT_EQ(started.exitCode, 0) << started.Output();
        return started.exitCode == 0;
    }
    // Fills the installation's data into app's paths.
    void Use(testsupport::ScriptedApp& app) const {
        app.settingsFile = Settings() + "/qmtl.ini";
        app.paramDefsFile = Settings() + "/params1.dat";
        app.helpFile = Variable("MSHELP_TOOLS") + "/bkhlp.hlp";
    }
    // Replaces the settings file's content.
    void WriteSettings(const std::string& content) const {
        std::ofstream(Settings() + "/qmtl.ini", std::ios::binary | std::ios::trunc) << content;
    }

    const std::string& Sid() const { return m_sid; }
    std::string Database() const { return Variable("RDBMS73_CONTROL"); }
    std::string Settings() const { return Variable("QMTL"); }
    std::string InitFile() const { return Database() + "/init" + m_sid + ".zan"; }

    static std::string Variable(const char* name) {
        const char* value = std::getenv(name);
        return value ? value : "";
    }

  private:
    testsupport::TempFolder m_folder;
    std::string m_sid;
    std::string m_home;
};

}  // namespace apptest
