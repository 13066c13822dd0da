// zanbackup as a command on a real (offline) database: the files it finds,
// the backups it writes, and the instance it refuses to back up while it runs.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/support/installation_variables.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_runner.h"
#include "zanbackup/installation_layout.h"
#include "zanengine/create_database.h"

namespace {

using testsupport::ReadAll;
using testsupport::TempFolder;
using namespace zantir::backup;

class ZanbackupCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f : {"database", "settings", "run"})
            std::filesystem::create_directory(home.File(f));
        chmod(home.File("run").c_str(), 0700);
        const std::string d = home.File("database");
        zantir::CreateOptions options;
        options.dbName = "zantir";
        options.controlFiles = {d + "/ctl1zntr.zan", d + "/ctl2zntr.zan"};
        options.dataFiles = {{d + "/sys1zntr.zan", "SYSTEM"}, {d + "/usr1zntr.zan", "USERS"}};
        options.logGroups = {{1, {d + "/log1zntr.zan"}}, {2, {d + "/log2zntr.zan"}}};
        const zantir::ErrorStack s = zantir::CreateDatabase(options);
        ASSERT_TRUE(s.ok()) << testing::PrintToString(s.lines);
        home.Write("database/initORCL.zan", "db_name = zantir\ncontrol_files = (" + d +
                                                "/ctl1zntr.zan, " + d + "/ctl2zntr.zan)\n");
        home.Write("settings/qmtl.ini", "[TBLFILE]\n");
    }
    // Runs zanbackup with the arguments in the folder cwd, without the machine's installation
    // variables; returns its exit status.
    int Run(const std::vector<std::string>& args, const std::string& cwd = "/") const {
        testsupport::ScopedEnv env;
        testsupport::ClearInstallation(env);
        return testsupport::RunTool(ZANBACKUP_PATH, args, "", cwd).exitCode;
    }

    TempFolder home;
    TempFolder backups;
};

TEST_F(ZanbackupCommandTest, FindsTheDatabaseFilesOffline) {
    Installation inst;
    ASSERT_TRUE(LocateInstallation(home.Path(), "ORCL", inst).ok());
    EXPECT_EQ(inst.databaseFolder, home.File("database"));
    EXPECT_FALSE(InstanceRunning(inst));
    DatabaseLayout layout;
    const BackupStatus s = ReadDatabaseLayout(inst, layout);
    ASSERT_TRUE(s.ok()) << s.message();
    const std::string d = home.File("database");
    EXPECT_EQ(layout.dataFiles,
              (std::vector<std::string>{d + "/sys1zntr.zan", d + "/usr1zntr.zan"}));
    EXPECT_EQ(layout.logFiles,
              (std::vector<std::string>{d + "/log1zntr.zan", d + "/log2zntr.zan"}));
    EXPECT_EQ(layout.controlFiles,
              (std::vector<std::string>{d + "/ctl1zntr.zan", d + "/ctl2zntr.zan"}));
    EXPECT_FALSE(LocateInstallation(home.Path(), "OR/CL", inst).ok());
}

TEST_F(ZanbackupCommandTest, WritesBackupsAndRecordsThem) {
    const std::string d = home.File("database");
    EXPECT_EQ(Run({"full", "--home", home.Path(), "--sid", "ORCL", "--folder", backups.Path()}), 0);
    EXPECT_EQ(ReadAll(backups.File("BACKUP1_usr1zntr.zan")), ReadAll(d + "/usr1zntr.zan"));
    EXPECT_NE(ReadAll(backups.File("vsbackup.ini")).find("BACKUP1=FULL "), std::string::npos);

    const std::string image = backups.File("tape.tap");
    EXPECT_EQ(Run({"datafile", "--home", home.Path(), "--sid", "ORCL", "--tape", image, "--file",
                   d + "/usr1zntr.zan"}),
              0);
    EXPECT_EQ(ReadAll(image).substr(4, 11), "ZANTIR_TAPE");
    EXPECT_EQ(ReadAll(home.File("settings/qmtl.ini")),
              "[TBLFILE]\n\n[BACKUP]\nFULLBACK=" + backups.Path() + "\n");

    EXPECT_NE(Run({"datafile", "--home", home.Path(), "--sid", "ORCL", "--tape", image, "--file",
                   "/etc/passwd"}),
              0);
    EXPECT_NE(Run({"full", "--home", home.Path(), "--sid", "ORCL"}), 0);
    EXPECT_NE(Run({"weekly", "--home", home.Path(), "--sid", "ORCL", "--folder", backups.Path()}),
              0);
    EXPECT_EQ(Run({"--help"}), 0);
}

TEST_F(ZanbackupCommandTest, ARelativeFolderIsCataloguedWithFullPaths) {
    EXPECT_EQ(Run({"controlfile", "--home", home.Path(), "--sid", "ORCL", "--folder", "./weekly/"},
                  backups.Path()),
              0);
    const std::string catalog = ReadAll(backups.File("weekly/vsbackup.ini"));
    EXPECT_NE(catalog.find("=" + backups.Path() + "/weekly/BACKUP1_ctl1zntr.zan\n"),
              std::string::npos)
        << catalog;
    EXPECT_NE(
        ReadAll(home.File("settings/qmtl.ini")).find("CNTLBACK=" + backups.Path() + "/weekly\n"),
        std::string::npos);
}

TEST_F(ZanbackupCommandTest, RefusesWhileTheInstanceRuns) {
    const std::string socketPath = home.File("run/ORCL.sock");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    Installation inst;
    ASSERT_TRUE(LocateInstallation(home.Path(), "ORCL", inst).ok());
    EXPECT_TRUE(InstanceRunning(inst));
    EXPECT_EQ(Run({"full", "--home", home.Path(), "--sid", "ORCL", "--folder", backups.Path()}), 1);
    EXPECT_FALSE(std::filesystem::exists(backups.File("vsbackup.ini")));
    close(fd);
}

}  // namespace
