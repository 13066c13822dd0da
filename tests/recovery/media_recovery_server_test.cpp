// Media recovery against a real instance in ARCHIVELOG mode: a lost data
// file that the recovery names is restored from a zanbackup folder backup
// and brought forward with the archived and online logs, every committed row
// back; with an archived log gone the recovery stops before any reset and
// names it, and goes on once it is back.
#include <filesystem>

#include "platform/profile.h"
#include "tests/recovery/backup_choices.h"
#include "tests/recovery/recovery_fixture.h"
#include "ui/resource_ids.h"

namespace {

using recoverytest::ChooseFolderDataFileBackup;

class MediaRecoveryServerTest : public recoverytest::RecoveryFixture {
  protected:
    // Creates the database in ARCHIVELOG mode with rows 1 to 5 in table t, backs
    // the data file holding them up into a folder while the instance is down,
    // commits rows 6 to 15 across two log switches and loses the data file with
    // the instance stopped at once. Returns the data file.
    std::string BackUpWorkAndLose() {
        CreateDatabase(true);
        InsertRows("t", 1, 5, true);
        Zanadm({"stop", sid});
        const std::string usr = DbFile("usr1zntr.zan");
        Zanbackup("datafile", {"--folder", folder.File("bk"), "--file", usr});
        Zanadm({"start", sid});
        InsertRows("t", 6, 10);
        Sql("ALTER SYSTEM SWITCH LOGFILE\nALTER SYSTEM SWITCH LOGFILE");
        InsertRows("t", 11, 15);
        Zanadm({"stop", sid, "--abort"});
        std::filesystem::remove(usr);
        MakeRecoveryDb();
        ports.dataFileBackup = [](recovery::TblsBackupChoice& c) {
            return ChooseFolderDataFileBackup(c.m_strFolder, c);
        };
        return usr;
    }
    // Returns the archived logs of the installation.
    std::vector<std::filesystem::path> ArchivedLogs() const {
        std::vector<std::filesystem::path> logs;
        for (const auto& e : std::filesystem::directory_iterator(home + "/archive"))
            logs.push_back(e.path());
        std::sort(logs.begin(), logs.end());
        return logs;
    }
};

TEST_F(MediaRecoveryServerTest, TheDataFileTheRecoveryNamesIsRestoredAndEveryRowComesBack) {
    const std::string usr = BackUpWorkAndLose();
    ASSERT_EQ(rdb->m_nInstanceUp, 0);

    EXPECT_TRUE(rdb->MediaRecovery(false));
    ASSERT_EQ(ports.dataFileAsked.size(), 1u);
    EXPECT_EQ(ports.dataFileAsked[0].m_strFileName, usr);
    EXPECT_TRUE(app.user.messages.empty());  // no reset of the logs
    EXPECT_TRUE(app.user.dbErrors.empty());
    EXPECT_EQ(ports.waits, std::vector<int>{3000});
    EXPECT_EQ(app.user.busy, 0);
    EXPECT_EQ(State(), "idle");  // shut down in order
    std::vector<char> value(512);
    EXPECT_GT(platform::GetProfileString("BACKUP", "TBLSBACK", "", value, app.settingsFile), 0u);
    EXPECT_EQ(CountRows("t"), 15);
}

TEST_F(MediaRecoveryServerTest, AnArchivedLogGoneIsNamedAndTheRecoveryGoesOnOnceItIsBack) {
    BackUpWorkAndLose();
    const auto archived = ArchivedLogs();
    ASSERT_GE(archived.size(), 2u);
    const std::filesystem::path aside = folder.File("aside.zan");
    std::filesystem::rename(archived.front(), aside);

    // Stopped before anything is cancelled or reset, the missing log named.
    EXPECT_FALSE(rdb->MediaRecovery(false));
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgArchivedLogMissing);
    EXPECT_EQ(app.user.messages[0].insertions, std::vector<std::string>{archived.front().string()});
    EXPECT_EQ(rdb->m_strMissingLog, archived.front().string());
    EXPECT_TRUE(app.user.dbErrors.empty());
    EXPECT_TRUE(ports.waits.empty());
    EXPECT_EQ(app.user.busy, 0);
    EXPECT_EQ(State(), "idle");
    // Nothing was opened with rows missing: the database still refuses to open.
    EXPECT_NE(testsupport::RunTool(recoverytest::kZanadm, {"start", sid}).exitCode, 0);
    (void)testsupport::RunTool(recoverytest::kZanadm, {"stop", sid, "--abort"});

    // With the log back the recovery goes on to the end: every row.
    std::filesystem::rename(aside, archived.front());
    app.user.messages.clear();
    EXPECT_TRUE(rdb->MediaRecovery(false));
    EXPECT_TRUE(app.user.messages.empty());
    EXPECT_TRUE(app.user.dbErrors.empty());
    EXPECT_TRUE(rdb->m_strMissingLog.empty());
    EXPECT_EQ(CountRows("t"), 15);
}

}  // namespace
