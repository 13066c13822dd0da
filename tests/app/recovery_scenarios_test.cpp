// The whole program against real damage, one row per failure an
// administrator meets: rows counted before and after, the statements sent
// and the messages seen checked. The body here runs the rows of every
// scenario file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "tests/app/scenario_table.h"

namespace scenariotest {

namespace {

// Returns texts with "@/" standing for the database folder replaced.
std::vector<std::string> InFolder(const std::vector<std::string>& texts,
                                  const std::string& database) {
    std::vector<std::string> out;
    for (std::string text : texts) {
        for (std::size_t at = text.find("@/"); at != std::string::npos;
             at = text.find("@/", at + database.size()))
            text.replace(at, 1, database);
        out.push_back(std::move(text));
    }
    return out;
}

}  // namespace

void Scenarios::ExpectMessages(const Press& p) const {
    std::vector<unsigned> seen = Messages();
    for (unsigned id : p.ignoring) std::erase(seen, id);
    const auto fits = [&](auto from) {
        return std::equal(p.messages.begin(), p.messages.end(), from);
    };
    switch (p.match) {
        case Match::kExactly:
            EXPECT_EQ(seen, p.messages);
            break;
        case Match::kStartingWith:
            EXPECT_TRUE(seen.size() >= p.messages.size() && fits(seen.begin()))
                << ::testing::PrintToString(seen);
            break;
        case Match::kEndingWith:
            EXPECT_TRUE(seen.size() >= p.messages.size() &&
                        fits(seen.end() - static_cast<std::ptrdiff_t>(p.messages.size())))
                << ::testing::PrintToString(seen);
            break;
        case Match::kIncluding:
            for (unsigned id : p.messages)
                EXPECT_NE(std::find(seen.begin(), seen.end(), id), seen.end()) << id;
            break;
        case Match::kNotChecked:
            break;
    }
}

double Scenarios::Run(const Press& p, bool first) {
    if (!first) app.user.messages.clear();
    for (const Step& step : p.before) step(*this);
    if (!p.answers.empty()) app.user.answers.assign(p.answers.begin(), p.answers.end());
    for (const auto& [id, answer] : p.answersById) app.user.answersById[id] = answer;
    if (!p.dataFile.empty()) {
        ui::CComboBox files = dlg->Combo(ids::kIdDataFiles);
        EXPECT_TRUE(testsupport::Click(dlg.get(), ids::kIdModeDataFile));
        const int at = files.FindStringExact(-1, QString::fromStdString(DbFile(p.dataFile)));
        EXPECT_GE(at, 0) << p.dataFile << " is not in the list";
        files.SetCurSel(at);
    }
    double seconds = 0;
    {
        DialogScript dialogs;
        for (const auto& [id, answer] : p.dialogs)
            dialogs.Expect(id, [this, &answer](ui::CDialog* d) { answer(*this, d); });
        seconds = PressStart(p.mode);
        EXPECT_EQ(dialogs.seen.size(), p.dialogs.size());
    }
    const std::vector<std::string> sent = client.Statements();
    EXPECT_TRUE(SentInOrder(sent, InFolder(p.sent, database)));
    for (const std::string& never : InFolder(p.notSent, database))
        EXPECT_EQ(std::count(sent.begin(), sent.end(), never), 0) << never;
    ExpectMessages(p);
    for (const auto& [key, value] : p.settings) EXPECT_EQ(Setting(key), value) << key;
    if (p.check) p.check(*this);
    if (p.rows) {
        rowsAfter = CountRows();
        EXPECT_EQ(rowsAfter, *p.rows == kRowsCountedBefore ? rowsBefore : *p.rows);
    }
    if (!p.logMode.empty()) {
        EXPECT_EQ(LogMode(), p.logMode);
    }
    return seconds;
}

TEST_P(Scenarios, RepairedAsTheRowSays) {
    const Scenario& c = GetParam();
    Create(c.archiveLog, c.rows, c.options);
    if (HasFatalFailure()) return;
    for (const Step& step : c.setup) {
        step(*this);
        if (HasFatalFailure()) return;
    }
    OpenProgram();
    if (HasFatalFailure()) return;
    double seconds = 0;
    bool counted = false;
    for (std::size_t i = 0; i < c.presses.size(); ++i) {
        SCOPED_TRACE("START pressed " + std::to_string(i + 1) + " time(s)");
        seconds += Run(c.presses[i], i == 0);
        counted = counted || c.presses[i].rows.has_value();
        if (HasFatalFailure()) return;
    }
    if (counted) Report(c.what, HighestRow(), rowsAfter, seconds);
}

namespace {

// Puts the control files of the first backup in folder cntl1 back, as an
// administrator restoring them by hand would.
Step PutBackTheControlFilesOfTheFirstBackup() {
    return [](ScenarioTest& s) {
        for (const char* name : {"ctl1zntr.zan", "ctl2zntr.zan"})
            fs::copy_file(s.folder.File(std::string("cntl1/BACKUP1_") + name), s.DbFile(name),
                          fs::copy_options::overwrite_existing);
    };
}

// Of a control file re-created: the statements of the CREATE.
std::vector<std::string> Creates(ScenarioTest& s) {
    std::vector<std::string> creates;
    for (const std::string& sent : s.client.Statements())
        if (sent.rfind("CREATE CONTROLFILE", 0) == 0) creates.push_back(sent);
    return creates;
}

const Scenario kRecoveryScenarios[] = {
    // An aborted instance: the start refuses the change of log mode with 265,
    // and media recovery (crash recovery through the online logs) opens it.
    // The log mode is kept: the archiving goes on after the repair.
    {.name = "AbortedInstanceIsRecoveredWithEveryRow",
     .what = "aborted instance (265)",
     .archiveLog = true,
     .rows = 20,
     .setup = {Abort()},
     .presses = {{.sent = {stmt::kArchiveLog, stmt::kRecover, stmt::kOpen, stmt::kArchiveLog},
                  .messages = {ids::kMsgAutomaticDone},
                  .rows = 20,
                  .logMode = "ARCHIVELOG"}}},
    // A lost data file without archive logging: the full restore puts the last
    // full backup back, and the user is told that what came after the backup
    // is not in the database. Rows 11 to 15 are lost by design: without
    // archived logs nothing can bring them back.
    {.name = "LostDataFileInNoArchiveLogModeTakesTheFullRestore",
     .what = "lost data file, NOARCHIVELOG (full restore; rows 11-15 lost by design)",
     .setup = {Stop(), FolderBackup("full", "full1"), Start(), Insert(11, 15), Stop(),
               Lose("usr1zntr.zan")},
     .presses = {{.dialogs = {{ids::kDlgFullBackup, TakeNewest}},
                  .messages = {ids::kMsgAutomaticFromFullBackup},
                  .rows = 10,
                  .logMode = "NOARCHIVELOG"}}},
    // A lost data file in ARCHIVELOG mode, repaired by the data-file mode with
    // the instance still running: the file from a folder backup, then media
    // recovery through archived and online logs.
    {.name = "LostDataFileInArchiveLogModeByTheDataFileMode",
     .what = "lost data file, ARCHIVELOG (data-file restore + media recovery)",
     .archiveLog = true,
     .setup = {FolderBackup("datafile", "tbls1", "usr1zntr.zan"), Insert(11, 30), SwitchLog(),
               Insert(31, 40), Lose("usr1zntr.zan")},
     .presses = {{.mode = ids::kIdModeDataFile,
                  .dataFile = "usr1zntr.zan",
                  .dialogs = {{ids::kDlgTblsBackup, TakeNewest}},
                  .sent = {stmt::kRecover, stmt::kOpen},
                  .messages = {ids::kMsgDataFileDone},
                  .rows = 40,
                  .logMode = "ARCHIVELOG"}}},
    // The same loss repaired without any backup: the file created anew and
    // recovered from every log since the database began.
    {.name = "LostDataFileRecreatedAndRecovered",
     .what = "lost data file, ARCHIVELOG (re-created + media recovery)",
     .archiveLog = true,
     .setup = {Insert(11, 25), Lose("usr1zntr.zan")},
     .presses = {{.mode = ids::kIdModeDataFile,
                  .dataFile = "usr1zntr.zan",
                  .dialogs = {{ids::kDlgTblsBackup, Recreate}},
                  .sent = {stmt::CreateDataFile("@/usr1zntr.zan"), stmt::kRecover,
                           stmt::kOpen},
                  .messages = {ids::kMsgDataFileDone},
                  .rows = 25}}},
    // A lost control-file copy: the surviving copy is copied over it. The same
    // copy lost again: with two copies the next is past the list's end, so the
    // backups are offered: restored from the folder, media recovery with the
    // backup control file, open with a reset of the logs. Lost a third time:
    // everything has been tried for that copy; START stops and says so.
    {.name = "LostControlFileCopyThenTheBackupsThenNothing",
     .what = "lost control-file copy (surviving copy, then control-file backup, RESETLOGS)",
     .archiveLog = true,
     .setup = {Stop(), FolderBackup("controlfile", "cntl1"), Start(), Insert(11, 12), Stop(),
               Lose("ctl1zntr.zan")},
     .presses = {{.messages = {ids::kMsgAutomaticDone}, .rows = 12},
                 {.before = {Stop(), Lose("ctl1zntr.zan")},
                  .dialogs = {{ids::kDlgCntlBackup, TakeNewest}},
                  .sent = {stmt::kRecoverBackup, stmt::kOpenResetLogs},
                  .messages = {ids::kMsgLogsReset, ids::kMsgAutomaticDone},
                  .settings = {{"FULLBACK", ""}, {"CNTLBACK", ""}},
                  .rows = 12},
                 {.before = {Stop(), Lose("ctl1zntr.zan")},
                  .messages = {ids::kMsgControlFileTriedAlready}}}},
    // Every control file lost, restored from a control-file backup on a tape
    // image. From tape no media recovery runs in the restore itself: the next
    // start meets the older control file (1207) and recovers with it.
    {.name = "AllControlFilesLostRestoredFromTape",
     .what = "all control files lost (control-file backup on tape)",
     .archiveLog = true,
     .setup = {Stop(), TapeBackup("controlfile"), Start(), Insert(11, 20), Stop(),
               Lose("ctl1zntr.zan"), Lose("ctl2zntr.zan")},
     .presses = {{.dialogs = {{ids::kDlgCntlBackup, TakeNewestFromTape}},
                  .sent = {stmt::kRecoverBackup, stmt::kOpenResetLogs},
                  .match = Match::kNotChecked,
                  .rows = 20}}},
    // Every control file lost and no backup wanted: CREATE CONTROLFILE from the
    // file lists (the NORESETLOGS form, in the log mode the database had), then
    // media recovery.
    {.name = "AllControlFilesLostRecreated",
     .what = "all control files lost (re-created, NORESETLOGS)",
     .archiveLog = true,
     .setup = {Insert(11, 20), Stop(), Lose("ctl1zntr.zan"), Lose("ctl2zntr.zan")},
     .presses = {{.dialogs = {{ids::kDlgCntlBackup, Recreate}},
                  .sent = {stmt::kCreateControlFile + "'", stmt::kRecover, stmt::kOpen},
                  .match = Match::kNotChecked,
                  .check =
                      [](ScenarioTest& s) {
                          const std::vector<std::string> creates = Creates(s);
                          EXPECT_TRUE(std::any_of(creates.begin(), creates.end(),
                                                  [](const std::string& c) {
                                                      return c.find(" NORESETLOGS ") !=
                                                             std::string::npos;
                                                  }));
                          EXPECT_TRUE(std::any_of(creates.begin(), creates.end(),
                                                  [](const std::string& c) {
                                                      return c.ends_with(" ARCHIVELOG");
                                                  }))
                              << "re-created in the log mode the database had";
                      },
                  .rows = 20,
                  .logMode = "ARCHIVELOG"}}},
    // A lost current log group (group 2 after the switch, its only member):
    // recovery cannot go past what it held, so it is cancelled and the
    // database opened with a reset of the logs; the backup keys are emptied.
    // The shut-down was orderly: every row is in the data files.
    {.name = "LostCurrentLogGroupOpensWithResetLogs",
     .what = "lost current log group (cancel, RESETLOGS)",
     .archiveLog = true,
     .setup = {SwitchLogAndCheckpoint(), Stop(), FolderBackup("full", "full1"), Start(),
               Insert(11, 14), Stop(), CountBefore(), Lose("log2zntr.zan")},
     .presses = {{.sent = {stmt::kOpenResetLogs},
                  .messages = {ids::kMsgLogsReset},
                  .match = Match::kIncluding,
                  .settings = {{"FULLBACK", ""}},
                  .rows = kRowsCountedBefore}}},
    // Every control file lost, restored from a control-file backup in a folder:
    // media recovery with the backup control file, opened with a reset of the logs.
    {.name = "AllControlFilesLostRestoredFromAFolder",
     .what = "all control files lost (control-file backup in a folder)",
     .archiveLog = true,
     .setup = {Stop(), FolderBackup("controlfile", "cntl1"), Start(), Insert(11, 20), SwitchLog(),
               Insert(21, 25), Stop(), Lose("ctl1zntr.zan"), Lose("ctl2zntr.zan")},
     .presses = {{.dialogs = {{ids::kDlgCntlBackup, TakeNewest}},
                  .sent = {stmt::kRecoverBackup, stmt::kOpenResetLogs},
                  .messages = {ids::kMsgLogsReset, ids::kMsgAutomaticDone},
                  .settings = {{"CNTLBACK", ""}},
                  .rows = 25}}},
    // A control file put back from an older backup: the data files are newer
    // (1122 with 1207), so the database is recovered with the backup control file.
    {.name = "OlderControlFileIsRecoveredWithTheBackupControlFileClause",
     .what = "control file from an older backup (1207, backup control file)",
     .archiveLog = true,
     .setup = {Stop(), FolderBackup("controlfile", "cntl1"), Start(), Insert(11, 20),
               SwitchLogAndCheckpoint(), Stop(), PutBackTheControlFilesOfTheFirstBackup()},
     .presses = {{.sent = {stmt::kOpen, stmt::kRecoverBackup, stmt::kOpenResetLogs},
                  .messages = {ids::kMsgLogsReset, ids::kMsgAutomaticDone},
                  .rows = 20}}},
    // Control files re-created while a log file (the group that is not
    // current) is gone: the NORESETLOGS form names the missing log, and the
    // statement is re-issued in the RESETLOGS form.
    {.name = "RecreatedWithALogMissingRetriesWithResetLogs",
     .what = "all control files lost with a log missing (re-created, RESETLOGS retry)",
     .archiveLog = true,
     .setup = {SwitchLogAndCheckpoint(), Insert(11, 15), Sql("ALTER SYSTEM CHECKPOINT\n"), Stop(),
               CountBefore(), Lose("ctl1zntr.zan"), Lose("ctl2zntr.zan"), Lose("log1zntr.zan")},
     .presses = {{.dialogs = {{ids::kDlgCntlBackup, Recreate}},
                  .sent = {stmt::kRecoverBackup, stmt::kOpenResetLogs},
                  .match = Match::kNotChecked,
                  .check =
                      [](ScenarioTest& s) {
                          const std::vector<std::string> creates = Creates(s);
                          ASSERT_EQ(creates.size(), 2u);
                          EXPECT_NE(creates[0].find(" NORESETLOGS "), std::string::npos);
                          EXPECT_NE(creates[1].find(" SIZE 200K"), std::string::npos);
                          EXPECT_NE(creates[1].find(" RESETLOGS "), std::string::npos);
                      },
                  .rows = kRowsCountedBefore}}},
    // One lost member of a two-member log group: the platform rebuilds it from
    // the good member when the database opens; nothing else is needed.
    {.name = "LostLogMemberOnlyHasToOpen",
     .what = "lost online-log member (rebuilt at open)",
     .archiveLog = true,
     .options = {"--log-members", "2"},
     .setup = {Stop(),
               [](ScenarioTest& s) {
                   const std::vector<std::string> logs = s.LogMembers();
                   ASSERT_GE(logs.size(), 4u);
                   s.noted = logs[0];
                   s.Lose(logs[0]);
               }},
     .presses = {{.messages = {ids::kMsgAutomaticDone},
                  .check = [](ScenarioTest& s) { EXPECT_TRUE(fs::exists(s.DbFile(s.noted))); },
                  .rows = 10}}},
    // Every member of a log group (not the current one) damaged: 313 names the
    // first; RepairLogFile copies the other member over it; when that one is
    // damaged too, the next failure runs media recovery with the backup
    // control file.
    {.name = "DamagedLogGroupIsRepairedFromItsOtherMemberThenByRecovery",
     .what = "every member of a log group damaged (member copy, then recovery)",
     .archiveLog = true,
     .options = {"--log-members", "2"},
     .setup = {SwitchLogAndCheckpoint(), Stop(),
               [](ScenarioTest& s) {
                   const std::vector<std::string> members = s.LogMembers();
                   ASSERT_GE(members.size(), 4u);
                   s.Damage(members[0]);
                   s.Damage(members[1]);
               }},
     .presses = {{.sent = {stmt::kOpen, stmt::kRecoverBackup, stmt::kOpenResetLogs},
                  .match = Match::kNotChecked,
                  .rows = 10}}},
    // A lost data file without archive logging, the full restore chosen as the
    // mode and taken from a tape image.
    {.name = "FullRestoreModeFromTape",
     .what = "full restore mode from a tape image",
     .setup = {Stop(), TapeBackup("full"), Lose("sys1zntr.zan")},
     .presses = {{.mode = ids::kIdModeFull,
                  .dialogs = {{ids::kDlgFullBackup, TakeNewestFromTape}},
                  .messages = {ids::kMsgFullRestoreDone},
                  .rows = 10}}},
};

INSTANTIATE_TEST_SUITE_P(Recovery, Scenarios, ::testing::ValuesIn(kRecoveryScenarios),
                         ScenarioName());

// Faults while a repair runs, injected through the platform's Env: START
// meets the fault, the user is told what failed, no file that was good before
// is damaged; once the fault is gone, START again repairs the database with
// every committed row.
struct FaultCase {
    const char* name = "";
    enum Setup {
        kFolderFull,         // a lost data file, the full restore from a folder
        kFolderFullDamaged,  // a damaged data file (still there), the same
        kTapeFull,           // a lost data file, the full restore from tape
        kFolderDataFile,     // a lost data file in ARCHIVELOG mode, automatic recovery
    } setup = kFolderFull;
    // Injects the fault: env, the database folder, the tape image.
    std::function<void(testsupport::FaultEnv&, const std::string&, const std::string&)> inject = {};
    std::vector<unsigned> messagesAtFault = {};  // empty: START repairs at once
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

// A check: every database file is as it was, or whole as the backup holds it;
// nothing half-written, no temporary file; the backup untouched.
void NothingGoodLost(ScenarioTest& s) {
    for (const auto& [name, content] : s.DatabaseFiles()) {
        SCOPED_TRACE(name);
        EXPECT_NE(name.front(), '.') << "a temporary file was left";
        const auto was = s.filesBefore.find(name);
        bool whole = was != s.filesBefore.end() && was->second == content;
        for (const auto& [copy, data] : s.backupBefore)
            if (copy.size() >= name.size() &&
                copy.compare(copy.size() - name.size(), name.size(), name) == 0 && data == content)
                whole = true;
        if (name.rfind("ctl", 0) == 0 && !whole) {
            // The instance may have mounted the database before the fault.
            whole = content.size() == (was != s.filesBefore.end() ? was->second.size() : 0);
        }
        EXPECT_TRUE(whole) << "neither as before nor the backup's copy";
    }
    for (const auto& e : fs::directory_iterator(s.folder.File("bk")))
        EXPECT_EQ(testsupport::ReadAll(e.path().string()),
                  s.backupBefore[e.path().filename().string()]);
    EXPECT_EQ(testsupport::ReadAll(s.tape), s.tapeBefore);
}

void FaultMet(ScenarioTest& s) { EXPECT_NE(s.faults->Failures(), 0u) << "the fault was met"; }

// The row of a fault case: 10 committed rows, a folder backup (and for the
// tape cases the same backup on tape), then the damage; START (automatic
// recovery for the lost data file, the full restore otherwise), the dialog
// answered as a user would and a newer database's question with Yes.
Scenario FaultRow(const FaultCase& f) {
    const bool dataFile = f.setup == FaultCase::kFolderDataFile;
    Scenario row = {.name = f.name, .what = f.name, .archiveLog = dataFile};
    if (dataFile) {
        row.setup = {FolderBackup("datafile", "bk", "usr1zntr.zan"),
                     Insert(11, 30),
                     SwitchLog(),
                     Insert(31, 40),
                     Lose("usr1zntr.zan"),
                     Abort()};  // the failure took the instance down
    } else {
        row.setup = {Stop(), FolderBackup("full", "bk")};
        if (f.setup == FaultCase::kTapeFull) row.setup.push_back(TapeBackup("full"));
        row.setup.push_back(f.setup == FaultCase::kFolderFullDamaged ? Damage("usr1zntr.zan")
                                                                     : Lose("usr1zntr.zan"));
    }
    row.setup.push_back(KeepFiles());
    const auto inject = [inject = f.inject](ScenarioTest& s) {
        inject(*s.faults, s.database, s.tape);
    };
    const auto answer = [fromTape = f.setup == FaultCase::kTapeFull](
                            const std::function<void(ScenarioTest&)>& chosen) -> DialogAnswer {
        return [=](ScenarioTest& s, ui::CDialog* d) {
            if (fromTape) {
                EXPECT_TRUE(testsupport::Click(d, ids::kIdSourceTape));
            }
            if (chosen) chosen(s);
            EXPECT_TRUE(testsupport::Click(d, ids::kIdOk));
        };
    };
    const int dialog = dataFile ? ids::kDlgTblsBackup : ids::kDlgFullBackup;
    // A database newer than the backup (a damaged file, what a failed attempt
    // wrote) makes the full restore ask first: Yes, as the user wants it.
    const Press repair = {
        .mode = dataFile ? ids::kIdModeAutomatic : ids::kIdModeFull,
        .answersById = {{ids::kMsgConfirmFullRestoreLoss, ui::kIdYes}},
        .dialogs = {{dialog, answer({})}},
        .messages = {dataFile ? ids::kMsgAutomaticDone : ids::kMsgFullRestoreDone},
        .ignoring = {ids::kMsgConfirmFullRestoreLoss},
        .rows = dataFile ? 40 : 10};
    Press atFault = repair;
    atFault.before = {f.atChoice ? Faults() : Faults(inject)};
    if (f.atChoice) atFault.dialogs = {{dialog, answer(inject)}};
    if (f.messagesAtFault.empty()) {
        if (f.struckYetRepaired) atFault.check = FaultMet;
        row.presses = {atFault};
        return row;
    }
    atFault.messages = f.messagesAtFault;
    atFault.check = [](ScenarioTest& s) {
        FaultMet(s);
        NothingGoodLost(s);
    };
    atFault.rows.reset();
    Press healed = repair;
    healed.before = {[](ScenarioTest& s) { s.faults->Heal(); }};
    row.presses = {atFault, healed};
    return row;
}

const FaultCase kFaultCases[] = {
    // Every file still there and taking its whole length on the disk: no
    // room for a second copy. A full restore stages every file beside its
    // own before it replaces any, so it writes none and says so.
    {.name = "DiskFullWithEveryFileThereWritesNone",
     .setup = FaultCase::kFolderFullDamaged,
     .inject =
         [](testsupport::FaultEnv& env, const std::string& db, const std::string&) {
             for (const auto& e : fs::directory_iterator(db)) {
                 // Written again whole, its holes filled: the same bytes, all on the disk.
                 const std::string content = testsupport::ReadAll(e.path().string());
                 testsupport::WriteFile(e.path().string(), content);
             }
             env.SetFreeSpace(64 << 10, db + "/");
         },
     .messagesAtFault = {ids::kMsgStagingRanOutOfRoom}},
    // The same disk, the files as the instance made them, sparse.
    {.name = "DiskFullOverSparseFilesCutsNone",
     .setup = FaultCase::kFolderFullDamaged,
     .inject = [](testsupport::FaultEnv& env, const std::string& db,
                  const std::string&) { env.SetFreeSpace(64 << 10, db + "/"); },
     .messagesAtFault = {ids::kMsgStagingRanOutOfRoom}},
    {.name = "DiskFullDuringAFolderRestore",
     .setup = FaultCase::kFolderFull,
     .inject = [](testsupport::FaultEnv& env, const std::string& db,
                  const std::string&) { env.SetFreeSpace(64 << 10, db + "/"); },
     .messagesAtFault = {ids::kMsgStagingRanOutOfRoom}},
    {.name = "DiskFullDuringATapeRestore",
     .setup = FaultCase::kTapeFull,
     .inject = [](testsupport::FaultEnv& env, const std::string& db,
                  const std::string&) { env.SetFreeSpace(64 << 10, db + "/"); },
     .messagesAtFault = {ids::kMsgStagingRanOutOfRoom}},
    {.name = "RenameFailsInAFolderRestore",
     .setup = FaultCase::kFolderDataFile,
     .inject =
         [](testsupport::FaultEnv& env, const std::string& db, const std::string&) {
             env.Inject({testsupport::EnvCall::kRename, EIO, db + "/.usr1zntr.zan.tmp.", 1, 0});
         },
     .messagesAtFault = {ids::kMsgDataFileCopyFailed}},
    {.name = "ASavedCopyReadsShort",
     .setup = FaultCase::kFolderDataFile,
     .inject = [](testsupport::FaultEnv& env, const std::string&,
                  const std::string&) { env.ShortReads(1000, "/bk/"); }},
    {.name = "ASavedCopyHasABadSector",
     .setup = FaultCase::kFolderFull,
     .inject = [](testsupport::FaultEnv& env, const std::string&,
                  const std::string&) { env.BadSector("/bk/", 20000, 512); },
     .messagesAtFault = {ids::kMsgFolderCopyFailed}},
    // The check before the restore passes the files' data unread; the restore
    // meets the bad sector with files staged, and writes none of them.
    {.name = "TapeReadErrorInTheMiddleOfAFile",
     .setup = FaultCase::kTapeFull,
     .inject =
         [](testsupport::FaultEnv& env, const std::string& db, const std::string& tape) {
             const uint64_t data = DataOnTape(tape, db + "/usr1zntr.zan");
             ASSERT_NE(data, 0u);
             env.BadSector(tape, data + 8192, 512);
         },
     .messagesAtFault = {ids::kMsgTapeRestoreFailed},
     .atChoice = true},
    {.name = "TapeReadsShort",
     .setup = FaultCase::kTapeFull,
     .inject = [](testsupport::FaultEnv& env, const std::string&,
                  const std::string& tape) { env.ShortReads(700, tape); }},
};

std::vector<Scenario> FaultRows() {
    std::vector<Scenario> rows;
    for (const FaultCase& f : kFaultCases) rows.push_back(FaultRow(f));
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Faults, Scenarios, ::testing::ValuesIn(FaultRows()), ScenarioName());

}  // namespace

}  // namespace scenariotest
