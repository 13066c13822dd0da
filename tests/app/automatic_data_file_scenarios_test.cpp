// The automatic recovery against a lost data file in an ARCHIVELOG database:
// the file is put back alone and rolled forward through the logs, so every
// committed row comes back and the database keeps archiving its logs. The
// full restore, which loses the work after its backup, comes only when the
// logs cannot bring the file forward, and only after the user said Yes.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/scenario_test.h"

namespace {

using namespace scenariotest;

class AutomaticDataFileTest : public ScenarioTest {
  protected:
    // Commits rows up to last across a log switch, so that some of the work
    // is only in archived logs and some only in the online ones.
    void Work(int first, int last) {
        const int middle = (first + last) / 2;
        Insert(first, middle);
        Sql("ALTER SYSTEM SWITCH LOGFILE\n");
        Insert(middle + 1, last);
    }
    // Makes an ARCHIVELOG database of 10 rows, takes a full backup of it into
    // folder full1 with the instance down, and starts it again.
    void FullBackupOfTenRows() {
        Create(true, 10);
        Stop();
        Backup("full", {"--folder", folder.File("full1")});
        Tool(ZR_ZANADM, {"start", sid});
    }
    // Returns the archived logs of the installation, oldest first.
    std::vector<fs::path> ArchivedLogs() const {
        std::vector<fs::path> logs;
        for (const auto& e : fs::directory_iterator(home + "/archive")) logs.push_back(e.path());
        std::sort(logs.begin(), logs.end());
        return logs;
    }
    // Checks the end every ARCHIVELOG row shares: rows back, still archiving.
    void ExpectEveryRowAndArchiving(const char* name, long rows, double seconds) {
        EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgAutomaticDone});
        const long after = CountRows();
        EXPECT_EQ(after, rows);
        EXPECT_EQ(LogMode(), "ARCHIVELOG");
        Report(name, rows, after, seconds);
    }
};

TEST_F(AutomaticDataFileTest, FromADataFileBackupOnTape) {
    Create(true, 10);
    const std::string tape = folder.File("tape.img");
    env.Set("ZANTIR_TAPE0", tape);
    Backup("datafile", {"--tape", tape, "--file", File("usr1zntr.zan")});
    Work(11, 40);
    Stop();
    Lose("usr1zntr.zan");
    OpenProgram();
    DialogScript dialogs;
    dialogs.Expect(ids::kDlgTblsBackup, TakeNewest);  // preset to the tape that holds it
    const double seconds = PressStart();
    EXPECT_TRUE(SentInOrder(client.Statements(), {kArchive, kOpen, kRecover, kOpen, kArchive}));
    ExpectEveryRowAndArchiving("automatic: lost data file, ARCHIVELOG, data-file backup on tape",
                               40, seconds);
}

TEST_F(AutomaticDataFileTest, FromTheCopyInAFullBackupInAFolder) {
    FullBackupOfTenRows();
    Work(11, 40);
    Stop();
    Lose("usr1zntr.zan");
    OpenProgram();
    DialogScript dialogs;
    dialogs.Expect(ids::kDlgTblsBackup, TakeNewest);
    const double seconds = PressStart();
    EXPECT_TRUE(SentInOrder(client.Statements(), {kRecover, kOpen, kArchive, kOpen}));
    ExpectEveryRowAndArchiving("automatic: lost data file, ARCHIVELOG, only a full backup", 40,
                               seconds);
}

TEST_F(AutomaticDataFileTest, WithoutABackupTheFileIsCreatedAnew) {
    Create(true, 10);
    Work(11, 25);
    Stop();
    Lose("usr1zntr.zan");
    OpenProgram();
    DialogScript dialogs;
    dialogs.Expect(ids::kDlgTblsBackup, Recreate);
    const double seconds = PressStart();
    EXPECT_TRUE(SentInOrder(
        client.Statements(),
        {"ALTER DATABASE zantir CREATE DATAFILE '" + File("usr1zntr.zan") + "'", kRecover, kOpen}));
    ExpectEveryRowAndArchiving("automatic: lost data file, ARCHIVELOG, no backup (re-created)", 25,
                               seconds);
}

TEST_F(AutomaticDataFileTest, TwoDataFilesLostAreTakenOneAfterTheOther) {
    FullBackupOfTenRows();
    Work(11, 40);
    Abort();  // the failure took the instance down
    Lose("usr1zntr.zan");
    Lose("sys1zntr.zan");
    OpenProgram();
    DialogScript dialogs;
    dialogs.Expect(ids::kDlgTblsBackup, TakeNewest);
    dialogs.Expect(ids::kDlgTblsBackup, TakeNewest);
    const double seconds = PressStart();
    EXPECT_EQ(dialogs.seen.size(), 2u);
    ExpectEveryRowAndArchiving("automatic: two data files lost, ARCHIVELOG, full backup", 40,
                               seconds);
}

// An archived log the file needs has gone: the log is named, and the full
// restore is offered with what it loses; Yes puts the backup's rows back.
TEST_F(AutomaticDataFileTest, AnArchivedLogMissingFallsBackToTheFullRestoreAfterAsking) {
    FullBackupOfTenRows();
    Work(11, 25);
    Sql("ALTER SYSTEM SWITCH LOGFILE\n");
    Insert(26, 30);
    Stop();
    const std::vector<fs::path> archived = ArchivedLogs();
    ASSERT_GE(archived.size(), 2u);
    fs::remove(archived.front());
    Lose("usr1zntr.zan");
    OpenProgram();
    app.user.answers = {ui::kIdOk, ui::kIdYes};  // the missing log told, then Yes
    DialogScript dialogs;
    dialogs.Expect(ids::kDlgTblsBackup, TakeNewest);
    dialogs.Expect(ids::kDlgFullBackup, TakeNewest);
    const double seconds = PressStart();
    EXPECT_EQ(Messages(),
              (std::vector<unsigned>{ids::kMsgArchivedLogMissing, ids::kMsgConfirmFullRestoreLoss,
                                     ids::kMsgAutomaticFromFullBackup}));
    ASSERT_GE(app.user.messages.size(), 2u);
    EXPECT_EQ(app.user.messages[0].insertions, std::vector<std::string>{archived.front().string()});
    EXPECT_EQ(app.user.messages[1].type, ui::kMbYesNoQuestionDefaultNo);
    ASSERT_EQ(app.user.messages[1].insertions.size(), 1u);
    EXPECT_FALSE(app.user.messages[1].insertions[0].empty()) << "the backup's date";
    const long after = CountRows();
    EXPECT_EQ(after, 10) << "the rows after the backup: lost, as the user agreed";
    EXPECT_EQ(LogMode(), "ARCHIVELOG");
    Report("automatic: lost data file, an archived log missing (asked, full restore)", 30, after,
           seconds);
}

// No to that question ends the run: the full backup is not written.
TEST_F(AutomaticDataFileTest, NoToTheFullRestoreLeavesTheOtherFilesAlone) {
    FullBackupOfTenRows();
    Work(11, 25);
    Sql("ALTER SYSTEM SWITCH LOGFILE\n");
    Stop();
    fs::remove(ArchivedLogs().front());
    Lose("usr1zntr.zan");
    const std::string control = testsupport::ReadAll(File("ctl1zntr.zan"));
    const std::string system = testsupport::ReadAll(File("sys1zntr.zan"));
    OpenProgram();
    app.user.answers = {ui::kIdOk, ui::kIdNo};
    DialogScript dialogs;
    dialogs.Expect(ids::kDlgTblsBackup, TakeNewest);
    dialogs.Expect(ids::kDlgFullBackup, TakeNewest);
    PressStart();
    EXPECT_EQ(Messages(), (std::vector<unsigned>{ids::kMsgArchivedLogMissing,
                                                 ids::kMsgConfirmFullRestoreLoss}));
    EXPECT_EQ(testsupport::ReadAll(File("ctl1zntr.zan")), control);
    EXPECT_EQ(testsupport::ReadAll(File("sys1zntr.zan")), system);
}

// Mode 2 after a crash (the instance down) and once more after it succeeded:
// the log mode is asked of the mounted database, not taken for NOARCHIVELOG.
TEST_F(AutomaticDataFileTest, TheDataFileModeWithTheInstanceDownAsksTheMountedDatabase) {
    Create(true, 10);
    Backup("datafile", {"--folder", folder.File("tbls1"), "--file", File("usr1zntr.zan")});
    Work(11, 40);
    Abort();
    Lose("usr1zntr.zan");
    OpenProgram();
    ui::CComboBox files = dlg->Combo(ids::kIdDataFiles);
    EXPECT_TRUE(testsupport::Click(dlg.get(), ids::kIdModeDataFile));
    files.SetCurSel(files.FindStringExact(-1, QString::fromStdString(File("usr1zntr.zan"))));
    double seconds = 0;
    {
        DialogScript dialogs;
        dialogs.Expect(ids::kDlgTblsBackup, TakeNewest);
        seconds = PressStart(ids::kIdModeDataFile);
    }
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgDataFileDone});
    // Again, with the instance shut down by the mode's own end: no message 31.
    app.user.messages.clear();
    {
        DialogScript dialogs;
        dialogs.Expect(ids::kDlgTblsBackup, TakeNewest);
        PressStart(ids::kIdModeDataFile);
    }
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgDataFileDone});
    const long after = CountRows();
    EXPECT_EQ(after, 40);
    EXPECT_EQ(LogMode(), "ARCHIVELOG");
    Report("data-file mode with the instance down (log mode asked by mounting)", 40, after,
           seconds);
}

// A data file and the current log group lost together: the restored file
// cannot be brought as far as the others, so every data file is put back
// from the backup and recovered as far as the archived logs reach, after a
// question that says how far that is; the database then opens with a reset.
TEST_F(AutomaticDataFileTest, ADataFileAndTheCurrentLogGroupLostTogether) {
    FullBackupOfTenRows();
    Work(11, 30);
    Sql("ALTER SYSTEM SWITCH LOGFILE\n");
    Insert(31, 40);  // only in the current log
    Stop();
    Lose("usr1zntr.zan");
    Lose("log1zntr.zan");  // the current group: the last switch made it current
    OpenProgram();
    app.user.answers = {ui::kIdYes};
    DialogScript dialogs;
    dialogs.Expect(ids::kDlgTblsBackup, TakeNewest);  // the data file the start named
    for (int i = 0; i < 4; ++i) dialogs.Expect(ids::kDlgTblsBackup, TakeNewest);  // every one
    const double seconds = PressStart();
    EXPECT_EQ(Messages(),
              (std::vector<unsigned>{ids::kMsgRestoreEveryDataFile, ids::kMsgLogsReset,
                                     ids::kMsgEveryDataFileRecovered, ids::kMsgAutomaticDone}));
    ASSERT_FALSE(app.user.messages.empty());
    EXPECT_EQ(app.user.messages[0].type, ui::kMbYesNoQuestionDefaultNo);
    // The last archived log (sequences count from 1, each archived at its switch).
    const std::string last = std::to_string(ArchivedLogs().size());
    EXPECT_EQ(app.user.messages[0].insertions, std::vector<std::string>{last});
    EXPECT_TRUE(fs::exists(home + "/archive/arch" + last + ".zan"));
    const long after = CountRows();
    EXPECT_EQ(after, 30) << "every row up to the last archived log";
    EXPECT_EQ(LogMode(), "ARCHIVELOG");
    Report("automatic: a data file and the current log group lost (every data file, RESETLOGS)", 40,
           after, seconds);
}

// The data-file mode with an archived log gone: the log is named and nothing
// is cancelled or reset; with the log put back, Start again brings every row.
TEST_F(AutomaticDataFileTest, TheDataFileModeNamesAMissingLogAndGoesOnOnceItIsBack) {
    Create(true, 10);
    Backup("datafile", {"--folder", folder.File("tbls1"), "--file", File("usr1zntr.zan")});
    Work(11, 40);
    Sql("ALTER SYSTEM SWITCH LOGFILE\n");
    Insert(41, 55);
    Stop();
    const std::vector<fs::path> archived = ArchivedLogs();
    ASSERT_GE(archived.size(), 2u);
    const std::string aside = folder.File("aside.zan");
    fs::rename(archived.front(), aside);
    Lose("usr1zntr.zan");
    OpenProgram();
    ui::CComboBox files = dlg->Combo(ids::kIdDataFiles);
    EXPECT_TRUE(testsupport::Click(dlg.get(), ids::kIdModeDataFile));
    files.SetCurSel(files.FindStringExact(-1, QString::fromStdString(File("usr1zntr.zan"))));
    {
        DialogScript dialogs;
        dialogs.Expect(ids::kDlgTblsBackup, TakeNewest);
        PressStart(ids::kIdModeDataFile);
    }
    ASSERT_EQ(Messages(), std::vector<unsigned>{ids::kMsgArchivedLogMissing});
    EXPECT_EQ(app.user.messages[0].insertions, std::vector<std::string>{archived.front().string()});
    for (const std::string& sent : client.Statements()) {
        EXPECT_NE(sent, kCancel) << "nothing cancelled";
        EXPECT_NE(sent, kOpenReset) << "nothing reset";
    }

    fs::rename(aside, archived.front());
    app.user.messages.clear();
    double seconds = 0;
    {
        DialogScript dialogs;
        dialogs.Expect(ids::kDlgTblsBackup, TakeNewest);
        seconds = PressStart(ids::kIdModeDataFile);
    }
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgDataFileDone});
    const long after = CountRows();
    EXPECT_EQ(after, 55);
    EXPECT_EQ(LogMode(), "ARCHIVELOG");
    Report("data-file mode, an archived log missing: named; put back, Start again", 55, after,
           seconds);
}

}  // namespace
