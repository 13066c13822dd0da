#include "tests/support/zanadm_installation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <utility>

#include "tests/support/installation_variables.h"
#include "zancommon/environment_file.h"

namespace testsupport {

ZanadmInstallation::ZanadmInstallation(ScopedEnv& env, std::string zanadm, char letter,
                                       const std::vector<std::string>& createOptions)
    : m_strZanadm(std::move(zanadm)) {
    ClearInstallation(env);
    if (m_folder.Path().empty()) return;
    // The process id keeps the tests that ctest runs at once apart, the serial those of one
    // process; instances meet by name on the machine.
    static std::atomic<int> serial = 0;
    m_strSid = std::string(1, letter) + std::to_string(::getpid() % 100000) + "X" +
               std::to_string(serial++);
    m_strHome = m_folder.File("inst");
    std::vector<std::string> args = {"create", "--home", m_strHome, "--sid", m_strSid};
    args.insert(args.end(), createOptions.begin(), createOptions.end());
    m_created = Zanadm(args);
    EXPECT_EQ(m_created.exitCode, 0) << "zanadm create: " << m_created.Output();
    if (m_created.exitCode != 0) return;
    const auto vars = zantir::common::ReadEnvironmentFile(m_strHome + "/zantir.env");
    EXPECT_TRUE(vars.has_value()) << "no environment file in " << m_strHome;
    if (!vars) return;
    for (const auto& [name, value] : *vars) env.Set(name, value);
    m_strDatabase = Variable("RDBMS73_CONTROL");
    m_strSettings = Variable("QMTL");
    m_strHelp = Variable("MSHELP_TOOLS");
    m_bOk = !m_strDatabase.empty() && !m_strSettings.empty();
    EXPECT_TRUE(m_bOk) << "the environment file sets no database or settings folder";
}

ZanadmInstallation::~ZanadmInstallation() {
    // By its folder: the test may have changed the environment since.
    if (m_bOk) Zanadm({"--home", m_strHome, "stop", m_strSid, "--abort"});
}

bool ZanadmInstallation::Start() const {
    const ToolResult started = Zanadm({"start", m_strSid});
    EXPECT_EQ(started.exitCode, 0) << "zanadm start: " << started.Output();
    return started.exitCode == 0;
}

}  // namespace testsupport
