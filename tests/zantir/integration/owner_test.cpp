// The tools and the instance server work on an installation only as its
// owner: root on another account's installation is refused before it follows
// a link or a catalog that account planted, and the owner's own links keep
// working. Run as root with a second account the test makes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_installation.h"
#include "test_session.h"
#include "tests/support/installation_variables.h"
#include "tests/support/second_account.h"
#include "tests/support/temp_folder.h"
#include "zancommon/environment_file.h"
#include "zancommon/file_util.h"
#include "zancommon/param_text.h"

namespace zantir::testing {
namespace {

using testsupport::ReadAll;
using testsupport::SecondAccount;
using testsupport::TempFolder;
using testsupport::WriteFile;

class OwnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ZR_REQUIRE_SECOND_ACCOUNT(m_account);
        testsupport::ClearInstallation(m_env);
        // The account can reach its installation below the test's folder, nothing else there.
        ASSERT_EQ(::chmod(m_base.Path().c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(m_base.File("root-only").c_str(), 0700), 0);
        m_victim = WriteFile(m_base.File("root-only/victim"), "root's own text\n");
        m_home = m_base.File("inst");
        // As an administrator prepares it: the folder made by root and given to the account.
        ASSERT_EQ(::mkdir(m_home.c_str(), 0755), 0);
        ASSERT_EQ(m_account.Give(m_home), 0);
        m_sid = "W" + std::to_string(::getpid() % 100000);
        auto made = m_account.Run(
            ZANADM_PATH, {"create", "--home", m_home, "--sid", m_sid, "--log-size", "262144"});
        ASSERT_EQ(made.exitCode, 0) << made.Output();
        const auto vars = common::ReadEnvironmentFile(m_home + "/zantir.env");
        ASSERT_TRUE(vars.has_value());
        for (const auto& [name, value] : *vars) m_env.Set(name, value);
        m_db = m_home + "/database";
    }
    void TearDown() override {
        // The account's server, if a test started one, ends with the account.
        if (m_account.ok() && !m_home.empty())
            (void)m_account.Run(ZANADM_PATH, {"--home", m_home, "stop", m_sid, "--abort"});
    }

    // Expects a refusal of tool that names the owner and how to run as it.
    void ExpectRefused(const ToolResult& r, const std::string& tool) {
        EXPECT_NE(r.exitCode, 0) << r.Output();
        EXPECT_NE(r.err.find("belongs to " + m_account.Name()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("runuser -u " + m_account.Name() + " -- " + tool), std::string::npos)
            << r.err;
    }

    SecondAccount m_account;
    testsupport::ScopedEnv m_env;
    TempFolder m_base;
    std::string m_victim, m_home, m_sid, m_db;
};

TEST_F(OwnerTest, RootIsRefusedOnAnotherAccountsInstallation) {
    // The owner plants a link to a file only root may write, and a catalog that
    // names a file only root may read as a saved copy.
    const std::string data = m_db + "/usr1zntr.zan";
    ASSERT_EQ(m_account.Run("/bin/rm", {data}).exitCode, 0);
    ASSERT_EQ(m_account.Run("/bin/ln", {"-s", m_victim, data}).exitCode, 0);
    const std::string backups = m_home + "/backups";
    ASSERT_EQ(m_account.Run("/bin/mkdir", {backups}).exitCode, 0);
    ASSERT_EQ(m_account
                  .Run("/bin/sh", {"-c", "cat > " + backups + "/vsbackup.ini"},
                       "[2026-12-18,14:12:18]\nTYPE=FULL\nDATA1=" + m_victim + "\n")
                  .exitCode,
              0);

    struct Case {
        std::string tool;
        std::vector<std::string> args;
        std::string input;
    } cases[] = {
        {ZANADM_PATH, {"start", m_sid}, ""},
        {ZANADM_PATH, {"--home", m_home, "start", m_sid}, ""},
        {ZANADM_PATH, {"sql", m_sid, "SELECT COUNT(*) FROM v$session"}, ""},
        {ZANADM_PATH, {"state", m_sid}, ""},
        {ZANADM_PATH, {"stop", m_sid, "--abort"}, ""},
        {ZANADM_PATH, {"password", m_sid}, "Taken-over-1\n"},
        {ZANBACKUP_PATH, {"full", "--home", m_home, "--sid", m_sid, "--folder", backups}, ""},
        {ZANBACKUP_PATH,
         {"datafile", "--home", m_home, "--sid", m_sid, "--tape", m_base.File("tape.tap")},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const ToolResult r = testsupport::RunTool(c.tool, c.args, c.input);
        ExpectRefused(r, std::filesystem::path(c.tool).filename().string());
    }
    EXPECT_EQ(ReadAll(m_victim), "root's own text\n");
    EXPECT_FALSE(std::filesystem::exists(m_base.File("tape.tap")));
    EXPECT_FALSE(std::filesystem::exists(m_db + "/pwd" + m_sid + ".zan"));
    EXPECT_FALSE(std::filesystem::exists(m_home + "/run/" + m_sid + ".sock"));
    // Help is no work on the installation.
    EXPECT_EQ(testsupport::RunTool(ZANADM_PATH, {"sql", "--help"}).exitCode, 0);
}

TEST_F(OwnerTest, TheServerNeverStartsAsAnotherUserThanTheOwner) {
    // Root knows the INTERNAL password (the owner set it), so the client
    // library lets it attach to the idle instance; the server itself refuses.
    ASSERT_EQ(m_account.Run(ZANADM_PATH, {"password", m_sid}, "Shared-9\n").exitCode, 0);
    // With the run folder gone, nothing of the owner's stands in the way.
    std::filesystem::remove_all(m_home + "/run");
    const auto init = common::ReadSmallFile(m_db + "/init" + m_sid + ".zan", 1 << 20);
    ASSERT_TRUE(init.has_value());
    TestSession s;
    ASSERT_EQ(s.LogOn("internal", "Shared-9", 1, "2:" + m_sid), 0);
    const int rc =
        s.Startup(common::FormatParameterText(common::ParseParameterFile(*init, nullptr)));
    EXPECT_EQ(rc, 9301);
    const std::string text = s.ErrorText(rc);
    EXPECT_NE(text.find("belongs to " + m_account.Name()), std::string::npos) << text;
    EXPECT_NE(text.find("runuser -u " + m_account.Name()), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(m_home + "/run")) << "nothing made as root";
}

TEST_F(OwnerTest, TheOwnersLinksInTheDatabaseFolderKeepWorking) {
    // Data files on another disk, reached through links, as administrators lay them out.
    const std::string disk = m_base.File("disk2");
    ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
    ASSERT_EQ(m_account.Give(disk), 0);
    for (const char* name : {"usr1zntr.zan", "log2zntr.zan"}) {
        const std::string file = m_db + "/" + name;
        ASSERT_EQ(m_account.Run("/bin/mv", {file, disk + "/" + name}).exitCode, 0);
        ASSERT_EQ(m_account.Run("/bin/ln", {"-s", disk + "/" + name, file}).exitCode, 0);
    }
    auto r = m_account.Run(ZANADM_PATH, {"start", m_sid});
    ASSERT_EQ(r.exitCode, 0) << r.Output();
    r = m_account.Run(ZANADM_PATH, {"sql", m_sid},
                      "CREATE TABLE t (n NUMBER)\nINSERT INTO t VALUES (7)\nCOMMIT\n"
                      "ALTER SYSTEM SWITCH LOGFILE\nALTER SYSTEM CHECKPOINT\n");
    ASSERT_EQ(r.exitCode, 0) << r.Output();
    r = m_account.Run(ZANADM_PATH, {"stop", m_sid});
    ASSERT_EQ(r.exitCode, 0) << r.Output();
    r = m_account.Run(ZANBACKUP_PATH,
                      {"full", "--home", m_home, "--sid", m_sid, "--folder", m_home + "/backups"});
    ASSERT_EQ(r.exitCode, 0) << r.Output();
    r = m_account.Run(ZANADM_PATH, {"start", m_sid});
    ASSERT_EQ(r.exitCode, 0) << r.Output();
    r = m_account.Run(ZANADM_PATH, {"sql", m_sid, "SELECT n FROM t"});
    EXPECT_EQ(r.out, "7\n") << r.Output();
    EXPECT_TRUE(std::filesystem::is_symlink(m_db + "/usr1zntr.zan"));
}

}  // namespace
}  // namespace zantir::testing
