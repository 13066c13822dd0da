// The control-file restore and re-creation against a real instance: with
// every control file lost, the copies from a zanbackup control-file backup
// in a folder and media recovery with the backup control file, or CREATE
// CONTROLFILE keeping the logs, or resetting them when a log is lost too;
// each time every committed row comes back.
#include <filesystem>

#include "media/backup_catalog.h"
#include "platform/profile.h"
#include "tests/recovery/backup_choices.h"
#include "tests/recovery/recovery_fixture.h"
#include "ui/resource_ids.h"

namespace {

using recovery::CntlBackupChoice;

class ControlFileServerTest : public recoverytest::RecoveryFixture {
  protected:
    // Rows 1 to 5 in table t, then the instance stopped in order.
    void CreateWithRows(bool archiveLog) {
        CreateDatabase(archiveLog);
        InsertRows("t", 1, 5, true);
        Zanadm({"stop", sid});
    }
    // Loses every control file.
    void LoseControlFiles() {
        for (const std::string& ctl : rdb->m_arrCtlFiles) std::filesystem::remove(ctl);
    }
    // Answers the control file backup dialog as its OK does for the newest
    // backup of the preset folder.
    void AnswerFromPresetFolder() {
        ports.controlFileBackup = [](CntlBackupChoice& c) {
            const media::CBackupCatalog catalog(c.m_strFolder);
            const auto entries = catalog.SelectControlFileBackups(*c.m_pCtlFiles);
            if (entries.empty()) return false;
            c.m_source = recovery::BackupSource::kFolder;
            c.m_arrCtlSrc = entries.front().m_arrSavedFiles;
            return true;
        };
    }
    void AnswerRecreate() {
        ports.controlFileBackup = [](CntlBackupChoice& c) {
            c.m_source = recovery::BackupSource::kRecreate;
            return true;
        };
    }
    // Returns the value of key in section BACKUP of the settings file.
    std::string BackupKey(const char* key) const {
        std::vector<char> value(512);
        const size_t n = platform::GetProfileString("BACKUP", key, "", value, app.settingsFile);
        return std::string(value.data(), n);
    }
};

TEST_F(ControlFileServerTest, FromAFolderBackupWithTheLogsSinceEveryRowComesBack) {
    CreateWithRows(false);
    Zanbackup("controlfile", {"--folder", folder.File("cb")});
    // Work after the backup, across log switches, ending in a crash: the rows
    // since the last switch are only in the current online log.
    Zanadm({"start", sid});
    InsertRows("t", 6, 10);
    Sql("ALTER SYSTEM SWITCH LOGFILE");
    InsertRows("t", 11, 15);
    Sql("ALTER SYSTEM SWITCH LOGFILE");
    InsertRows("t", 16, 20);
    Zanadm({"stop", sid, "--abort"});
    MakeRecoveryDb();
    LoseControlFiles();
    AnswerFromPresetFolder();

    EXPECT_TRUE(rdb->RestoreControlFile(rdb->m_arrCtlFiles[0], false));
    ASSERT_EQ(ports.controlFileAsked.size(), 1u);  // no surviving copy: the backups at once
    EXPECT_EQ(ports.controlFileAsked[0].m_strFolder, folder.File("cb"));
    EXPECT_EQ(std::vector<unsigned>{ids::kMsgLogsReset}, [&] {
        std::vector<unsigned> shown;
        for (const auto& m : app.user.messages) shown.push_back(m.id);
        return shown;
    }());
    EXPECT_TRUE(app.user.dbErrors.empty());
    EXPECT_EQ(BackupKey("CNTLBACK"), "");
    EXPECT_EQ(State(), "idle");
    EXPECT_EQ(CountRows("t"), 20);
}

TEST_F(ControlFileServerTest, RecreatedWithTheLogsAsTheyAre) {
    CreateWithRows(false);
    Zanadm({"start", sid});
    InsertRows("t", 6, 10);
    Zanadm({"stop", sid, "--abort"});
    MakeRecoveryDb();
    LoseControlFiles();
    AnswerRecreate();

    EXPECT_TRUE(rdb->RestoreControlFile(rdb->m_arrCtlFiles[0], true));
    EXPECT_TRUE(app.user.messages.empty());  // NORESETLOGS: nothing reset
    EXPECT_TRUE(app.user.dbErrors.empty());
    EXPECT_EQ(State(), "idle");
    for (const std::string& ctl : rdb->m_arrCtlFiles) EXPECT_TRUE(std::filesystem::exists(ctl));
    EXPECT_EQ(CountRows("t"), 10);
}

TEST_F(ControlFileServerTest, RecreatedWithALostLogTheLogsAreReset) {
    CreateWithRows(false);
    MakeRecoveryDb();
    LoseControlFiles();
    // The group not in use when the instance stopped in order.
    ASSERT_EQ(rdb->m_arrLogFiles.size(), 2u);
    std::filesystem::remove(rdb->m_arrLogFiles[1]);
    AnswerRecreate();

    EXPECT_TRUE(rdb->RestoreControlFile(rdb->m_arrCtlFiles[0], true));
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgLogsReset);
    EXPECT_TRUE(app.user.dbErrors.empty());
    EXPECT_TRUE(std::filesystem::exists(rdb->m_arrLogFiles[1]));
    EXPECT_EQ(CountRows("t"), 5);
}

}  // namespace
