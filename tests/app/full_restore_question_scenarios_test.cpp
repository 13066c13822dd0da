// The full restore chosen by hand on a database newer than the backup: it
// asks first (No is the default and changes nothing); after a Yes the
// automatic recovery that opens the database says that the work after the
// backup is not in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/app/scenario_test.h"

namespace {

using namespace scenariotest;

class FullRestoreQuestionTest : public ScenarioTest {
  protected:
    // A database with a full backup of 10 rows, 18 more committed after it,
    // and only one online-log member lost: nothing a full restore is needed for.
    void SetUpLostMember() {
        Create(true, 10, {"--log-members", "2"});
        Stop();
        Backup("full", {"--folder", folder.File("full1")});
        // Backup dates are to the second: the work after it must be later.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        Tool(ZR_ZANADM, {"start", sid});
        Insert(11, 28);
        Stop();
        Lose("log1zntr.zan");
    }
};

TEST_F(FullRestoreQuestionTest, NoLeavesTheNewerDatabaseAsItWas) {
    SetUpLostMember();
    const std::string control = testsupport::ReadAll(File("ctl1zntr.zan"));
    OpenProgram();
    app.user.answers = {ui::kIdNo};
    {
        DialogScript dialogs;
        dialogs.Expect(ids::kDlgFullBackup, TakeNewest);
        PressStart(ids::kIdModeFull);
    }
    ASSERT_EQ(Messages(), std::vector<unsigned>{ids::kMsgConfirmFullRestoreLoss});
    EXPECT_EQ(app.user.messages[0].type, ui::kMbYesNoQuestionDefaultNo);
    EXPECT_EQ(testsupport::ReadAll(File("ctl1zntr.zan")), control);
    EXPECT_EQ(CountRows(), 28) << "the lost member is rebuilt at the open; every row is there";
}

TEST_F(FullRestoreQuestionTest, YesRestoresAndTheOpenSaysWhatIsNotInIt) {
    SetUpLostMember();
    OpenProgram();
    app.user.answers = {ui::kIdYes};
    {
        DialogScript dialogs;
        dialogs.Expect(ids::kDlgFullBackup, TakeNewest);
        PressStart(ids::kIdModeFull);
    }
    EXPECT_EQ(Messages(),
              (std::vector<unsigned>{ids::kMsgConfirmFullRestoreLoss, ids::kMsgFullRestoreDone}));
    app.user.messages.clear();
    const double seconds = PressStart();
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgAutomaticFromFullBackup});
    const long after = CountRows();
    EXPECT_EQ(after, 10);
    Report("full restore mode on a newer database (asked; Yes: back to the backup)", 28, after,
           seconds);
}

// Lists that lack files the backup holds (the second log members): the files
// not put back are named, not passed over in silence.
TEST_F(ScenarioTest, BackupFilesNoListNamesAreNamedAfterTheFullRestore) {
    Create(false, 10, {"--log-members", "2"});
    std::vector<std::string> unlisted;
    {
        db::CDbInstance lists;
        lists.m_strConnect = "2:" + sid;
        ASSERT_TRUE(lists.LogOnInternal(0));
        ASSERT_TRUE(lists.ReadLayoutFromInstance());
        ASSERT_EQ(lists.LogOff(), 0);
        std::vector<std::string> files;
        std::vector<uint32_t> groups;
        for (std::size_t i = 0; i < lists.m_arrLogFiles.size(); ++i) {
            if (std::find(groups.begin(), groups.end(), lists.m_arrLogGroups[i]) != groups.end()) {
                unlisted.push_back(lists.m_arrLogFiles[i]);
                continue;
            }
            files.push_back(lists.m_arrLogFiles[i]);
            groups.push_back(lists.m_arrLogGroups[i]);
        }
        lists.m_arrLogFiles = files;
        lists.m_arrLogGroups = groups;
        ASSERT_EQ(lists.WriteFileLists(), 0);
    }
    ASSERT_FALSE(unlisted.empty());
    Stop();
    Backup("full", {"--folder", folder.File("full1")});
    Lose("usr1zntr.zan");
    OpenProgram();
    {
        DialogScript dialogs;
        dialogs.Expect(ids::kDlgFullBackup, TakeNewest);
        PressStart(ids::kIdModeFull);
    }
    ASSERT_EQ(Messages(),
              (std::vector<unsigned>{ids::kMsgBackupFilesNotListed, ids::kMsgFullRestoreDone}));
    std::string named;
    for (const std::string& file : unlisted) named += (named.empty() ? "" : "\n") + file;
    EXPECT_EQ(app.user.messages[0].insertions, std::vector<std::string>{named});
    app.user.messages.clear();
    const double seconds = PressStart();
    const long after = CountRows();
    EXPECT_EQ(after, 10);
    Report("full restore with lists that lack the backup's second log members (named)", 10, after,
           seconds);
}

}  // namespace
