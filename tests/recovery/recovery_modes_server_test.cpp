// The automatic recovery against a real instance: an aborted instance is
// recovered, a lost control-file copy is copied from the surviving one, and
// a lost current log group is cancelled past with a reset of the logs, and
// an old control file put back is recovered with as a backup; the database
// ends open with every row the files still hold.
#include <filesystem>

#include "media/backup_catalog.h"
#include "platform/profile.h"
#include "tests/recovery/recovery_fixture.h"
#include "ui/resource_ids.h"

namespace {

class AutomaticRecoveryServerTest : public recoverytest::RecoveryFixture {
  protected:
    // Returns the ids of the messages shown, in order.
    std::vector<unsigned> Shown() const {
        std::vector<unsigned> ids;
        for (const auto& m : app.user.messages) ids.push_back(m.id);
        return ids;
    }
    // Returns the value of key in section BACKUP of the settings file.
    std::string BackupKey(const char* key) const {
        std::vector<char> value(512);
        const size_t n = platform::GetProfileString("BACKUP", key, "", value, app.settingsFile);
        return std::string(value.data(), n);
    }
};

TEST_F(AutomaticRecoveryServerTest, AnAbortedInstanceIsRecoveredAndOpened) {
    CreateDatabase(false);
    InsertRows("t", 1, 8, true);
    Zanadm({"stop", sid, "--abort"});
    MakeRecoveryDb();

    EXPECT_TRUE(rdb->AutomaticRecovery());
    EXPECT_EQ(Shown(), std::vector<unsigned>{ids::kMsgAutomaticDone});
    EXPECT_TRUE(app.user.dbErrors.empty());
    EXPECT_EQ(ports.waits, std::vector<int>{3000});  // the media recovery ran once
    EXPECT_EQ(app.user.busy, 0);
    EXPECT_EQ(State(), "open");
    EXPECT_EQ(CountRows("t"), 8);
}

TEST_F(AutomaticRecoveryServerTest, ALostControlFileCopyIsCopiedFromTheSurvivingOne) {
    CreateDatabase(false);
    InsertRows("t", 1, 6, true);
    Zanadm({"stop", sid});
    MakeRecoveryDb();
    ASSERT_EQ(rdb->m_arrCtlFiles.size(), 2u);
    std::filesystem::remove(rdb->m_arrCtlFiles[1]);

    EXPECT_TRUE(rdb->AutomaticRecovery());
    EXPECT_EQ(Shown(), std::vector<unsigned>{ids::kMsgAutomaticDone});
    EXPECT_TRUE(ports.controlFileAsked.empty());
    EXPECT_EQ(state.controlFile.file, rdb->m_arrCtlFiles[1]);
    EXPECT_EQ(state.controlFile.index, 0u);
    EXPECT_EQ(State(), "open");
    EXPECT_EQ(CountRows("t"), 6);
}

TEST_F(AutomaticRecoveryServerTest, ALostCurrentLogGroupIsCancelledPastWithAReset) {
    CreateDatabase(false);
    InsertRows("t", 1, 7, true);
    Zanadm({"stop", sid});
    Zanbackup("full", {"--folder", folder.File("full")});
    Zanbackup("controlfile", {"--folder", folder.File("cntl")});
    ASSERT_NE(BackupKey("FULLBACK"), "");
    MakeRecoveryDb();
    ASSERT_EQ(rdb->m_arrLogFiles.size(), 2u);
    std::filesystem::remove(rdb->m_arrLogFiles[0]);  // group 1, the current one

    EXPECT_TRUE(rdb->AutomaticRecovery());
    EXPECT_EQ(Shown(), (std::vector<unsigned>{ids::kMsgLogsReset, ids::kMsgAutomaticDone}));
    EXPECT_TRUE(app.user.dbErrors.empty());
    EXPECT_EQ(state.logRepair.file, rdb->m_arrLogFiles[0]);
    EXPECT_EQ(state.logRepair.index, rdb->m_arrLogFiles.size());
    for (const char* key : {"FULLBACK", "TBLSBACK", "CNTLBACK"}) EXPECT_EQ(BackupKey(key), "");
    EXPECT_TRUE(std::filesystem::exists(rdb->m_arrLogFiles[0]));
    EXPECT_EQ(State(), "open");
    EXPECT_EQ(CountRows("t"), 7);
}

TEST_F(AutomaticRecoveryServerTest, AnOldControlFileIsRecoveredWithNotRestoredOver) {
    CreateDatabase(false);
    InsertRows("t", 1, 5, true);
    Zanadm({"stop", sid});
    Zanbackup("full", {"--folder", folder.File("full")});
    Zanadm({"start", sid});
    InsertRows("t", 6, 12);
    Sql("ALTER SYSTEM SWITCH LOGFILE\nALTER SYSTEM CHECKPOINT");
    Zanadm({"stop", sid});
    MakeRecoveryDb();
    // The control files of the full backup put back by hand: the data files are newer.
    const media::CBackupCatalog catalog(folder.File("full"));
    const auto entries = catalog.SelectControlFileBackups(rdb->m_arrCtlFiles);
    ASSERT_FALSE(entries.empty());
    for (size_t i = 0; i < rdb->m_arrCtlFiles.size(); ++i)
        std::filesystem::copy_file(entries.front().m_arrSavedFiles.at(i), rdb->m_arrCtlFiles[i],
                                   std::filesystem::copy_options::overwrite_existing);

    EXPECT_TRUE(rdb->AutomaticRecovery());
    EXPECT_TRUE(ports.fullBackupAsked.empty());
    EXPECT_EQ(Shown(), (std::vector<unsigned>{ids::kMsgLogsReset, ids::kMsgAutomaticDone}));
    EXPECT_TRUE(app.user.dbErrors.empty());
    EXPECT_EQ(State(), "open");
    EXPECT_EQ(CountRows("t"), 12);
}

}  // namespace
