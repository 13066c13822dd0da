// The full restore chosen by hand on a database newer than the backup: it
// asks first (No is the default and changes nothing); after a Yes the
// automatic recovery that opens the database says that the work after the
// backup is not in it.
#include <gtest/gtest.h>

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

}  // namespace
