// The whole program refusing to write what a restore must not: a stale entry
// of the file lists naming a file that is not the database's, another
// database's backup in the folder's catalog, a database file that cannot be
// written, and a tape backup holding a file the lists do not name. Each row
// damages a real database, presses START, checks what was written and what
// the user was told, and counts the rows once the repair is done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "tests/app/scenario_test.h"

namespace {

using scenariotest::DialogScript;
using scenariotest::ScenarioTest;
namespace fs = std::filesystem;

constexpr long kRows = 10;

class RestoreChecksScenario : public ScenarioTest {
  protected:
    // kRows committed, a full backup in folder bk and on the tape image, then
    // the data file USERS lost with the instance down.
    void SetUpLostDataFile(std::vector<std::string> options = {}) {
        Create(false, kRows, std::move(options));
        Stop();
        Backup("full", {"--folder", folder.File("bk")});
        env.Set("ZANTIR_TAPE0", folder.File("tape.img"));
        Backup("full", {"--tape", "\\\\.\\TAPE0"});
        Lose("usr1zntr.zan");
    }
    // Answers the full-backup dialog with the newest backup of folder bk (the
    // preset is the tape, written last).
    std::function<void(ui::CDialog*)> NewestOfFolder() {
        return [bk = folder.File("bk")](ui::CDialog* d) {
            EXPECT_TRUE(testsupport::Click(d, ids::kIdSourceFolder));
            d->SetDlgItemText(ids::kIdBackupFolder, QString::fromStdString(bk));
            EXPECT_TRUE(testsupport::Click(d, ids::kIdOk));
        };
    }
    // Presses START with the full restore, the dialog answered by answer.
    void FullRestore(const std::function<void(ui::CDialog*)>& answer) {
        DialogScript dialogs;
        dialogs.Expect(ids::kDlgFullBackup, answer);
        PressStart(ids::kIdModeFull);
    }
    // The insertions of the first message shown with id, or nothing.
    std::vector<std::string> InsertionsOf(unsigned id) const {
        for (const auto& m : app.user.messages)
            if (m.id == id) return m.insertions;
        return {};
    }
};

// A stale third CTLFILE entry naming a file outside the database: the restore
// leaves it alone and says which and why, from a folder and from tape; every
// committed row comes back.
class StaleControlFileEntry : public RestoreChecksScenario,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(StaleControlFileEntry, IsLeftAloneAndNamedAndEveryRowComesBack) {
    const bool fromTape = GetParam();
    SetUpLostDataFile();
    const std::string stranger = folder.Write("users-notes.txt", "not a control file");
    ASSERT_TRUE(platform::WriteProfileString("CTLFILE", stranger, "", app.settingsFile));
    OpenProgram();

    FullRestore(fromTape ? scenariotest::TakeNewestFromTape : NewestOfFolder());
    EXPECT_EQ(Messages(),
              (std::vector<unsigned>{ids::kMsgNotTheDatabasesFile, ids::kMsgFullRestoreDone}));
    const std::vector<std::string> told = InsertionsOf(ids::kMsgNotTheDatabasesFile);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], stranger);
    EXPECT_EQ(testsupport::ReadAll(stranger), "not a control file");
    const long after = CountRows();
    EXPECT_EQ(after, kRows);
    Report(fromTape ? "stale control-file entry, tape" : "stale control-file entry, folder", kRows,
           after, 0);
}

INSTANTIATE_TEST_SUITE_P(Restores, StaleControlFileEntry, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return std::string(p.param ? "FromTape" : "FromAFolder");
                         });

// Another database's full backup entered in the folder's catalog, newest by
// date, is offered as the latest; taken, it is refused before anything is
// written. The database's own backup, taken next, brings every row back.
TEST_F(RestoreChecksScenario, AnotherDatabasesBackupIsRefusedAndOursRestores) {
    SetUpLostDataFile();
    // The other database: made and backed up beside this one, same default name.
    const std::string otherHome = folder.File("other");
    Tool(ZR_ZANADM, {"create", "--home", otherHome, "--sid", "OTHERDB"});
    Tool(ZR_ZANBACKUP,
         {"full", "--home", otherHome, "--sid", "OTHERDB", "--folder", folder.File("otherbk")});
    // Entered in this folder's catalog under this database's file names.
    const std::string catalog = folder.File("bk/vsbackup.ini");
    ASSERT_TRUE(
        platform::WriteProfileString("BACKUP", "BACKUP9", "FULL 2099-1-1,0:0:0 other", catalog));
    for (const char* name : {"sys1zntr.zan", "rbs1zntr.zan", "usr1zntr.zan", "tmp1zntr.zan",
                             "log1zntr.zan", "log2zntr.zan", "ctl1zntr.zan", "ctl2zntr.zan"}) {
        const std::string copy = folder.File(std::string("otherbk/BACKUP1_") + name);
        ASSERT_TRUE(fs::exists(copy)) << copy;
        ASSERT_TRUE(platform::WriteProfileString("BACKUP9", File(name), copy, catalog));
    }
    const auto before = DatabaseFiles();
    OpenProgram();

    FullRestore(NewestOfFolder());
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgForeignBackup});
    EXPECT_TRUE(DatabaseFiles() == before) << "a file was written";

    app.user.messages.clear();
    FullRestore([bk = folder.File("bk")](ui::CDialog* d) {
        EXPECT_TRUE(testsupport::Click(d, ids::kIdSourceFolder));
        d->SetDlgItemText(ids::kIdBackupFolder, QString::fromStdString(bk));
        // Lines: the latest (the other database's), the other's, then this one's.
        ASSERT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 3);
        d->Combo(ids::kIdBackupList).SetCurSel(2);
        EXPECT_TRUE(testsupport::Click(d, ids::kIdOk));
    });
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgFullRestoreDone});
    const long after = CountRows();
    EXPECT_EQ(after, kRows);
    Report("another database's backup", kRows, after, 0);
}

// A data file that cannot be written (immutable): the full restore names it
// and the system's reason before anything is replaced; once writable again,
// START restores every row.
TEST_F(RestoreChecksScenario, AFileThatCannotBeWrittenIsNamedBeforeAnythingIsReplaced) {
    SetUpLostDataFile();
    const std::string immutable = File("tmp1zntr.zan");
    const auto before = DatabaseFiles();
    OpenProgram();
    {
        testsupport::FaultEnv platformEnv;
        platformEnv.Inject({testsupport::EnvCall::kOpen, EPERM, immutable, 1, 0, O_WRONLY});
        FullRestore(NewestOfFolder());
    }
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgTargetNotWritable});
    EXPECT_EQ(InsertionsOf(ids::kMsgTargetNotWritable),
              (std::vector<std::string>{immutable, std::strerror(EPERM)}));
    EXPECT_TRUE(DatabaseFiles() == before) << "a file was replaced";

    app.user.messages.clear();
    FullRestore(NewestOfFolder());
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgFullRestoreDone});
    const long after = CountRows();
    EXPECT_EQ(after, kRows);
    Report("a file that cannot be written", kRows, after, 0);
}

// A tape backup of a database with two members per log group, restored with
// lists that lack the second members: the whole backup is checked first, the
// file that cannot be placed is named and nothing is written; with the lists
// put right, START restores every row.
TEST_F(RestoreChecksScenario, ATapeFileTheListsDoNotNameIsNamedAndNothingWritten) {
    SetUpLostDataFile({"--log-members", "2"});
    // The lists as the start-up check stored them, then without the second members.
    std::vector<std::pair<std::string, std::string>> logs;  // member, group
    {
        const platform::ProfileSnapshot lists(app.settingsFile);
        for (std::string_view member : lists.KeyNames("LOGFILE", 4096))
            logs.emplace_back(member, lists.String("LOGFILE", member, "", 16));
    }
    ASSERT_EQ(logs.size(), 4u) << "two members in each of two groups";
    std::vector<std::string> members;
    ASSERT_TRUE(platform::ClearProfileSection("LOGFILE", app.settingsFile));
    std::map<std::string, bool> seenGroup;
    for (const auto& [member, group] : logs) {
        if (seenGroup[group]) {
            members.push_back(member);
            continue;
        }
        seenGroup[group] = true;
        ASSERT_TRUE(platform::WriteProfileString("LOGFILE", member, group, app.settingsFile));
    }
    const auto before = DatabaseFiles();
    OpenProgram();

    FullRestore(scenariotest::TakeNewestFromTape);
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgTapeFileNotListed});
    const std::vector<std::string> told = InsertionsOf(ids::kMsgTapeFileNotListed);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(std::find(members.begin(), members.end(), told[0]), members.end()) << told[0];
    EXPECT_TRUE(DatabaseFiles() == before) << "a file was written";

    // The lists put right, as the Database Files dialog would store them.
    for (const auto& [member, group] : logs)
        ASSERT_TRUE(platform::WriteProfileString("LOGFILE", member, group, app.settingsFile));
    app.user.messages.clear();
    OpenProgram();
    FullRestore(scenariotest::TakeNewestFromTape);
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgFullRestoreDone});
    const long after = CountRows();
    EXPECT_EQ(after, kRows);
    Report("tape file the lists do not name", kRows, after, 0);
}

}  // namespace
