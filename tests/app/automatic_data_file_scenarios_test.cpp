// The automatic recovery against a lost data file in an ARCHIVELOG database:
// the file is put back alone and rolled forward through the logs, so every
// committed row comes back and the database keeps archiving its logs. The
// full restore, which loses the work after its backup, comes only when the
// logs cannot bring the file forward, and only after the user said Yes.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/scenario_table.h"

namespace scenariotest {
namespace {

// Commits rows first..last across a log switch, so that some of the work is
// only in archived logs and some only in the online ones.
Step Work(int first, int last) {
    return [=](ScenarioTest& s) {
        const int middle = (first + last) / 2;
        s.InsertRows("t", first, middle);
        s.Sql("ALTER SYSTEM SWITCH LOGFILE\n");
        s.InsertRows("t", middle + 1, last);
    };
}

// A full backup of the 10 rows into folder full1 with the instance down, then
// the instance started again.
const std::vector<Step> kFullBackupOfTenRows = {Stop(), FolderBackup("full", "full1"), Start()};

// Removes the oldest archived log (kept in noted) and the data file USERS.
Step LoseTheOldestArchivedLogAndUsers() {
    return [](ScenarioTest& s) {
        const std::vector<fs::path> archived = s.ArchivedLogs();
        ASSERT_GE(archived.size(), 2u);
        s.noted = archived.front().string();
        fs::remove(archived.front());
        s.Lose("usr1zntr.zan");
    };
}

// The end every ARCHIVELOG repair shares: done, every row back, still archiving.
Press EveryRowAndArchiving(Press p, long rows) {
    p.messages = {ids::kMsgAutomaticDone};
    p.rows = rows;
    p.logMode = "ARCHIVELOG";
    return p;
}

const Scenario kRows[] = {
    {.name = "FromADataFileBackupOnTape",
     .what = "automatic: lost data file, ARCHIVELOG, data-file backup on tape",
     .archiveLog = true,
     .setup = {TapeBackup("datafile", "usr1zntr.zan"), Work(11, 40), Stop(),
               Lose("usr1zntr.zan")},
     // The dialog is preset to the tape that holds the file.
     .presses = {EveryRowAndArchiving({.dialogs = {{ids::kDlgTblsBackup, TakeNewest}},
                                       .sent = {stmt::kArchiveLog, stmt::kOpen, stmt::kRecover, stmt::kOpen, stmt::kArchiveLog}},
                                      40)}},
    {.name = "FromTheCopyInAFullBackupInAFolder",
     .what = "automatic: lost data file, ARCHIVELOG, only a full backup",
     .archiveLog = true,
     .setup = Then(kFullBackupOfTenRows, {Work(11, 40), Stop(), Lose("usr1zntr.zan")}),
     .presses = {EveryRowAndArchiving({.dialogs = {{ids::kDlgTblsBackup, TakeNewest}},
                                       .sent = {stmt::kRecover, stmt::kOpen, stmt::kArchiveLog, stmt::kOpen}},
                                      40)}},
    {.name = "WithoutABackupTheFileIsCreatedAnew",
     .what = "automatic: lost data file, ARCHIVELOG, no backup (re-created)",
     .archiveLog = true,
     .setup = {Work(11, 25), Stop(), Lose("usr1zntr.zan")},
     .presses = {EveryRowAndArchiving(
         {.dialogs = {{ids::kDlgTblsBackup, Recreate}},
          .sent = {stmt::CreateDataFile("@/usr1zntr.zan"), stmt::kRecover, stmt::kOpen}},
         25)}},
    // The failure took the instance down; the two files are taken one after the other.
    {.name = "TwoDataFilesLostAreTakenOneAfterTheOther",
     .what = "automatic: two data files lost, ARCHIVELOG, full backup",
     .archiveLog = true,
     .setup = Then(kFullBackupOfTenRows,
                   {Work(11, 40), Abort(), Lose("usr1zntr.zan"), Lose("sys1zntr.zan")}),
     .presses = {EveryRowAndArchiving(
         {.dialogs = {{ids::kDlgTblsBackup, TakeNewest}, {ids::kDlgTblsBackup, TakeNewest}}},
         40)}},
    // An archived log the file needs has gone: the log is named (OK), and the
    // full restore is offered with what it loses; Yes puts the backup's rows
    // back, the rows after the backup lost as the user agreed.
    {.name = "AnArchivedLogMissingFallsBackToTheFullRestoreAfterAsking",
     .what = "automatic: lost data file, an archived log missing (asked, full restore)",
     .archiveLog = true,
     .setup = Then(kFullBackupOfTenRows, {Work(11, 25), SwitchLog(), Insert(26, 30), Stop(),
                                          LoseTheOldestArchivedLogAndUsers()}),
     .presses = {{.answers = {ui::kIdOk, ui::kIdYes},
                  .dialogs = {{ids::kDlgTblsBackup, TakeNewest},
                              {ids::kDlgFullBackup, TakeNewest}},
                  .messages = {ids::kMsgArchivedLogMissing, ids::kMsgConfirmFullRestoreLoss,
                               ids::kMsgAutomaticFromFullBackup},
                  .check =
                      [](ScenarioTest& s) {
                          const auto& shown = s.app.user.messages;
                          ASSERT_GE(shown.size(), 2u);
                          EXPECT_EQ(shown[0].insertions, std::vector<std::string>{s.noted});
                          EXPECT_EQ(shown[1].type, ui::kMbYesNoQuestionDefaultNo);
                          ASSERT_EQ(shown[1].insertions.size(), 1u);
                          EXPECT_FALSE(shown[1].insertions[0].empty()) << "the backup's date";
                      },
                  .rows = 10,
                  .logMode = "ARCHIVELOG"}}},
    // No to that question ends the run: the full backup is not written.
    {.name = "NoToTheFullRestoreLeavesTheOtherFilesAlone",
     .what = "automatic: an archived log missing, No to the full restore",
     .archiveLog = true,
     .setup = Then(kFullBackupOfTenRows, {Work(11, 25), SwitchLog(), Stop(),
                                          LoseTheOldestArchivedLogAndUsers(), KeepFiles()}),
     .presses = {{.answers = {ui::kIdOk, ui::kIdNo},
                  .dialogs = {{ids::kDlgTblsBackup, TakeNewest},
                              {ids::kDlgFullBackup, TakeNewest}},
                  .messages = {ids::kMsgArchivedLogMissing, ids::kMsgConfirmFullRestoreLoss},
                  .check =
                      [](ScenarioTest& s) {
                          for (const char* name : {"ctl1zntr.zan", "sys1zntr.zan"})
                              EXPECT_EQ(testsupport::ReadAll(s.DbFile(name)), s.filesBefore[name])
                                  << name;
                      }}}},
    // Mode 2 after a crash (the instance down) and once more after it
    // succeeded, the instance shut down by the mode's own end: the log mode is
    // asked of the mounted database, not taken for NOARCHIVELOG (no message 31).
    {.name = "TheDataFileModeWithTheInstanceDownAsksTheMountedDatabase",
     .what = "data-file mode with the instance down (log mode asked by mounting)",
     .archiveLog = true,
     .setup = {FolderBackup("datafile", "tbls1", "usr1zntr.zan"), Work(11, 40), Abort(),
               Lose("usr1zntr.zan")},
     .presses = {{.mode = ids::kIdModeDataFile,
                  .dataFile = "usr1zntr.zan",
                  .dialogs = {{ids::kDlgTblsBackup, TakeNewest}},
                  .messages = {ids::kMsgDataFileDone}},
                 {.mode = ids::kIdModeDataFile,
                  .dialogs = {{ids::kDlgTblsBackup, TakeNewest}},
                  .messages = {ids::kMsgDataFileDone},
                  .rows = 40,
                  .logMode = "ARCHIVELOG"}}},
    // A data file and the current log group lost together (rows 31-40 only
    // in the current log; the last switch made group 1 current): the restored
    // file cannot be brought as far as the others, so every data file is put
    // back from the backup and recovered as far as the archived logs reach
    // (every row up to the last archived log), after a question that says how
    // far that is; the database then opens with a reset.
    {.name = "ADataFileAndTheCurrentLogGroupLostTogether",
     .what = "automatic: a data file and the current log group lost (every data file, RESETLOGS)",
     .archiveLog = true,
     .setup = Then(kFullBackupOfTenRows, {Work(11, 30), SwitchLog(), Insert(31, 40), Stop(),
                                          Lose("usr1zntr.zan"), Lose("log1zntr.zan")}),
     .presses = {{.answers = {ui::kIdYes},
                  // The data file the start named, then every one.
                  .dialogs = {{ids::kDlgTblsBackup, TakeNewest},
                              {ids::kDlgTblsBackup, TakeNewest},
                              {ids::kDlgTblsBackup, TakeNewest},
                              {ids::kDlgTblsBackup, TakeNewest},
                              {ids::kDlgTblsBackup, TakeNewest}},
                  .messages = {ids::kMsgRestoreEveryDataFile, ids::kMsgLogsReset,
                               ids::kMsgEveryDataFileRecovered, ids::kMsgAutomaticDone},
                  .check =
                      [](ScenarioTest& s) {
                          ASSERT_FALSE(s.app.user.messages.empty());
                          EXPECT_EQ(s.app.user.messages[0].type, ui::kMbYesNoQuestionDefaultNo);
                          // The last archived log (sequences count from 1, each
                          // archived at its switch).
                          const std::string last = std::to_string(s.ArchivedLogs().size());
                          EXPECT_EQ(s.app.user.messages[0].insertions,
                                    std::vector<std::string>{last});
                          EXPECT_TRUE(fs::exists(s.home + "/archive/arch" + last + ".zan"));
                      },
                  .rows = 30,
                  .logMode = "ARCHIVELOG"}}},
    // The data-file mode with an archived log gone: the log is named and
    // nothing is cancelled or reset; with the log put back, Start again brings
    // every row.
    {.name = "TheDataFileModeNamesAMissingLogAndGoesOnOnceItIsBack",
     .what = "data-file mode, an archived log missing: named; put back, Start again",
     .archiveLog = true,
     .setup = {FolderBackup("datafile", "tbls1", "usr1zntr.zan"), Work(11, 40), SwitchLog(),
               Insert(41, 55), Stop(),
               [](ScenarioTest& s) {
                   const std::vector<fs::path> archived = s.ArchivedLogs();
                   ASSERT_GE(archived.size(), 2u);
                   s.noted = archived.front().string();
                   fs::rename(archived.front(), s.folder.File("aside.zan"));
                   s.Lose("usr1zntr.zan");
               }},
     .presses = {{.mode = ids::kIdModeDataFile,
                  .dataFile = "usr1zntr.zan",
                  .dialogs = {{ids::kDlgTblsBackup, TakeNewest}},
                  .notSent = {stmt::kCancel, stmt::kOpenResetLogs},
                  .messages = {ids::kMsgArchivedLogMissing},
                  .check =
                      [](ScenarioTest& s) {
                          ASSERT_EQ(s.app.user.messages.size(), 1u);
                          EXPECT_EQ(s.app.user.messages[0].insertions,
                                    std::vector<std::string>{s.noted});
                      }},
                 {.before = {[](ScenarioTest& s) {
                      fs::rename(s.folder.File("aside.zan"), s.noted);
                  }},
                  .mode = ids::kIdModeDataFile,
                  .dialogs = {{ids::kDlgTblsBackup, TakeNewest}},
                  .messages = {ids::kMsgDataFileDone},
                  .rows = 55,
                  .logMode = "ARCHIVELOG"}}},
};

INSTANTIATE_TEST_SUITE_P(AutomaticDataFile, Scenarios, ::testing::ValuesIn(kRows), ScenarioName());

}  // namespace
}  // namespace scenariotest
