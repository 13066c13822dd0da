// The full restore chosen by hand on a database newer than the backup: it
// asks first (No is the default and changes nothing); after a Yes the
// automatic recovery that opens the database says that the work after the
// backup is not in it. And lists that lack files the backup holds: the files
// not put back are named.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/scenario_table.h"

namespace scenariotest {
namespace {

// With 10 rows and two members a log group: a full backup, 18 rows more
// committed after it (a second later: backup dates are to the second), and
// only one online-log member lost: nothing a full restore is needed for.
const std::vector<Step> kNewerThanItsBackup = {
    Stop(), FolderBackup("full", "full1"), NextSecond(), Start(), Insert(11, 28),
    Stop(), Lose("log1zntr.zan")};

// Stores lists without the second member of each log group, those members
// kept in noted (one a line).
void ListsWithoutTheSecondMembers(ScenarioTest& s) {
    db::CDbInstance lists;
    lists.m_strConnect = "2:" + s.sid;
    ASSERT_TRUE(lists.LogOnInternal(0));
    ASSERT_TRUE(lists.ReadLayoutFromInstance());
    ASSERT_EQ(lists.LogOff(), 0);
    std::vector<std::string> files;
    std::vector<uint32_t> groups;
    s.noted.clear();
    for (std::size_t i = 0; i < lists.m_arrLogFiles.size(); ++i) {
        if (std::find(groups.begin(), groups.end(), lists.m_arrLogGroups[i]) != groups.end()) {
            s.noted += (s.noted.empty() ? "" : "\n") + lists.m_arrLogFiles[i];
            continue;
        }
        files.push_back(lists.m_arrLogFiles[i]);
        groups.push_back(lists.m_arrLogGroups[i]);
    }
    lists.m_arrLogFiles = files;
    lists.m_arrLogGroups = groups;
    ASSERT_EQ(lists.WriteFileLists(), 0);
    ASSERT_FALSE(s.noted.empty());
}

const Scenario kRows[] = {
    // The lost member is rebuilt at the open: every row is there.
    {.name = "NoLeavesTheNewerDatabaseAsItWas",
     .what = "full restore mode on a newer database (asked; No: as it was)",
     .archiveLog = true,
     .options = {"--log-members", "2"},
     .setup = Then(kNewerThanItsBackup, {KeepFiles()}),
     .presses = {{.mode = ids::kIdModeFull,
                  .answers = {ui::kIdNo},
                  .dialogs = {{ids::kDlgFullBackup, TakeNewest}},
                  .messages = {ids::kMsgConfirmFullRestoreLoss},
                  .check =
                      [](ScenarioTest& s) {
                          ASSERT_FALSE(s.app.user.messages.empty());
                          EXPECT_EQ(s.app.user.messages[0].type, ui::kMbYesNoQuestionDefaultNo);
                          EXPECT_EQ(testsupport::ReadAll(s.DbFile("ctl1zntr.zan")),
                                    s.filesBefore["ctl1zntr.zan"]);
                      },
                  .rows = 28}}},
    {.name = "YesRestoresAndTheOpenSaysWhatIsNotInIt",
     .what = "full restore mode on a newer database (asked; Yes: back to the backup)",
     .archiveLog = true,
     .options = {"--log-members", "2"},
     .setup = kNewerThanItsBackup,
     .presses = {{.mode = ids::kIdModeFull,
                  .answers = {ui::kIdYes},
                  .dialogs = {{ids::kDlgFullBackup, TakeNewest}},
                  .messages = {ids::kMsgConfirmFullRestoreLoss, ids::kMsgFullRestoreDone}},
                 {.messages = {ids::kMsgAutomaticFromFullBackup}, .rows = 10}}},
    // Lists that lack files the backup holds (the second log members): the
    // files not put back are named, not passed over in silence.
    {.name = "BackupFilesNoListNamesAreNamedAfterTheFullRestore",
     .what = "full restore with lists that lack the backup's second log members (named)",
     .options = {"--log-members", "2"},
     .setup = {ListsWithoutTheSecondMembers, Stop(), FolderBackup("full", "full1"),
               Lose("usr1zntr.zan")},
     .presses = {{.mode = ids::kIdModeFull,
                  .dialogs = {{ids::kDlgFullBackup, TakeNewest}},
                  .messages = {ids::kMsgBackupFilesNotListed, ids::kMsgFullRestoreDone},
                  .check =
                      [](ScenarioTest& s) {
                          EXPECT_EQ(s.InsertionsOf(ids::kMsgBackupFilesNotListed),
                                    std::vector<std::string>{s.noted});
                      }},
                 {.match = Match::kNotChecked, .rows = 10}}},
};

INSTANTIATE_TEST_SUITE_P(FullRestoreQuestion, Scenarios, ::testing::ValuesIn(kRows),
                         ScenarioName());

}  // namespace
}  // namespace scenariotest
