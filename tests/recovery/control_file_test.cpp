// The control-file restore and re-creation against a scripted instance: the
// walk through the surviving copies and the remembered attempt, where the
// backup dialog starts, the restore from a folder or tape, and the CREATE
// CONTROLFILE statements with what follows their failures.
#include "db/db_error_codes.h"
#include "tests/recovery/scripted_instance.h"
#include "ui/resource_ids.h"

namespace {

using namespace recoverytest;

class ControlFileRestoreTest : public ScriptedRecoveryTest {
  protected:
    ControlFileRestoreTest() {
        // The order matters to the tests: ctlA, ctlB and ctlC are the files ctl1.zan, ctl2.zan and
        // ctl3.zan, and the remembered index counts in this same list.
        ctlA = rdb.m_arrCtlFiles[0];
        ctlB = rdb.m_arrCtlFiles[1];
        ctlC = rdb.m_arrCtlFiles[2];
    }
    std::string ctlA, ctlB, ctlC;
};

// The second argument of RestoreControlFile decides the way: false tries the surviving copies
// first, true goes straight to the backup dialog. Being asked again for the same file means that
// the copy put there last did not help, so each call moves one place on: B, then C, then the
// dialog.
TEST_F(ControlFileRestoreTest, TheSurvivingCopiesInTurnThenTheBackups) {
    Write("ctl2.zan", "copy B");
    Write("ctl3.zan", "copy C");

    EXPECT_TRUE(rdb.RestoreControlFile(ctlA, false));
    EXPECT_EQ(Content(ctlA), "copy B");
    EXPECT_TRUE(rdb.RestoreControlFile(ctlA, false));
    EXPECT_EQ(Content(ctlA), "copy C");
    // As long as a surviving copy is left, the user is not asked for a backup.
    EXPECT_TRUE(ports.controlFileAsked.empty());

    EXPECT_FALSE(rdb.RestoreControlFile(ctlA, false));  // the backup dialog, cancelled
    EXPECT_EQ(ports.controlFileAsked.size(), 1u);
    // A cancelled dialog put nothing back: the next START offers the backups again, and
    // does not try the copies that failed once more.
    EXPECT_FALSE(rdb.RestoreControlFile(ctlA, false));
    EXPECT_EQ(ports.controlFileAsked.size(), 2u);
    EXPECT_EQ(Content(ctlA), "copy C");

    EXPECT_TRUE(app.user.messages.empty());
    EXPECT_TRUE(app.user.dbErrors.empty());
    // Copying a surviving file over the lost one is a file operation alone; no statement goes to
    // the instance, and media recovery is left to the restore from a backup.
    EXPECT_TRUE(instance.Trace().empty());
}

// Answers the control file backup dialog with a folder backup holding saved.
void ChooseFolder(RecoveryScene& s, std::vector<std::string> saved);

// The difference from a cancelled dialog is that this backup was really put back. The attempt is
// remembered as finished, so the same file named again by the automatic way (false) ends with a
// message and not with another round.
TEST_F(ControlFileRestoreTest, ABackupPutBackAndRefusedAgainIsNotTriedAgainAndSaysSo) {
    Write("saved.zan", "saved");
    ChooseFolder(*this, {File("saved.zan")});
    EXPECT_TRUE(rdb.RestoreControlFile(ctlA, true));  // put back and recovered
    ASSERT_EQ(ports.controlFileAsked.size(), 1u);
    // The first restore resets the logs and says so; that message must go before the next one is
    // counted.
    app.user.messages.clear();
    // The first restore has already sent its recovery statements, so the later check compares with
    // this count and not with zero.
    const std::size_t statements = instance.Trace().size();

    // The instance names the same file again: going round once more would not end.
    EXPECT_FALSE(rdb.RestoreControlFile(ctlA, false));
    EXPECT_EQ(ports.controlFileAsked.size(), 1u) << "no backup offered again";
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgControlFileTriedAlready);
    EXPECT_EQ(app.user.messages[0].type, ui::kMbIconExclamation);
    EXPECT_EQ(app.user.messages[0].insertions, std::vector<std::string>{ctlA});
    EXPECT_EQ(instance.Trace().size(), statements) << "nothing sent";

    // The mode itself (copies skipped) still offers the backups.
    EXPECT_TRUE(rdb.RestoreControlFile(ctlA, true));
    EXPECT_EQ(ports.controlFileAsked.size(), 2u);
}

TEST_F(ControlFileRestoreTest, AnotherFileStartsAgainAtTheFirstCopy) {
    Write("ctl2.zan", "copy B");
    EXPECT_TRUE(rdb.RestoreControlFile(ctlA, false));  // B over A
    EXPECT_EQ(Content(ctlA), "copy B");
    // B is changed after it was copied over A, so the contents show which file was the source
    // next: "copy B" on C can only have come from A.
    Write("ctl2.zan", "copy B, later");
    EXPECT_TRUE(rdb.RestoreControlFile(ctlC, false));  // A, which now exists, over C
    EXPECT_EQ(Content(ctlC), "copy B");
    EXPECT_EQ(state.controlFile.file, ctlC);
    // Index 0 is ctlA, the first in the list. Had the attempt for A gone on, the walk would have
    // continued after B at index 1.
    EXPECT_EQ(state.controlFile.index, 0u);
}

// File names are compared without regard to case when deciding whether this is the same attempt.
// Treated as another file, the upper-case name would have started at index 0 with A, which exists
// by now; index 2 shows that the walk went on from B to C.
TEST_F(ControlFileRestoreTest, TheSameFileInAnotherCaseGoesOnWithTheNextCopy) {
    Write("ctl2.zan", "copy B");
    Write("ctl3.zan", "copy C");
    EXPECT_TRUE(rdb.RestoreControlFile(ctlA, false));
    std::string upper = ctlA;
    // The last 8 characters are the file name ctl1.zan; the folder keeps its case.
    upper.replace(upper.size() - 8, 8, "CTL1.ZAN");
    EXPECT_TRUE(rdb.RestoreControlFile(upper, false));
    EXPECT_EQ(state.controlFile.index, 2u);
}

// Two things are remembered differently here: that the copies were skipped stays in force for the
// next call, while the cancelled dialog does not count as an attempt and is shown again.
TEST_F(ControlFileRestoreTest, SkippingTheCopiesGoesToTheBackupsAndACancelIsNotRemembered) {
    Write("ctl2.zan", "copy B");
    EXPECT_FALSE(rdb.RestoreControlFile(ctlA, true));
    EXPECT_EQ(ports.controlFileAsked.size(), 1u);
    EXPECT_EQ(Content(ctlA), "");
    // After a Cancel in Control file restore the automatic recovery offers the backups.
    EXPECT_FALSE(rdb.RestoreControlFile(ctlA, false));
    EXPECT_EQ(ports.controlFileAsked.size(), 2u);
    EXPECT_EQ(Content(ctlA), "") << "the copies stay skipped";
    EXPECT_TRUE(app.user.messages.empty());
}

TEST_F(ControlFileRestoreTest, TheDialogStartsAtTheLatestBackupThatStillExists) {
    // Both folders exist, but a folder counts as a backup only with a vsbackup.ini in it, so the
    // second one stands for a backup that is no longer there.
    const std::string withCatalog = File("with");
    const std::string without = File("without");
    std::filesystem::create_directories(withCatalog);
    std::filesystem::create_directories(without);
    Write("with/vsbackup.ini", "[BACKUP]\n");
    // CNTLBACK is looked at first and FULLBACK when it is empty or has no catalog. A tape name is
    // taken without looking for a catalog, so "TAPE1" wins over a full backup folder that has one.
    // With neither usable the dialog starts with an empty folder name.
    struct Case {
        const char* name;
        std::string cntlback, fullback;
        std::string folder;
        recovery::BackupSource source;
    } cases[] = {
        {"control-file backup", withCatalog, without, withCatalog, recovery::BackupSource::kFolder},
        {"CNTLBACK empty, the full backup", "", withCatalog, withCatalog,
         recovery::BackupSource::kFolder},
        {"CNTLBACK without a catalog", without, withCatalog, withCatalog,
         recovery::BackupSource::kFolder},
        {"a tape", "TAPE1", withCatalog, "TAPE1", recovery::BackupSource::kTape},
        {"neither left", without, without, "", recovery::BackupSource::kFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole settings file is written anew, so no key from the previous case is left.
        testsupport::WriteFile(app.settingsFile, "[BACKUP]\nCNTLBACK=" + c.cntlback +
                                                     "\nFULLBACK=" + c.fullback + "\n");
        ports.controlFileAsked.clear();
        // No answer is set for the dialog, so the restore returns false in each case; what is
        // tested is the choice the dialog was handed.
        EXPECT_FALSE(rdb.RestoreControlFile(ctlA, true));
        ASSERT_EQ(ports.controlFileAsked.size(), 1u);
        EXPECT_EQ(ports.controlFileAsked[0].m_strFolder, c.folder);
        EXPECT_EQ(ports.controlFileAsked[0].m_source, c.source);
        // The addresses are compared: the dialog gets a pointer to the recovery object's own list,
        // not to a copy.
        EXPECT_EQ(ports.controlFileAsked[0].m_pCtlFiles, &rdb.m_arrCtlFiles);
    }
}

// Answers the control file backup dialog with a folder backup holding saved.
void ChooseFolder(RecoveryScene& s, std::vector<std::string> saved) {
    // The lambda is kept in the ports and runs after this function has returned, so it holds its
    // own copy of saved.
    s.ports.controlFileBackup = [saved](recovery::CntlBackupChoice& c) {
        c.m_source = recovery::BackupSource::kFolder;
        c.m_arrCtlSrc = saved;
        return true;
    };
}

// The entries of saved match the control files by position, and a missing or empty entry is filled
// from the first copy: with s1, none, s3 the second file gets "saved s1". With no copy at all the
// files on disk stay as they are, yet media recovery still runs and the restore succeeds.
TEST(ControlFileRestore, FromAFolderEveryControlFileGetsACopyThenMediaRecovery) {
    struct Case {
        const char* name;
        std::vector<std::string> saved;  // names in the folder, "" for none
        std::vector<std::string> after;  // the contents of the three control files
        bool restored = true;
    } cases[] = {
        {"a copy of each", {"s1", "s2", "s3"}, {"saved s1", "saved s2", "saved s3"}},
        // Copies of one control file must be identical: the others get the first.
        {"copies of the first and the third",
         {"s1", "", "s3"},
         {"saved s1", "saved s1", "saved s3"}},
        {"a copy of the first only", {"s1"}, {"saved s1", "saved s1", "saved s1"}},
        {"no copy at all", {}, {"old", "old", "old"}},
        // Checked before anything is written: nothing is, and no recovery runs.
        {"copies that are gone", {"gone1", "gone2"}, {"old", "old", "old"}, false},
        {"one copy of two gone", {"s1", "gone2"}, {"old", "old", "old"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoveryScene s;
        // Known old contents in all three files make an untouched file visible afterwards.
        for (const std::string& ctl : s.rdb.m_arrCtlFiles) testsupport::WriteFile(ctl, "old");
        std::vector<std::string> saved;
        for (const std::string& name : c.saved) {
            // A "gone" name gets a path with no file behind it, and an empty name stays empty. The
            // first is a copy that cannot be read and stops the restore, the second just means
            // that no copy was saved.
            if (name.empty() || name.rfind("gone", 0) == 0) {
                saved.push_back(name.empty() ? "" : s.File(name));
                continue;
            }
            saved.push_back(s.WriteSavedCopy(name, "saved " + name));
        }
        ChooseFolder(s, saved);
        EXPECT_EQ(s.rdb.RestoreControlFile(s.rdb.m_arrCtlFiles[0], true), c.restored);
        std::vector<std::string> after;
        for (const std::string& ctl : s.rdb.m_arrCtlFiles) after.push_back(s.Content(ctl));
        EXPECT_EQ(after, c.after);
        if (c.restored) {
            // The order is fixed: the instance is mounted, recovered with the backup control file,
            // opened with the logs reset and then shut down in order. After such a recovery the
            // database can only be opened with RESETLOGS, which is why the user gets the message
            // about the logs.
            EXPECT_EQ(s.instance.Trace(), Seq({stmt::kStartMounted,
                                               {stmt::kRecoverBackup, stmt::kOpenResetLogs},
                                               stmt::kOrderly}));
            EXPECT_EQ(MessageIds(s.app.user), std::vector<unsigned>{ids::kMsgLogsReset});
        } else {
            // One unreadable copy is enough: with s1 present and gone2 missing, s1 is not written
            // either. Control files that differ from each other would keep the database from
            // mounting.
            EXPECT_TRUE(s.instance.Trace().empty());
            EXPECT_EQ(MessageIds(s.app.user), std::vector<unsigned>{ids::kMsgSourceNotReadable});
        }
    }
}

TEST_F(ControlFileRestoreTest, FromTapeAFailureIsMessage11WithoutRecovery) {
    ports.controlFileBackup = [](recovery::CntlBackupChoice& c) {
        c.m_source = recovery::BackupSource::kTape;
        // For a tape the folder field carries the date of the backup.
        c.m_strFolder = "2024-1-2,3:4:5";
        return true;  // no drive left open: the restore cannot read
    };
    EXPECT_FALSE(rdb.RestoreControlFile(ctlA, true));
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgTapeRestoreFailed);
    EXPECT_EQ(app.user.messages[0].type, ui::kMbIconExclamation);
    EXPECT_TRUE(instance.Trace().empty());
    // The busy count must be back at 0 although the restore failed, or the user interface would go
    // on showing work in progress.
    EXPECT_EQ(app.user.busy, 0);
}

TEST_F(ControlFileRestoreTest, ARunningInstanceTheUserKeepsIsNotTouched) {
    Write("saved.zan", "saved");
    ChooseFolder(*this, {File("saved.zan")});
    // With the instance marked as up, the restore first asks for its sessions and then for the
    // user's consent, before it copies anything.
    rdb.m_nInstanceUp = 1;
    dbtest::ScriptQuery sessions;
    sessions.columns = {dbtest::ScriptColumn{}, {}, {}, {}};
    sessions.rows = {{std::string("A"), std::string("1"), std::string("1"), std::string("ACTIVE")},
                     {std::string("B"), std::string("2"), std::string("1"), std::string("ACTIVE")}};
    instance.client.queries[stmt::kSessions] = sessions;
    // The user answers No, so the query for the sessions is the last statement sent: no shut-down,
    // no copy and no recovery follow.
    app.user.answers = {ui::kIdNo};
    EXPECT_FALSE(rdb.RestoreControlFile(ctlA, true));
    EXPECT_EQ(Content(ctlA), "");
    EXPECT_EQ(instance.Trace(), std::vector<std::string>{stmt::kSessions});
}

// Re-creation: the recovery object with its lists as the cases give them.
struct RecreateScene : RecoveryScene {
    // Choosing re-creation in the dialog leads RestoreControlFile to RecreateControlFiles. Tests
    // that call RecreateControlFiles directly do not need this answer.
    RecreateScene() {
        ports.controlFileBackup = [](recovery::CntlBackupChoice& c) {
            c.m_source = recovery::BackupSource::kRecreate;
            return true;
        };
    }
    // Returns the CREATE CONTROLFILE statement of the scene's lists.
    std::string Create(const std::string& dataFiles, const std::string& logFiles, bool reset,
                       bool archiveLog = false) const {
        // The result has to equal the statement sent character for character, blanks included,
        // because scripted answers and counts are looked up by its text. In the form that keeps
        // the logs a group ends in a blank where the other form has SIZE 200K, so two blanks stand
        // before NORESETLOGS.
        return stmt::kCreateControlFile + dataFiles + " LOGFILE " + logFiles + " " +
               (reset ? "RESETLOGS" : "NORESETLOGS") + " " +
               (archiveLog ? "ARCHIVELOG" : "NOARCHIVELOG");
    }
};

// Log files are gathered by group number, and groups appear in the order in which they are first
// met. For x, y, z with groups 2, 1, 2 that gives group 2 with x and z, then group 1 with y; the
// groups are not sorted by number.
TEST(ControlFileRecreate, TheClausesListEveryFileByGroup) {
    struct Case {
        const char* name;
        std::vector<std::string> dataFiles;
        std::vector<std::string> logFiles;
        // Runs parallel to logFiles. A shorter list leaves the last files without a number: with
        // a, b, c and groups 1, 2 the statement has no c.
        std::vector<uint32_t> groups;
        std::string data, keep, reset;
    } cases[] = {
        {"groups 1, 1, 2",
         {"/d/a.zan"},
         {"a", "b", "c"},
         {1, 1, 2},
         "'/d/a.zan'",
         "GROUP 1 ('a', 'b') , GROUP 2 ('c') ",
         "GROUP 1 ('a', 'b') SIZE 200K, GROUP 2 ('c') SIZE 200K"},
        {"a group that comes again keeps its first place",
         {"/d/a.zan", "/d/b.zan"},
         {"x", "y", "z"},
         {2, 1, 2},
         "'/d/a.zan', '/d/b.zan'",
         "GROUP 2 ('x', 'z') , GROUP 1 ('y') ",
         "GROUP 2 ('x', 'z') SIZE 200K, GROUP 1 ('y') SIZE 200K"},
        {"quotes doubled",
         {"/d/it's.zan"},
         {"o'1", "p2"},
         {1, 2},
         "'/d/it''s.zan'",
         "GROUP 1 ('o''1') , GROUP 2 ('p2') ",
         "GROUP 1 ('o''1') SIZE 200K, GROUP 2 ('p2') SIZE 200K"},
        {"a log file without a group number is left out",
         {"/d/a.zan"},
         {"a", "b", "c"},
         {1, 2},
         "'/d/a.zan'",
         "GROUP 1 ('a') , GROUP 2 ('b') ",
         "GROUP 1 ('a') SIZE 200K, GROUP 2 ('b') SIZE 200K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecreateScene s;
        s.rdb.m_arrDataFiles = c.dataFiles;
        s.rdb.m_arrLogFiles = c.logFiles;
        s.rdb.m_arrLogGroups = c.groups;
        const std::string keep = s.Create(c.data, c.keep, false);
        const std::string reset = s.Create(c.data, c.reset, true);
        // The kept form names a log it cannot use: the reset form follows.
        s.instance.Script(keep, {{1503,
                                  "ZAN-01503: CREATE CONTROLFILE failed\n"
                                  "ZAN-01565: error in identifying file '" +
                                      c.logFiles.back() + "'"}});
        EXPECT_TRUE(s.rdb.RecreateControlFiles());
        // Both forms are counted by their exact text, so this one run checks the clauses of each.
        EXPECT_EQ(s.instance.Sent(keep), 1);
        EXPECT_EQ(s.instance.Sent(reset), 1);
    }
}

// Follows the decision made from the file named in the error. A log file leads to the reset form,
// a data file to its restore and a second try if archive logging is on, and an error without a
// file name ends the work. When no CREATE succeeds, the trace ends with an abort.
TEST(ControlFileRecreate, WhatFollowsTheCreate) {
    const auto dataFileBackup = [](RecoveryScene& s) {
        // This is the saved copy that lets a missing data file be restored while the control files
        // are being created.
        const std::string saved = s.WriteSavedCopy("saved-usr1.zan", "saved");
        s.ports.dataFileBackup = [saved](recovery::TblsBackupChoice& c) {
            c.m_strSavedCopy = saved;
            return true;
        };
    };
    // The answers of each form in turn: "" success, "-" an error naming no
    // file, else the file the error names.
    struct Case {
        // The defaults let a case name just the fields that matter to it.
        const char* name = "";
        // One entry is used up per CREATE of that form: {"usr1.zan", ""} fails on the data file
        // the first time and succeeds the second time.
        std::vector<std::string> keep = {}, reset = {};
        bool archiveLog = false;
        std::function<void(RecoveryScene&)> setUp = {};
        bool result = false;
        // "N", "R": the two CREATE forms; no orderly shut-down
        std::vector<std::string> trace = {};
        // A missing data file without archive logging, or with its restore cancelled, leaves both
        // lists empty: the function returns false and shows neither a message nor a database error
        // of its own.
        std::vector<unsigned> messages = {};
        std::vector<int> dbErrors = {};
    } cases[] = {
        {.name = "created at once",
         .keep = {""},
         .result = true,
         .trace = {"startup", "log mode", "N", stmt::kRecover, stmt::kOpen}},
        {.name = "a log file missing: the reset form",
         .keep = {"log2a.zan"},
         .reset = {""},
         .result = true,
         .trace = {"startup", "log mode", "N", "log mode", "R", stmt::kRecoverBackup,
                   stmt::kOpenResetLogs},
         .messages = {ids::kMsgLogsReset}},
        {.name = "a log file missing in both forms",
         .keep = {"log2a.zan"},
         .reset = {"log2a.zan"},
         .result = false,
         .trace = {"startup", "log mode", "N", "log mode", "R", stmt::kAbort},
         .dbErrors = {1503}},
        {.name = "a data file missing without archive logging",
         .keep = {"usr1.zan"},
         .result = false,
         .trace = {"startup", "log mode", "N", "log mode", stmt::kAbort}},
        {.name = "a data file missing with archive logging: restored, created again",
         .keep = {"usr1.zan", ""},
         .archiveLog = true,
         .setUp = dataFileBackup,
         .result = true,
         .trace = {"startup", "log mode", "N", "log mode", "log mode", "N", stmt::kRecover,
                   stmt::kOpen}},
        {.name = "a data file missing with archive logging: restore cancelled",
         .keep = {"usr1.zan"},
         .archiveLog = true,
         .result = false,
         .trace = {"startup", "log mode", "N", "log mode", stmt::kAbort}},
        {.name = "an error naming no file",
         .keep = {"-"},
         .result = false,
         .trace = {"startup", "log mode", "N", stmt::kAbort},
         .dbErrors = {1503}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecreateScene s;
        if (c.archiveLog) s.LogMode("ARCHIVELOG");
        // These names must be those in the scene's lists, in the same order, or the scripted
        // answers would not match the statements sent.
        const std::string data = "'" + s.File("sys1.zan") + "', '" + s.File("usr1.zan") + "'";
        const std::string group1 =
            "GROUP 1 ('" + s.File("log1a.zan") + "', '" + s.File("log1b.zan") + "')";
        const std::string group2 = "GROUP 2 ('" + s.File("log2a.zan") + "')";
        const std::string keep = s.Create(data, group1 + " , " + group2 + " ", false, c.archiveLog);
        const std::string reset =
            s.Create(data, group1 + " SIZE 200K, " + group2 + " SIZE 200K", true, c.archiveLog);
        const auto answers = [&s](const std::vector<std::string>& files) {
            std::vector<Answer> list;
            for (const std::string& file : files) {
                // The error comes as two lines under code 1503. The code is the same for a missing
                // log and a missing data file, so the file name in the second line is what tells
                // the cases apart.
                const std::string first = "ZAN-01503: CREATE CONTROLFILE failed\n";
                if (file.empty())
                    list.push_back({0, ""});
                else if (file == "-")
                    list.push_back({1503, first + "ZAN-01566: no file given"});
                else
                    list.push_back({1503, first + "ZAN-01565: error in identifying file '" +
                                              s.File(file) + "'"});
            }
            return list;
        };
        s.instance.Script(keep, answers(c.keep));
        s.instance.Script(reset, answers(c.reset));
        if (c.setUp) c.setUp(s);

        EXPECT_EQ(s.rdb.RecreateControlFiles(), c.result);
        std::vector<std::string> trace;
        // Long statements are shortened to the words used in the table. The steps of the orderly
        // shut-down are dropped, so a case that succeeds ends with its open statement and a failed
        // one with the abort.
        for (const std::string& step : s.instance.Trace()) {
            // The log mode is asked for before each CREATE, to put ARCHIVELOG or NOARCHIVELOG into
            // it, and once more after an error that names a data file. That is why the restored
            // data file case has two queries in a row between its CREATE statements.
            if (step == stmt::kLogMode)
                trace.push_back("log mode");
            else if (step == keep)
                trace.push_back("N");
            else if (step == reset)
                trace.push_back("R");
            else if (std::find(stmt::kOrderly.begin(), stmt::kOrderly.end(), step) ==
                     stmt::kOrderly.end())
                trace.push_back(step);
        }
        EXPECT_EQ(trace, c.trace);
        EXPECT_EQ(MessageIds(s.app.user), c.messages);
        EXPECT_EQ(s.app.user.dbErrors, c.dbErrors);
        EXPECT_EQ(s.app.user.busy, 0);
    }
}

// Goes in through RestoreControlFile, not RecreateControlFiles, because the hand-over happens
// there. Without archive logging a single data file cannot be brought up to date from the logs, so
// the whole database has to come from one full backup.
TEST(ControlFileRecreate, AMissingDataFileWithoutArchiveLoggingHandsOverToTheFullRestore) {
    RecreateScene s;
    s.instance.Script(
        s.Create("'" + s.File("sys1.zan") + "', '" + s.File("usr1.zan") + "'",
                 "GROUP 1 ('" + s.File("log1a.zan") + "', '" + s.File("log1b.zan") +
                     "') , GROUP 2 ('" + s.File("log2a.zan") + "') ",
                 false),
        {{1503, "ZAN-01565: error in identifying file '" + s.File("sys1.zan") + "'"}});
    const std::string saved = s.Write("saved.zan", "saved");
    s.ports.fullBackup = [saved](recovery::FullBackupChoice& c) {
        // The three source lists must be as long as the lists of files they belong to; one saved
        // file serves for all of them here.
        c.m_arrDataSrc.assign(c.m_pDataFiles->size(), saved);
        c.m_arrLogSrc.assign(c.m_pLogFiles->size(), saved);
        c.m_arrCtlSrc.assign(c.m_pCtlFiles->size(), saved);
        return true;
    };
    EXPECT_TRUE(s.rdb.RestoreControlFile(s.rdb.m_arrCtlFiles[0], true));
    EXPECT_EQ(s.ports.fullBackupAsked.size(), 1u);
    EXPECT_EQ(s.Content(s.File("sys1.zan")), "saved");
}

// Shows how far the work gets before each refusal. A bad name and a refused log-on leave the trace
// empty, while a start that failed is followed by an abort. No CREATE statement is sent in any of
// the three.
TEST(ControlFileRecreate, RefusedBeforeAnythingRuns) {
    struct Case {
        const char* name;
        std::function<void(RecoveryScene&)> setUp;
        std::vector<std::string> trace;
        std::vector<int> dbErrors;
    } cases[] = {
        {"a database name that is not a plain word",
         [](RecoveryScene& s) { s.rdb.m_strDbName = "zantir DATAFILE"; },
         {},
         {db::kDbErrBadName}},
        {"the instance does not start",
         [](RecoveryScene& s) { s.instance.client.startupCodes = {9301}; },
         {"startup", stmt::kAbort},
         {9301}},
        {"the log-on refused",
         [](RecoveryScene& s) { s.instance.client.logonCodes = {1017}; },
         {},
         {1017}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecreateScene s;
        c.setUp(s);
        EXPECT_FALSE(s.rdb.RecreateControlFiles());
        EXPECT_EQ(s.instance.Trace(), c.trace);
        EXPECT_EQ(s.app.user.dbErrors, c.dbErrors);
        // The busy count has to return to 0 on these early ways out too, not just after a finished
        // run.
        EXPECT_EQ(s.app.user.busy, 0);
    }
}

}  // namespace
