// zanbackup as a command on a real (offline) database: the files it finds,
// the backups it writes, and the instance it refuses to back up while it runs.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>

#include "tests/support/installation_variables.h"
#include "tests/support/second_account.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_runner.h"
#include "zanbackup/installation_layout.h"
#include "zanengine/create_database.h"

namespace {

using testsupport::ReadAll;
using testsupport::TempFolder;
using namespace zantir::backup;
using zantir::ErrorStack;

// Gives each test a freshly created database in a temporary home and an empty folder for backups.
// The instance name the tests use is ORCL while the database is called zantir; the parameter file
// initORCL.zan ties the two together.
class ZanbackupCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f : {"database", "settings", "run"})
            std::filesystem::create_directory(home.File(f));
        // create_directory leaves the permissions to the umask, so the mode is set explicitly.
        chmod(home.File("run").c_str(), 0700);
        const std::string d = home.File("database");
        zantir::CreateOptions options;
        options.dbName = "zantir";
        // FindsTheDatabaseFilesOffline expects these files back in the order given here.
        options.controlFiles = {d + "/ctl1zntr.zan", d + "/ctl2zntr.zan"};
        options.dataFiles = {{d + "/sys1zntr.zan", "SYSTEM"}, {d + "/usr1zntr.zan", "USERS"}};
        options.logGroups = {{1, {d + "/log1zntr.zan"}}, {2, {d + "/log2zntr.zan"}}};
        const zantir::ErrorStack s = zantir::CreateDatabase(options);
        ASSERT_TRUE(s.ok()) << testing::PrintToString(s.lines);
        // Names both control files by full path. The data and log files are not mentioned, so the
        // layout has to get them from elsewhere than this file.
        home.Write("database/initORCL.zan", "db_name = zantir\ncontrol_files = (" + d +
                                                "/ctl1zntr.zan, " + d + "/ctl2zntr.zan)\n");
        // Starts with an unrelated section, so that a test can see it kept when zanbackup adds its
        // own.
        home.Write("settings/qmtl.ini", "[TBLFILE]\n");
    }
    // Runs zanbackup with the arguments in the folder cwd, without the machine's installation
    // variables; returns its exit status.
    int Run(const std::vector<std::string>& args, const std::string& cwd = "/") const {
        // Declared before the tool is started, so that the variables stay cleared for the whole
        // run.
        testsupport::ScopedEnv env;
        testsupport::ClearInstallation(env);
        return testsupport::RunTool(ZANBACKUP_PATH, args, "", cwd).exitCode;
    }

    TempFolder home;
    TempFolder backups;
};

// Calls the library directly, not the command, to look at the single steps: finding the home,
// asking whether the instance runs, and reading the file lists.
TEST_F(ZanbackupCommandTest, FindsTheDatabaseFilesOffline) {
    Installation inst;
    ASSERT_TRUE(LocateInstallation(home.Path(), "ORCL", inst).ok());
    EXPECT_EQ(inst.databaseFolder, home.File("database"));
    // Nothing listens on run/ORCL.sock here; RefusesWhileTheInstanceRuns sets up the opposite
    // case.
    EXPECT_FALSE(InstanceRunning(inst));
    DatabaseLayout layout;
    const ErrorStack s = ReadDatabaseLayout(inst, layout);
    ASSERT_TRUE(s.ok()) << BackupMessage(s);
    const std::string d = home.File("database");
    EXPECT_EQ(layout.dataFiles,
              (std::vector<std::string>{d + "/sys1zntr.zan", d + "/usr1zntr.zan"}));
    EXPECT_EQ(layout.logFiles,
              (std::vector<std::string>{d + "/log1zntr.zan", d + "/log2zntr.zan"}));
    EXPECT_EQ(layout.controlFiles,
              (std::vector<std::string>{d + "/ctl1zntr.zan", d + "/ctl2zntr.zan"}));
    // The instance name becomes part of file names such as initORCL.zan, where a slash would lead
    // into another folder.
    EXPECT_FALSE(LocateInstallation(home.Path(), "OR/CL", inst).ok());
}

TEST_F(ZanbackupCommandTest, WritesBackupsAndRecordsThem) {
    const std::string d = home.File("database");
    EXPECT_EQ(Run({"full", "--home", home.Path(), "--sid", "ORCL", "--folder", backups.Path()}), 0);
    // The saved copy is the data file byte for byte, with nothing added to it.
    EXPECT_EQ(ReadAll(backups.File("BACKUP1_usr1zntr.zan")), ReadAll(d + "/usr1zntr.zan"));
    EXPECT_NE(ReadAll(backups.File("vsbackup.ini")).find("BACKUP1=FULL "), std::string::npos);

    const std::string image = backups.File("tape.tap");
    EXPECT_EQ(Run({"datafile", "--home", home.Path(), "--sid", "ORCL", "--tape", image, "--file",
                   d + "/usr1zntr.zan"}),
              0);
    // The first 4 bytes are the length word of the first record; the 11 characters after it begin
    // the tape's label.
    EXPECT_EQ(ReadAll(image).substr(4, 11), "ZANTIR_TAPE");
    // Compares the whole file: the old section is kept, the full backup recorded its folder, and
    // the later tape backup of one data file added no entry.
    EXPECT_EQ(ReadAll(home.File("settings/qmtl.ini")),
              "[TBLFILE]\n\n[BACKUP]\nFULLBACK=" + backups.Path() + "\n");

    // Three refusals follow: a file that is not part of the database, a backup without a folder or
    // tape, and an unknown kind of backup. Help needs neither home nor instance name and succeeds.
    EXPECT_NE(Run({"datafile", "--home", home.Path(), "--sid", "ORCL", "--tape", image, "--file",
                   "/etc/passwd"}),
              0);
    EXPECT_NE(Run({"full", "--home", home.Path(), "--sid", "ORCL"}), 0);
    EXPECT_NE(Run({"weekly", "--home", home.Path(), "--sid", "ORCL", "--folder", backups.Path()}),
              0);
    EXPECT_EQ(Run({"--help"}), 0);
}

// The tool runs inside the backups folder, and weekly does not exist until it makes it. Both the
// catalog and the setting must hold the full path, without the "./" and the last slash, because a
// relative path would mean something else to a later run started in another folder.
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

// Each row builds a parent folder and a place in it with exact modes, runs a control file backup
// there and checks both the verdict and what was left on disk.
TEST_F(ZanbackupCommandTest, RefusesABackupPlaceOthersCanChange) {
    testsupport::SecondAccount other;  // for the places another account owns (root only)
    // The sticky bit counts only on the parent. There it keeps other accounts from renaming or
    // removing entries they do not own, so 01777 above a 0700 folder is accepted while 0777 is
    // refused. On the place itself it does not stop others from adding files, so 01777 is refused.
    struct Case {
        const char* name;
        mode_t parentMode;  // the folder the backup place is in
        mode_t mode;        // the folder itself, or the tape image (0: not made beforehand)
        bool tape;
        bool othersOwn;  // the place belongs to the second account
        bool refused;
    } cases[] = {
        {"writable by all", 0700, 0777, false, false, true},
        {"writable by the group", 0700, 0770, false, false, true},
        {"sticky and writable by all", 0700, 01777, false, false, true},
        {"in a folder writable by all", 0777, 0700, false, false, true},
        {"in a sticky folder writable by all", 01777, 0700, false, false, false},
        {"the owner's own", 0755, 0700, false, false, false},
        {"made anew", 0700, 0, false, false, false},
        {"of another account", 0755, 0700, false, true, true},
        {"tape image writable by all", 0700, 0666, true, false, true},
        {"tape image in a folder writable by all", 0777, 0, true, false, true},
        {"tape image of another account", 0755, 0600, true, true, true},
        {"tape image made anew", 0700, 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the rows that need a second account are skipped; the others still run.
        if (c.othersOwn && !other.ok()) {
            std::cout << "skipped, no second account: " << other.Why() << "\n";
            continue;
        }
        TempFolder base;
        const std::string parent = base.File("p"), place = base.File(c.tape ? "p/t.tap" : "p/b");
        ASSERT_EQ(::mkdir(parent.c_str(), 0700), 0);
        // The mode given to mkdir is cut by the umask, which at 022 would turn 0777 into 0755.
        // chmod sets exactly the bits of the row; the place below is treated the same way.
        ASSERT_EQ(::chmod(parent.c_str(), c.parentMode), 0);
        if (c.mode != 0) {
            if (c.tape) {
                // Left empty, so that a refused run can be shown to have written nothing to it.
                testsupport::WriteFile(place, "");
            } else {
                ASSERT_EQ(::mkdir(place.c_str(), 0700), 0);
            }
            ASSERT_EQ(::chmod(place.c_str(), c.mode), 0);
            if (c.othersOwn) {
                ASSERT_EQ(other.Give(place), 0);
            }
        }
        testsupport::ScopedEnv env;
        testsupport::ClearInstallation(env);
        // Calls the tool directly and not through Run, because the error text is checked as well
        // as the status.
        const auto r =
            testsupport::RunTool(ZANBACKUP_PATH, {"controlfile", "--home", home.Path(), "--sid",
                                                  "ORCL", c.tape ? "--tape" : "--folder", place});
        EXPECT_EQ(r.exitCode != 0, c.refused) << r.Output();
        if (c.refused) {
            EXPECT_NE(r.err.find("is not safe"), std::string::npos) << r.err;
            if (c.othersOwn) {
                EXPECT_NE(r.err.find("belongs to " + other.Name()), std::string::npos) << r.err;
            }
            // For a tape this path lies below a plain file or a missing one and exists gives
            // false, so the image itself is checked next. Where it was not made beforehand, the
            // comparison expects "" as well.
            EXPECT_FALSE(std::filesystem::exists(place + "/vsbackup.ini"));
            if (c.tape) {
                EXPECT_EQ(ReadAll(place), "");
            }
        } else if (!c.tape) {
            // The catalog and the saved copies are their owner's alone.
            EXPECT_EQ(testsupport::ModeOf(place + "/vsbackup.ini"), 0600u);
            EXPECT_EQ(testsupport::ModeOf(place + "/BACKUP1_ctl1zntr.zan"), 0600u);
        } else {
            EXPECT_EQ(testsupport::ModeOf(place), 0600u);
        }
    }
}

TEST_F(ZanbackupCommandTest, AnExistingCatalogBecomesItsOwnersAlone) {
    backups.Write("vsbackup.ini", "");
    // Readable by everyone at first. The backup must tighten a catalog it finds, not just create
    // new ones with mode 0600.
    ASSERT_EQ(::chmod(backups.File("vsbackup.ini").c_str(), 0644), 0);
    EXPECT_EQ(
        Run({"controlfile", "--home", home.Path(), "--sid", "ORCL", "--folder", backups.Path()}),
        0);
    EXPECT_EQ(testsupport::ModeOf(backups.File("vsbackup.ini")), 0600u);
}

// Plays a running instance by listening on its socket. Nothing ever accepts; the descriptor only
// has to stay open until the last check.
TEST_F(ZanbackupCommandTest, RefusesWhileTheInstanceRuns) {
    const std::string socketPath = home.File("run/ORCL.sock");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, which leaves room for the terminating zero that strcpy writes.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // A socket that is bound but not listening refuses connections, so bind alone would not look
    // like a live instance to a caller that connects.
    ASSERT_EQ(listen(fd, 4), 0);
    Installation inst;
    ASSERT_TRUE(LocateInstallation(home.Path(), "ORCL", inst).ok());
    EXPECT_TRUE(InstanceRunning(inst));
    EXPECT_EQ(Run({"full", "--home", home.Path(), "--sid", "ORCL", "--folder", backups.Path()}), 1);
    // The refusal comes before anything is written to the backup folder.
    EXPECT_FALSE(std::filesystem::exists(backups.File("vsbackup.ini")));
    close(fd);
}

// A failure is told as its message alone; the lines that explain it keep their codes.
TEST_F(ZanbackupCommandTest, TellsAFailureWithoutItsCode) {
    const std::string d = home.File("database");
    // A parameter file that reads well but names a control file that does not exist, so the run
    // gets past the parameter file and fails one step later.
    home.Write("database/initNOCTL.zan", "control_files = (" + d + "/gone.zan)\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string told;  // the start of what zanbackup writes to its error output
        // False for the last row, where the explaining lines go on after the code; only the start
        // of the text is compared there.
        bool whole;        // told is all of it
    } cases[] = {
        {"invalid SID",
         {"full", "--home", home.Path(), "--sid", "no/sid", "--folder", backups.Path()},
         "zanbackup: 'no/sid' is not a valid instance name\n",
         true},
        {"no parameter file",
         {"full", "--home", home.Path(), "--sid", "NONE", "--folder", backups.Path()},
         "zanbackup: cannot read the parameter file '" + d + "/initNONE.zan'\n",
         true},
        {"a file not of the database",
         {"datafile", "--home", home.Path(), "--sid", "ORCL", "--folder", backups.Path(), "--file",
          "/nowhere.zan"},
         "zanbackup: '/nowhere.zan' is not a data file of the database\n",
         true},
        {"control file missing",
         {"full", "--home", home.Path(), "--sid", "NOCTL", "--folder", backups.Path()},
         "zanbackup: cannot read the control files:\nZAN-00205: ",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedEnv env;
        testsupport::ClearInstallation(env);
        const auto r = testsupport::RunTool(ZANBACKUP_PATH, c.args);
        EXPECT_EQ(r.exitCode, 1) << r.Output();
        if (c.whole) {
            EXPECT_EQ(r.err, c.told);
        } else {
            EXPECT_TRUE(r.err.starts_with(c.told)) << r.err;
        }
    }
    // All rows share this folder, so one check at the end shows that none of them started a
    // catalog.
    EXPECT_FALSE(std::filesystem::exists(backups.File("vsbackup.ini")));
}

}  // namespace
