// The whole program against real damage, one row per failure an
// administrator meets: rows counted before and after, the statements sent
// and the messages seen checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "tests/app/scenario_test.h"

namespace {

using namespace scenariotest;

// An aborted instance: the start refuses the change of log mode with 265, and
// media recovery (crash recovery through the online logs) opens it.
TEST_F(ScenarioTest, AbortedInstanceIsRecoveredWithEveryRow) {
    Create(true, 20);
    Abort();
    OpenProgram();
    const double seconds = PressStart();
    // The log mode is kept: the archiving goes on after the repair.
    EXPECT_TRUE(SentInOrder(client.Statements(), {kArchive, kRecover, kOpen, kArchive}));
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgAutomaticDone});
    const long after = CountRows();
    EXPECT_EQ(after, 20);
    EXPECT_EQ(LogMode(), "ARCHIVELOG");
    Report("aborted instance (265)", 20, after, seconds);
}

// A lost data file without archive logging: the full restore puts the last
// full backup back. The rows committed after the backup are lost by design:
// without archived logs nothing can bring them back.
TEST_F(ScenarioTest, LostDataFileInNoArchiveLogModeTakesTheFullRestore) {
    Create(false, 10);
    Stop();
    Backup("full", {"--folder", folder.File("full1")});
    Tool(ZR_ZANADM, {"start", sid});
    Insert(11, 15);  // lost by design
    Stop();
    Lose("usr1zntr.zan");
    OpenProgram();
    DialogScript dialogs;
    dialogs.Expect(ids::kDlgFullBackup, TakeNewest);
    const double seconds = PressStart();
    // The user is told that what came after the backup is not in the database.
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgAutomaticFromFullBackup});
    const long after = CountRows();
    EXPECT_EQ(after, 10) << "the five rows after the backup are lost: no archived logs";
    EXPECT_EQ(LogMode(), "NOARCHIVELOG");
    Report("lost data file, NOARCHIVELOG (full restore; rows 11-15 lost by design)", 15, after,
           seconds);
}

// A lost data file in ARCHIVELOG mode, repaired by the data-file mode: the file
// from a folder backup, then media recovery through archived and online logs.
TEST_F(ScenarioTest, LostDataFileInArchiveLogModeByTheDataFileMode) {
    Create(true, 10);
    Backup("datafile", {"--folder", folder.File("tbls1"), "--file", File("usr1zntr.zan")});
    Insert(11, 30);
    Sql("ALTER SYSTEM SWITCH LOGFILE\n");
    Insert(31, 40);
    Lose("usr1zntr.zan");
    OpenProgram();  // instance still running: the lists come from it
    ui::CComboBox files = dlg->Combo(ids::kIdDataFiles);
    EXPECT_TRUE(testsupport::Click(dlg.get(), ids::kIdModeDataFile));
    files.SetCurSel(files.FindStringExact(-1, QString::fromStdString(File("usr1zntr.zan"))));
    DialogScript dialogs;
    dialogs.Expect(ids::kDlgTblsBackup, TakeNewest);
    const double seconds = PressStart(ids::kIdModeDataFile);
    EXPECT_TRUE(SentInOrder(client.Statements(), {kRecover, kOpen}));
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgDataFileDone});
    const long after = CountRows();
    EXPECT_EQ(after, 40);
    EXPECT_EQ(LogMode(), "ARCHIVELOG");
    Report("lost data file, ARCHIVELOG (data-file restore + media recovery)", 40, after, seconds);
}

// The same loss repaired without any backup: the file created anew and
// recovered from every log since the database began.
TEST_F(ScenarioTest, LostDataFileRecreatedAndRecovered) {
    Create(true, 10);
    Insert(11, 25);
    Lose("usr1zntr.zan");
    OpenProgram();
    ui::CComboBox files = dlg->Combo(ids::kIdDataFiles);
    EXPECT_TRUE(testsupport::Click(dlg.get(), ids::kIdModeDataFile));
    files.SetCurSel(files.FindStringExact(-1, QString::fromStdString(File("usr1zntr.zan"))));
    DialogScript dialogs;
    dialogs.Expect(ids::kDlgTblsBackup, Recreate);
    const double seconds = PressStart(ids::kIdModeDataFile);
    EXPECT_TRUE(SentInOrder(
        client.Statements(),
        {"ALTER DATABASE zantir CREATE DATAFILE '" + File("usr1zntr.zan") + "'", kRecover, kOpen}));
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgDataFileDone});
    const long after = CountRows();
    EXPECT_EQ(after, 25);
    Report("lost data file, ARCHIVELOG (re-created + media recovery)", 25, after, seconds);
}

// A lost control-file copy: the surviving copy is copied over it. The same copy
// lost again walks on to the backups, and once they were offered, to false.
TEST_F(ScenarioTest, LostControlFileCopyThenTheBackupsThenNothing) {
    Create(true, 10);
    Stop();
    Backup("controlfile", {"--folder", folder.File("cntl1")});
    Tool(ZR_ZANADM, {"start", sid});
    Insert(11, 12);
    Stop();

    Lose("ctl1zntr.zan");
    OpenProgram();
    double seconds = PressStart();
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgAutomaticDone});
    EXPECT_EQ(CountRows(), 12);
    Report("lost control-file copy (surviving copy)", 12, 12, seconds);

    // Second failure of the same copy: with two copies the next is past the
    // list's end, so the backups are offered: restored from the folder, media
    // recovery with the backup control file, open with a reset of the logs.
    Stop();
    Lose("ctl1zntr.zan");
    app.user.messages.clear();
    {
        DialogScript dialogs;
        dialogs.Expect(ids::kDlgCntlBackup, TakeNewest);
        seconds = PressStart();
    }
    EXPECT_TRUE(SentInOrder(client.Statements(), {kRecoverBackupCtl, kOpenReset}));
    EXPECT_EQ(Messages(), (std::vector<unsigned>{ids::kMsgLogsReset, ids::kMsgAutomaticDone}));
    EXPECT_EQ(Setting("FULLBACK"), "");
    EXPECT_EQ(Setting("CNTLBACK"), "");
    const long after = CountRows();
    EXPECT_EQ(after, 12);
    Report("lost control-file copy again (control-file backup, RESETLOGS)", 12, after, seconds);

    // Third failure: everything has been tried for that copy; START stops and says so.
    Stop();
    Lose("ctl1zntr.zan");
    app.user.messages.clear();
    PressStart();
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgControlFileTriedAlready});
}

// Every control file lost, restored from a control-file backup on a tape image.
TEST_F(ScenarioTest, AllControlFilesLostRestoredFromTape) {
    Create(true, 10);
    Stop();
    const std::string tape = folder.File("tape.img");
    env.Set("ZANTIR_TAPE0", tape);
    Backup("controlfile", {"--tape", tape});
    Tool(ZR_ZANADM, {"start", sid});
    Insert(11, 20);
    Stop();
    Lose("ctl1zntr.zan");
    Lose("ctl2zntr.zan");
    OpenProgram();
    DialogScript dialogs;
    dialogs.Expect(ids::kDlgCntlBackup, TakeNewestFromTape);
    const double seconds = PressStart();
    // From tape no media recovery runs in the restore itself: the next start
    // meets the older control file (1207) and recovers with it.
    EXPECT_TRUE(SentInOrder(client.Statements(), {kRecoverBackupCtl, kOpenReset}));
    const long after = CountRows();
    EXPECT_EQ(after, 20);
    Report("all control files lost (control-file backup on tape)", 20, after, seconds);
}

// Every control file lost and no backup wanted: CREATE CONTROLFILE from the
// file lists (the NORESETLOGS form), then media recovery.
TEST_F(ScenarioTest, AllControlFilesLostRecreated) {
    Create(true, 10);
    Insert(11, 20);
    Stop();
    Lose("ctl1zntr.zan");
    Lose("ctl2zntr.zan");
    OpenProgram();
    DialogScript dialogs;
    dialogs.Expect(ids::kDlgCntlBackup, Recreate);
    const double seconds = PressStart();
    EXPECT_TRUE(
        SentInOrder(client.Statements(),
                    {"CREATE CONTROLFILE REUSE DATABASE zantir DATAFILE '", kRecover, kOpen}));
    const std::vector<std::string> sent = client.Statements();
    const bool noResetForm = std::any_of(sent.begin(), sent.end(), [](const std::string& s) {
        return s.rfind("CREATE CONTROLFILE", 0) == 0 &&
               s.find(" NORESETLOGS ") != std::string::npos;
    });
    EXPECT_TRUE(noResetForm);
    const bool archiveLogForm = std::any_of(sent.begin(), sent.end(), [](const std::string& s) {
        return s.rfind("CREATE CONTROLFILE", 0) == 0 && s.ends_with(" ARCHIVELOG");
    });
    EXPECT_TRUE(archiveLogForm) << "re-created in the log mode the database had";
    const long after = CountRows();
    EXPECT_EQ(after, 20);
    EXPECT_EQ(LogMode(), "ARCHIVELOG");
    Report("all control files lost (re-created, NORESETLOGS)", 20, after, seconds);
}

// A lost current log group: recovery cannot go past what it held, so it is
// cancelled and the database opened with a reset of the logs; the backup
// keys are emptied. Rows whose redo was only in that log are lost by design.
TEST_F(ScenarioTest, LostCurrentLogGroupOpensWithResetLogs) {
    Create(true, 10);
    Sql("ALTER SYSTEM SWITCH LOGFILE\nALTER SYSTEM CHECKPOINT\n");
    Stop();
    Backup("full", {"--folder", folder.File("full1")});
    Tool(ZR_ZANADM, {"start", sid});
    Insert(11, 14);
    Stop();  // orderly: every row is in the data files
    const long before = CountRows();
    Stop();
    // The current group after the switch is group 2: its only member goes.
    Lose("log2zntr.zan");
    OpenProgram();
    const double seconds = PressStart();
    EXPECT_TRUE(SentInOrder(client.Statements(), {kOpenReset}));
    EXPECT_NE(std::find(Messages().begin(), Messages().end(), ids::kMsgLogsReset),
              Messages().end());
    EXPECT_EQ(Setting("FULLBACK"), "");
    const long after = CountRows();
    EXPECT_EQ(after, before);
    Report("lost current log group (cancel, RESETLOGS)", before, after, seconds);
}

// Every control file lost, restored from a control-file backup in a folder:
// media recovery with the backup control file, opened with a reset of the logs.
TEST_F(ScenarioTest, AllControlFilesLostRestoredFromAFolder) {
    Create(true, 10);
    Stop();
    Backup("controlfile", {"--folder", folder.File("cntl1")});
    Tool(ZR_ZANADM, {"start", sid});
    Insert(11, 20);
    Sql("ALTER SYSTEM SWITCH LOGFILE\n");
    Insert(21, 25);
    Stop();
    Lose("ctl1zntr.zan");
    Lose("ctl2zntr.zan");
    OpenProgram();
    DialogScript dialogs;
    dialogs.Expect(ids::kDlgCntlBackup, TakeNewest);
    const double seconds = PressStart();
    EXPECT_TRUE(SentInOrder(client.Statements(), {kRecoverBackupCtl, kOpenReset}));
    EXPECT_EQ(Messages(), (std::vector<unsigned>{ids::kMsgLogsReset, ids::kMsgAutomaticDone}));
    EXPECT_EQ(Setting("CNTLBACK"), "");
    const long after = CountRows();
    EXPECT_EQ(after, 25);
    Report("all control files lost (control-file backup in a folder)", 25, after, seconds);
}

// A control file put back from an older backup: the data files are newer
// (1122 with 1207), so the database is recovered with the backup control file.
TEST_F(ScenarioTest, OlderControlFileIsRecoveredWithTheBackupControlFileClause) {
    Create(true, 10);
    Stop();
    Backup("controlfile", {"--folder", folder.File("cntl1")});
    Tool(ZR_ZANADM, {"start", sid});
    Insert(11, 20);
    Sql("ALTER SYSTEM SWITCH LOGFILE\nALTER SYSTEM CHECKPOINT\n");
    Stop();
    for (const char* name : {"ctl1zntr.zan", "ctl2zntr.zan"})
        fs::copy_file(folder.File(std::string("cntl1/BACKUP1_") + name), File(name),
                      fs::copy_options::overwrite_existing);
    OpenProgram();
    const double seconds = PressStart();
    EXPECT_TRUE(SentInOrder(client.Statements(), {kOpen, kRecoverBackupCtl, kOpenReset}));
    EXPECT_EQ(Messages(), (std::vector<unsigned>{ids::kMsgLogsReset, ids::kMsgAutomaticDone}));
    const long after = CountRows();
    EXPECT_EQ(after, 20);
    Report("control file from an older backup (1207, backup control file)", 20, after, seconds);
}

// Control files re-created while a log file is gone: the NORESETLOGS form
// names the missing log, and the statement is re-issued in the RESETLOGS form.
TEST_F(ScenarioTest, RecreatedWithALogMissingRetriesWithResetLogs) {
    Create(true, 10);
    Sql("ALTER SYSTEM SWITCH LOGFILE\nALTER SYSTEM CHECKPOINT\n");
    Insert(11, 15);
    Sql("ALTER SYSTEM CHECKPOINT\n");
    Stop();
    const long before = CountRows();
    Stop();
    Lose("ctl1zntr.zan");
    Lose("ctl2zntr.zan");
    Lose("log1zntr.zan");  // the group that is not current
    OpenProgram();
    DialogScript dialogs;
    dialogs.Expect(ids::kDlgCntlBackup, Recreate);
    const double seconds = PressStart();
    const std::vector<std::string> sent = client.Statements();
    std::vector<std::string> creates;
    for (const std::string& s : sent)
        if (s.rfind("CREATE CONTROLFILE", 0) == 0) creates.push_back(s);
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_NE(creates[0].find(" NORESETLOGS "), std::string::npos);
    EXPECT_NE(creates[1].find(" SIZE 200K"), std::string::npos);
    EXPECT_NE(creates[1].find(" RESETLOGS "), std::string::npos);
    EXPECT_TRUE(SentInOrder(sent, {kRecoverBackupCtl, kOpenReset}));
    const long after = CountRows();
    EXPECT_EQ(after, before);
    Report("all control files lost with a log missing (re-created, RESETLOGS retry)", before, after,
           seconds);
}

// One lost member of a two-member log group: the platform rebuilds it from the
// good member when the database opens; nothing else is needed.
TEST_F(ScenarioTest, LostLogMemberOnlyHasToOpen) {
    Create(true, 10, {"--log-members", "2"});
    Stop();
    const std::vector<std::string> logs = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(database))
            if (e.path().filename().string().rfind("log", 0) == 0)
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }();
    ASSERT_GE(logs.size(), 4u);
    Lose(logs[0]);
    OpenProgram();
    const double seconds = PressStart();
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgAutomaticDone});
    EXPECT_TRUE(fs::exists(File(logs[0])));
    const long after = CountRows();
    EXPECT_EQ(after, 10);
    Report("lost online-log member (rebuilt at open)", 10, after, seconds);
}

// Every member of a log group damaged: 313 names the first; RepairLogFile
// copies the other member over it; when that one is damaged too, the next
// failure runs media recovery with the backup control file.
TEST_F(ScenarioTest, DamagedLogGroupIsRepairedFromItsOtherMemberThenByRecovery) {
    Create(true, 10, {"--log-members", "2"});
    Sql("ALTER SYSTEM SWITCH LOGFILE\nALTER SYSTEM CHECKPOINT\n");
    Stop();
    // The group that is not current: both members damaged.
    std::vector<std::string> members;
    for (const auto& e : fs::directory_iterator(database)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("log", 0) == 0) members.push_back(name);
    }
    std::sort(members.begin(), members.end());
    ASSERT_GE(members.size(), 4u);
    Damage(members[0]);
    Damage(members[1]);
    OpenProgram();
    const double seconds = PressStart();
    EXPECT_TRUE(SentInOrder(client.Statements(), {kOpen, kRecoverBackupCtl, kOpenReset}));
    const long after = CountRows();
    EXPECT_EQ(after, 10);
    Report("every member of a log group damaged (member copy, then recovery)", 10, after, seconds);
}

// A lost data file without archive logging, the full restore chosen as the
// mode and taken from a tape image.
TEST_F(ScenarioTest, FullRestoreModeFromTape) {
    Create(false, 10);
    Stop();
    const std::string tape = folder.File("tape.img");
    env.Set("ZANTIR_TAPE0", tape);
    Backup("full", {"--tape", tape});
    Lose("sys1zntr.zan");
    OpenProgram();
    DialogScript dialogs;
    dialogs.Expect(ids::kDlgFullBackup, TakeNewestFromTape);
    const double seconds = PressStart(ids::kIdModeFull);
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgFullRestoreDone});
    const long after = CountRows();
    EXPECT_EQ(after, 10);
    Report("full restore mode from a tape image", 10, after, seconds);
}

// Faults while a repair runs, injected through the platform's Env: START
// meets the fault, the user is told what failed, no file that was good before
// is damaged; once the fault is gone, START again repairs the database with
// every committed row.
struct FaultCase {
    const char* name;
    enum Setup {
        kFolderFull,         // a lost data file, the full restore from a folder
        kFolderFullDamaged,  // a damaged data file (still there), the same
        kTapeFull,           // a lost data file, the full restore from tape
        kFolderDataFile,     // a lost data file in ARCHIVELOG mode, automatic recovery
    } setup;
    // Injects the fault: env, the database folder, the tape image.
    std::function<void(testsupport::FaultEnv&, const std::string&, const std::string&)> inject;
    std::vector<unsigned> messagesAtFault;  // empty: START repairs at once
    bool atChoice = false;  // injected once the backup is chosen (its catalog read), not before
    bool struckYetRepaired = false;  // repaired at once although the fault was met
};

// The byte offset of the first data block of the tape's copy of file (the
// block after its header), or 0 when the image does not hold it.
uint64_t DataOnTape(const std::string& image, const std::string& file) {
    const std::string bytes = testsupport::ReadAll(image);
    const size_t header = bytes.find(file + std::string(1, '\0'));
    return header == std::string::npos ? 0 : header + 1024;
}

class FaultScenarioTest : public ScenarioTest, public ::testing::WithParamInterface<FaultCase> {
  protected:
    // Sets the case's damage up: 10 committed rows, a folder backup (and for
    // the tape cases the same backup on tape), then the damage.
    void SetUpDamage(FaultCase::Setup setup) {
        const bool archiveLog = setup == FaultCase::kFolderDataFile;
        Create(archiveLog, 10);
        if (archiveLog) {
            Backup("datafile", {"--folder", folder.File("bk"), "--file", File("usr1zntr.zan")});
            Insert(11, 30);
            Sql("ALTER SYSTEM SWITCH LOGFILE\n");
            Insert(31, 40);
            rows = 40;
            Lose("usr1zntr.zan");
            Abort();  // the failure took the instance down
            return;
        }
        Stop();
        Backup("full", {"--folder", folder.File("bk")});
        tape = folder.File("tape.img");
        if (setup == FaultCase::kTapeFull) {
            env.Set("ZANTIR_TAPE0", tape);
            Backup("full", {"--tape", tape});
        }
        rows = 10;
        if (setup == FaultCase::kFolderFullDamaged)
            Damage("usr1zntr.zan");
        else
            Lose("usr1zntr.zan");
    }
    // Presses START (automatic recovery for the lost data file, the full
    // restore otherwise), the selection dialog answered as a user would;
    // chosen (when set) runs once the backup is chosen, before OK.
    // Returns the seconds the repair took.
    double Repair(FaultCase::Setup setup, const std::function<void()>& chosen = {}) {
        // A database newer than the backup (a damaged file, what a failed
        // attempt wrote) makes the full restore ask first: Yes, as the user wants it.
        app.user.answersById[ids::kMsgConfirmFullRestoreLoss] = ui::kIdYes;
        DialogScript dialogs;
        const bool fromTape = setup == FaultCase::kTapeFull;
        dialogs.Expect(
            setup == FaultCase::kFolderDataFile ? ids::kDlgTblsBackup : ids::kDlgFullBackup,
            [&](ui::CDialog* d) {
                if (fromTape) {
                    EXPECT_TRUE(testsupport::Click(d, ids::kIdSourceTape));
                }
                if (chosen) chosen();
                EXPECT_TRUE(testsupport::Click(d, ids::kIdOk));
            });
        return PressStart(setup == FaultCase::kFolderDataFile ? ids::kIdModeAutomatic
                                                              : ids::kIdModeFull);
    }
    // The message a repair that worked ends with.
    static unsigned Done(FaultCase::Setup setup) {
        return setup == FaultCase::kFolderDataFile ? ids::kMsgAutomaticDone
                                                   : ids::kMsgFullRestoreDone;
    }

    // Returns the messages shown, the full restore's question left out.
    std::vector<unsigned> Told() const {
        std::vector<unsigned> told = Messages();
        std::erase(told, ids::kMsgConfirmFullRestoreLoss);
        return told;
    }

    std::string tape;
    long rows = 0;
};

TEST_P(FaultScenarioTest, NothingGoodIsLostAndStartRepairsOnceTheFaultIsGone) {
    const FaultCase& c = GetParam();
    SetUpDamage(c.setup);
    const auto before = DatabaseFiles();
    std::map<std::string, std::string> saved;  // the backup's copies, by their file's name
    for (const auto& e : fs::directory_iterator(folder.File("bk")))
        saved[e.path().filename().string()] = testsupport::ReadAll(e.path().string());
    const std::string tapeBefore = testsupport::ReadAll(tape);
    OpenProgram();

    testsupport::FaultEnv platformEnv;
    const auto inject = [&] { c.inject(platformEnv, database, tape); };
    if (!c.atChoice) inject();
    double seconds =
        Repair(c.setup, c.atChoice ? std::function<void()>(inject) : std::function<void()>());
    if (c.struckYetRepaired) {
        EXPECT_NE(platformEnv.Failures(), 0u) << "the fault was met";
    }
    if (!c.messagesAtFault.empty()) {
        EXPECT_NE(platformEnv.Failures(), 0u) << "the fault was met";
        EXPECT_EQ(Told(), c.messagesAtFault);
        // Every file is as it was, or whole as the backup holds it; nothing
        // half-written, no temporary file; the backup untouched.
        for (const auto& [name, content] : DatabaseFiles()) {
            SCOPED_TRACE(name);
            EXPECT_NE(name.front(), '.') << "a temporary file was left";
            const auto was = before.find(name);
            bool whole = was != before.end() && was->second == content;
            for (const auto& [copy, data] : saved)
                if (copy.size() >= name.size() &&
                    copy.compare(copy.size() - name.size(), name.size(), name) == 0 &&
                    data == content)
                    whole = true;
            if (name.rfind("ctl", 0) == 0 && !whole) {
                // The instance may have mounted the database before the fault.
                whole = content.size() == (was != before.end() ? was->second.size() : 0);
            }
            EXPECT_TRUE(whole) << "neither as before nor the backup's copy";
        }
        for (const auto& e : fs::directory_iterator(folder.File("bk")))
            EXPECT_EQ(testsupport::ReadAll(e.path().string()), saved[e.path().filename().string()]);
        EXPECT_EQ(testsupport::ReadAll(tape), tapeBefore);

        platformEnv.Heal();
        app.user.messages.clear();
        seconds = Repair(c.setup);
    }
    EXPECT_EQ(Told(), std::vector<unsigned>{Done(c.setup)});
    const long after = CountRows();
    EXPECT_EQ(after, rows);
    Report(c.name, rows, after, seconds);
}

const FaultCase kFaultCases[] = {
    // Every file still there and taking its whole length on the disk: no
    // room for a second copy, each is written over in place.
    {"DiskFullButEveryFileThereRestoresInPlace",
     FaultCase::kFolderFullDamaged,
     [](testsupport::FaultEnv& env, const std::string& db, const std::string&) {
         for (const auto& e : fs::directory_iterator(db)) {
             // Written again whole, its holes filled: the same bytes, all on the disk.
             const std::string content = testsupport::ReadAll(e.path().string());
             testsupport::WriteFile(e.path().string(), content);
         }
         env.SetFreeSpace(64 << 10, db + "/");
     },
     {},
     false,
     true},
    // The same disk, the files as the instance made them, sparse: cutting
    // one gains too little room for the backup's copy, so none is cut.
    {"DiskFullOverSparseFilesCutsNone",
     FaultCase::kFolderFullDamaged,
     [](testsupport::FaultEnv& env, const std::string& db, const std::string&) {
         env.SetFreeSpace(64 << 10, db + "/");
     },
     {ids::kMsgFolderCopyFailed}},
    {"DiskFullDuringAFolderRestore",
     FaultCase::kFolderFull,
     [](testsupport::FaultEnv& env, const std::string& db, const std::string&) {
         env.SetFreeSpace(64 << 10, db + "/");
     },
     {ids::kMsgFolderCopyFailed}},
    {"DiskFullDuringATapeRestore",
     FaultCase::kTapeFull,
     [](testsupport::FaultEnv& env, const std::string& db, const std::string&) {
         env.SetFreeSpace(64 << 10, db + "/");
     },
     {ids::kMsgTapeRestoreFailed}},
    {"RenameFailsInAFolderRestore",
     FaultCase::kFolderDataFile,
     [](testsupport::FaultEnv& env, const std::string& db, const std::string&) {
         env.Inject({testsupport::EnvCall::kRename, EIO, db + "/.usr1zntr.zan.tmp.", 1, 0});
     },
     {ids::kMsgDataFileCopyFailed}},
    {"ASavedCopyReadsShort",
     FaultCase::kFolderDataFile,
     [](testsupport::FaultEnv& env, const std::string&, const std::string&) {
         env.ShortReads(1000, "/bk/");
     },
     {}},
    {"ASavedCopyHasABadSector",
     FaultCase::kFolderFull,
     [](testsupport::FaultEnv& env, const std::string&, const std::string&) {
         env.BadSector("/bk/", 20000, 512);
     },
     {ids::kMsgFolderCopyFailed}},
    {"TapeReadErrorInTheMiddleOfAFile",
     FaultCase::kTapeFull,
     [](testsupport::FaultEnv& env, const std::string& db, const std::string& tape) {
         const uint64_t data = DataOnTape(tape, db + "/usr1zntr.zan");
         ASSERT_NE(data, 0u);
         env.BadSector(tape, data + 8192, 512);
     },
     // The backup is read through before the first file is written: nothing is.
     {ids::kMsgTapeBackupNotRead},
     true},
    {"TapeReadsShort",
     FaultCase::kTapeFull,
     [](testsupport::FaultEnv& env, const std::string&, const std::string& tape) {
         env.ShortReads(700, tape);
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultScenarioTest, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
