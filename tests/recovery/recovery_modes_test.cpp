// The recovery modes, the automatic recovery's repairs and the log-file
// repair against a scripted instance: the statements sent, the files copied,
// the dialogs opened and the messages shown.
#include "db/db_error_codes.h"
#include "tests/recovery/scripted_instance.h"
#include "ui/resource_ids.h"

namespace {

using namespace recoverytest;
using recovery::RecoveryMode;

// A fixture object lasts for one whole test, so the tests here that run a table use plain TEST and
// build a new RecoveryScene for each row instead.
class RecoveryModesTest : public ScriptedRecoveryTest {};

// The statements of a repair that ends with the instance down: its own
// shut-down steps are left out of the traces below.
std::vector<std::string> WithoutOrderly(const std::vector<std::string>& trace) {
    // Each step is compared on its own, not as part of a sequence: a statement listed in kOrderly
    // disappears from the trace wherever it was sent. The other steps keep their order and their
    // repeats. The shut-down abort is not in that list, so the expected traces below still contain
    // it.
    std::vector<std::string> out;
    for (const std::string& step : trace)
        if (std::find(stmt::kOrderly.begin(), stmt::kOrderly.end(), step) == stmt::kOrderly.end())
            out.push_back(step);
    return out;
}

// Each row makes one step of the start fail with a given error and checks what the automatic
// recovery does about it. The repair is read off the trace: a copied file shows as a plain second
// start, media recovery as a mounted start with the recover statement before the final start, and
// a cancelled restore or an unknown file as nothing after the abort.
TEST(AutomaticRecovery, EachStartErrorGetsItsRepair) {
    // Every field has a default, so a row names only what matters to it. A row without messages or
    // dbErrors is still checked: it expects that none were shown.
    struct Case {
        const char* name = "";
        std::string statement = {};  // the start step that fails the first time
        int code = 0;
        std::string quoted = {};  // the file the error names, in the scene's folder ("" none)
        std::string more = {};    // a further line of the error text
        std::function<void(RecoveryScene&)> setUp = {};
        bool result = false;
        std::vector<std::string> trace = {};
        std::vector<unsigned> messages = {};
        std::vector<int> dbErrors = {};
    };
    // Gives the repair a source: the errors name ctl1.zan, and ctl2.zan is the copy it can be
    // replaced from.
    const auto survivingControlFile = [](RecoveryScene& s) { s.Write("ctl2.zan", "copy 2"); };
    // The same for the logs: log1b.zan is the other member of the group that log1a.zan belongs to.
    const auto survivingLogMember = [](RecoveryScene& s) { s.Write("log1b.zan", "member b"); };
    // A start refused at its last step: the mount and the log mode have gone through, so the
    // instance is left up and has to be aborted before any repair.
    const std::vector<std::string> failedOpen = {"startup",           stmt::kMount, stmt::kLogMode,
                                                 stmt::kNoArchiveLog, stmt::kOpen,  stmt::kAbort};
    // Makes the instance report ARCHIVELOG, which changes both the statement sent during the start
    // and the repair chosen for a data file.
    const auto archiving = [](RecoveryScene& s) { s.LogMode("ARCHIVELOG"); };
    using stmt::kArchiveLog;
    // Differs from failedOpen only in the fourth step, where the start keeps the archiving mode
    // that the instance reported.
    const std::vector<std::string> failedArchivingOpen = {"startup",   stmt::kMount, stmt::kLogMode,
                                                          kArchiveLog, stmt::kOpen,  stmt::kAbort};
    // The error code is weighed along with the file named. Code 265 leads to media recovery even
    // when the text names ctl1.zan, while 205 with the same name leads to a copy. For usr1.zan in
    // ARCHIVELOG mode, 1157 goes to the restore questions and 1113 to media recovery.
    const Case cases[] = {
        {.name = "the instance crashed",
         .statement = stmt::kNoArchiveLog,
         .code = 265,
         .result = true,
         .trace = Seq({{"startup", stmt::kMount, stmt::kLogMode, stmt::kNoArchiveLog, stmt::kAbort},
                       stmt::kStartMounted,
                       {stmt::kRecover, stmt::kOpen},
                       stmt::kStartOpen}),
         .messages = {ids::kMsgAutomaticDone}},
        {.name = "the instance crashed, whatever the text names",
         .statement = stmt::kNoArchiveLog,
         .code = 265,
         .quoted = "ctl1.zan",
         .setUp = survivingControlFile,
         .result = true,
         .trace = Seq({{"startup", stmt::kMount, stmt::kLogMode, stmt::kNoArchiveLog, stmt::kAbort},
                       stmt::kStartMounted,
                       {stmt::kRecover, stmt::kOpen},
                       stmt::kStartOpen}),
         .messages = {ids::kMsgAutomaticDone}},
        {.name = "a control file",
         .statement = stmt::kMount,
         .code = 205,
         .quoted = "ctl1.zan",
         .setUp = survivingControlFile,
         .result = true,
         .trace = Seq({{"startup", stmt::kMount, stmt::kAbort}, stmt::kStartOpen}),
         .messages = {ids::kMsgAutomaticDone}},
        {.name = "a control file in another case",
         .statement = stmt::kMount,
         .code = 205,
         .quoted = "CTL1.ZAN",
         .setUp = survivingControlFile,
         .result = true,
         .trace = Seq({{"startup", stmt::kMount, stmt::kAbort}, stmt::kStartOpen}),
         .messages = {ids::kMsgAutomaticDone}},
        {.name = "a data file: the full restore, cancelled",
         .statement = stmt::kOpen,
         .code = 1157,
         .quoted = "usr1.zan",
         .result = false,
         .trace = failedOpen},
        {.name = "a log file: its other member",
         .statement = stmt::kOpen,
         .code = 313,
         .quoted = "log1a.zan",
         .setUp = survivingLogMember,
         .result = true,
         .trace = Seq({failedOpen, stmt::kStartOpen}),
         .messages = {ids::kMsgAutomaticDone}},
        {.name = "no file of the lists",
         .statement = stmt::kOpen,
         .code = 1589,
         .result = false,
         .trace = failedOpen,
         .dbErrors = {1589}},
        {.name = "a file of no list",
         .statement = stmt::kOpen,
         .code = 1157,
         .quoted = "other.zan",
         .result = false,
         .trace = failedOpen,
         .dbErrors = {1157}},
        // Newer data files than the control file: recovered, not restored from a full backup.
        {.name = "an old control file",
         .statement = stmt::kOpen,
         .code = 1122,
         .quoted = "usr1.zan",
         .more = "ZAN-01207: file is more recent than control file - old control file",
         .result = true,
         .trace = Seq(
             {failedOpen, stmt::kStartMounted, {stmt::kRecover, stmt::kOpen}, stmt::kStartOpen}),
         .messages = {ids::kMsgAutomaticDone}},
        // A named control file keeps the control-file rules, whatever else the text says.
        {.name = "a control file, with the old-control-file line",
         .statement = stmt::kMount,
         .code = 205,
         .quoted = "ctl1.zan",
         .more = "ZAN-01207: file is more recent than control file - old control file",
         .setUp = survivingControlFile,
         .result = true,
         .trace = Seq({{"startup", stmt::kMount, stmt::kAbort}, stmt::kStartOpen}),
         .messages = {ids::kMsgAutomaticDone}},
        // ARCHIVELOG: opened in that mode; a lost data file goes to its own
        // restore, and the full restore only after that was cancelled.
        {.name = "a data file in ARCHIVELOG mode: its own restore, then the full one, both "
                 "cancelled",
         .statement = stmt::kOpen,
         .code = 1157,
         .quoted = "usr1.zan",
         .setUp = archiving,
         .result = false,
         .trace = failedArchivingOpen},
        // ARCHIVELOG: a data file there but behind the others is recovered, not restored.
        {.name = "a data file in ARCHIVELOG mode that needs recovery",
         .statement = stmt::kOpen,
         .code = 1113,
         .quoted = "usr1.zan",
         .setUp = archiving,
         .result = true,
         .trace = Seq({failedArchivingOpen,
                       stmt::kStartMounted,
                       {stmt::kRecover, stmt::kOpen},
                       {"startup", stmt::kMount, stmt::kLogMode, kArchiveLog, stmt::kOpen}}),
         .messages = {ids::kMsgAutomaticDone}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene per row, because the recovery state remembers which file was repaired and
        // how far its copies were tried, and the trace would otherwise include the statements of
        // earlier rows.
        RecoveryScene s;
        // Code 205 with ctl1.zan gives "ZAN-205: refused", then a line "ZAN-01110: file: '...'"
        // with the full path in quotes. The quoted path is how the repair learns the file, so a
        // row without one names no file. The further line comes last and has no quotes.
        const std::string text =
            "ZAN-" + std::to_string(c.code) + ": refused" +
            (c.quoted.empty() ? std::string() : "\nZAN-01110: file: '" + s.File(c.quoted) + "'") +
            (c.more.empty() ? std::string() : "\n" + c.more);
        // Refused once, then accepted. The last outcome also answers later calls: in the row with
        // code 1113 the open is sent three times, by the failed start, after the media recovery
        // and by the final start, and only the first is refused.
        s.instance.Script(c.statement, {{c.code, text}, {0, ""}});
        // Calling an empty std::function throws, so rows without a setUp have to be skipped here.
        if (c.setUp) c.setUp(s);

        EXPECT_EQ(s.rdb.AutomaticRecovery(), c.result);
        EXPECT_EQ(WithoutOrderly(s.instance.Trace()), c.trace);
        EXPECT_EQ(MessageIds(s.app.user), c.messages);
        EXPECT_EQ(s.app.user.dbErrors, c.dbErrors);
        // A report after the instance went down still shows the text it gave.
        if (c.dbErrors.size() == 1 && c.statement == stmt::kOpen) {
            // The size is asserted before the element is read. A failed ASSERT leaves the whole
            // test, so the remaining rows would not run.
            ASSERT_EQ(s.app.user.dbErrorTexts.size(), 1u);
            EXPECT_EQ(s.app.user.dbErrorTexts[0], text);
        }
        // The busy state has to be ended on every way out, including the cancelled and the
        // reported ones.
        EXPECT_EQ(s.app.user.busy, 0);
        // No row may leave a session behind, whether the database was opened or not.
        EXPECT_EQ(s.rdb.m_bLoggedOn, 0);
    }
}

// A copy that does not help must not be tried for ever: when the same file is named again, the
// search goes on from the copy after the last one used.
TEST_F(RecoveryModesTest, AutomaticRecoveryCopiesTheNamedControlFileThenTheNextCopy) {
    Write("ctl2.zan", "copy 2");
    Write("ctl3.zan", "copy 3");
    const std::string named =
        "ZAN-00205: error in identifying control file\n"
        "ZAN-00202: control file: '" +
        File("ctl1.zan") + "'";
    // Start 1 is refused and ctl2.zan is copied over ctl1.zan; start 2 is refused and ctl3.zan is
    // copied; start 3 is accepted. That gives three startups and leaves "copy 3" in ctl1.zan.
    instance.Script(stmt::kMount, {{205, named}, {205, named}, {0, ""}});
    EXPECT_TRUE(rdb.AutomaticRecovery());
    EXPECT_EQ(Content(File("ctl1.zan")), "copy 3");
    EXPECT_EQ(instance.client.CountCalls("startup"), 3);
}

TEST_F(RecoveryModesTest, AutomaticRecoveryEndsWhenALogHasHadEverything) {
    // Groups 1 (a, b) and 2: the other member, then media recovery, then nothing more.
    Write("log1b.zan", "member b");
    const std::string named =
        "ZAN-00313: open failed for members of log group 1 of thread 1\n"
        "ZAN-00312: online log 1 thread 1: '" +
        File("log1a.zan") + "'";
    // The single outcome answers each ordinary open, so no repair can bring success and the run
    // ends only because the repairs for this log run out.
    instance.Script(stmt::kOpen, {{313, named}});
    EXPECT_FALSE(rdb.AutomaticRecovery());
    EXPECT_EQ(Content(File("log1a.zan")), "member b");
    EXPECT_EQ(instance.Sent(stmt::kRecoverBackup), 1);
    EXPECT_EQ(instance.client.CountCalls("startup"), 4);  // open, copy, media recovery, open
    // The reset of the logs did take place and is announced, but the message for a finished
    // automatic recovery must not follow, as the last start failed.
    EXPECT_EQ(MessageIds(app.user), std::vector<unsigned>{ids::kMsgLogsReset});
    // Running out of repairs ends the run without an error report, unlike the repeated crash in
    // the next test.
    EXPECT_TRUE(app.user.dbErrors.empty());
}

TEST_F(RecoveryModesTest, AutomaticRecoveryReportsACrashThatMediaRecoveryDoesNotEnd) {
    // The refusal stays in force after the media recovery, so the second start meets 265 again.
    instance.Script(stmt::kNoArchiveLog, {{265, "ZAN-00265: instance recovery required"}});
    EXPECT_FALSE(rdb.AutomaticRecovery());
    // One media recovery is the limit for this error. Without that limit, the start and the
    // recovery would alternate without end.
    EXPECT_EQ(instance.Sent(stmt::kRecover), 1);
    EXPECT_EQ(app.user.dbErrors, std::vector<int>{265});
    EXPECT_EQ(app.user.busy, 0);
}

TEST_F(RecoveryModesTest, AutomaticRecoveryStopsWhereTheUserDeclinesOrTheLogOnFails) {
    // The first log-on is refused, so the run has to report that code and stop before it sends a
    // single statement.
    instance.client.logonCodes = {1017};
    EXPECT_FALSE(rdb.AutomaticRecovery());
    EXPECT_TRUE(instance.Trace().empty());
    EXPECT_EQ(app.user.dbErrors, std::vector<int>{1017});
}

TEST_F(RecoveryModesTest, RepairLogFileWalksTheOtherMembersOfTheGroupThenRecovers) {
    // Group 1: a, c (missing), d; group 2: b, which is never used for group 1.
    rdb.m_arrLogFiles = {File("a.zan"), File("b.zan"), File("c.zan"), File("d.zan")};
    // Runs parallel to m_arrLogFiles: the entry at index 1 gives group 2 for b.zan, the others
    // give group 1. The two lists must keep the same length and order.
    rdb.m_arrLogGroups = {1, 2, 1, 1};
    Write("b.zan", "group 2");
    Write("d.zan", "member d");

    // The search passes b.zan at index 1 for its group and c.zan at index 2 because it does not
    // exist, and copies d.zan from index 3.
    EXPECT_TRUE(rdb.RepairLogFile(File("a.zan")));
    EXPECT_EQ(Content(File("a.zan")), "member d");
    EXPECT_EQ(state.logRepair.index, 3u);
    // Copying a member is file work only; nothing is sent to the instance.
    EXPECT_TRUE(instance.Trace().empty());

    EXPECT_TRUE(rdb.RepairLogFile(File("a.zan")));  // nothing left: media recovery
    EXPECT_EQ(instance.Sent(stmt::kRecoverBackup), 1);
    // An index equal to the number of log files, here 4, marks that the media recovery has been
    // used as well.
    EXPECT_EQ(state.logRepair.index, 4u);

    const size_t sent = instance.client.statements.size();
    // The name must match the remembered one without regard to case. Taken as a different file,
    // A.ZAN would start the search again and the repair would never end.
    EXPECT_FALSE(rdb.RepairLogFile(File("A.ZAN")));  // everything tried, in any case
    EXPECT_EQ(instance.client.statements.size(), sent);

    EXPECT_TRUE(rdb.RepairLogFile(File("d.zan")));  // another file starts again
    // For d.zan the first other member of group 1 is a.zan at index 0, which exists since the
    // first repair copied into it.
    EXPECT_EQ(state.logRepair.index, 0u);
}

TEST_F(RecoveryModesTest, RecoverDataFileNeedsArchiveLogging) {
    // The log mode is checked before the user is asked for a backup: the refusal comes with a
    // warning and no question.
    EXPECT_FALSE(rdb.RecoverDataFile(File("usr1.zan")));
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgNoArchiveLog);
    EXPECT_EQ(app.user.messages[0].type, ui::kMbIconExclamation);
    EXPECT_TRUE(ports.dataFileAsked.empty());
}

TEST_F(RecoveryModesTest, RecoverDataFileAsksARunningInstanceThroughANewSession) {
    rdb.m_nInstanceUp = 1;  // running, the session logged off
    LogMode("ARCHIVELOG");
    const std::string saved = WriteSavedCopy("saved.zan", "saved");
    // Plays the user's part in the dialog: it fills in the chosen copy, and returning true
    // accepts. Capturing by reference works because saved outlives the call below.
    ports.dataFileBackup = [&](recovery::TblsBackupChoice& c) {
        c.m_strSavedCopy = saved;
        return true;
    };
    EXPECT_TRUE(rdb.RecoverDataFile(File("usr1.zan")));
    EXPECT_EQ(Content(File("usr1.zan")), "saved");
    // RecoverDataFile shows no success message itself; that comes from RunMode, as the table
    // further down expects.
    EXPECT_TRUE(app.user.messages.empty());
    EXPECT_EQ(instance.Sent(stmt::kRecover), 1);
}

TEST_F(RecoveryModesTest, RecoverDataFilePassesAnEmptyName) {
    rdb.m_nInstanceUp = 1;
    LogMode("ARCHIVELOG");
    (void)rdb.RecoverDataFile("");  // only the question asked is looked at here
    // An empty name is not refused beforehand: the question is still asked, with the name left
    // empty.
    ASSERT_EQ(ports.dataFileAsked.size(), 1u);
    EXPECT_EQ(ports.dataFileAsked[0].m_strFileName, "");
}

TEST(RecoveryModes, EachModeShowsItsMessageOnSuccessOnly) {
    const auto fullBackup = [](RecoveryScene& s) {
        const std::string saved = s.WriteSavedCopy("saved.zan", "saved");
        // Captured by value, since this set-up returns, and its local string is gone, before
        // RunMode calls the answer.
        s.ports.fullBackup = [saved](recovery::FullBackupChoice& c) {
            // The restore takes one source per listed file, so each list is filled to the length
            // of its counterpart. The same saved file serves for all of them.
            c.m_arrDataSrc.assign(c.m_pDataFiles->size(), saved);
            c.m_arrLogSrc.assign(c.m_pLogFiles->size(), saved);
            c.m_arrCtlSrc.assign(c.m_pCtlFiles->size(), saved);
            return true;
        };
    };
    const auto dataFileBackup = [](RecoveryScene& s) {
        s.LogMode("ARCHIVELOG");
        s.rdb.m_nInstanceUp = 1;
        // Running but logged off, so the recovery has to open a session of its own to learn the
        // log mode.
        s.rdb.m_bLoggedOn = 0;
        const std::string saved = s.WriteSavedCopy("saved.zan", "saved");
        s.ports.dataFileBackup = [saved](recovery::TblsBackupChoice& c) {
            c.m_strSavedCopy = saved;
            return true;
        };
    };
    const auto controlFileBackup = [](RecoveryScene& s) {
        const std::string saved = s.WriteSavedCopy("saved.zan", "saved");
        s.ports.controlFileBackup = [saved](recovery::CntlBackupChoice& c) {
            c.m_arrCtlSrc = {saved};
            return true;
        };
    };
    struct Case {
        const char* name = "";
        RecoveryMode mode = RecoveryMode::kAutomatic;
        std::function<void(RecoveryScene&)> setUp = {};
        bool result = false;
        std::vector<unsigned> messages = {};
    } cases[] = {
        {.name = "automatic",
         .mode = RecoveryMode::kAutomatic,
         .result = true,
         .messages = {ids::kMsgAutomaticDone}},
        {.name = "full restore",
         .mode = RecoveryMode::kFullRestore,
         .setUp = fullBackup,
         .result = true,
         .messages = {ids::kMsgFullRestoreDone}},
        {.name = "full restore cancelled", .mode = RecoveryMode::kFullRestore, .result = false},
        {.name = "data file",
         .mode = RecoveryMode::kDataFile,
         .setUp = dataFileBackup,
         .result = true,
         .messages = {ids::kMsgDataFileDone}},
        {.name = "control file",
         .mode = RecoveryMode::kControlFile,
         .setUp = controlFileBackup,
         .result = true,
         .messages = {ids::kMsgLogsReset, ids::kMsgControlFileDone}},
        {.name = "control file cancelled", .mode = RecoveryMode::kControlFile, .result = false},
        {.name = "control file without control files",
         .mode = RecoveryMode::kControlFile,
         .setUp =
             [controlFileBackup](RecoveryScene& s) {
                 s.rdb.m_arrCtlFiles.clear();
                 // The answer would accept if it were asked for, so the false result can only come
                 // from the empty list.
                 controlFileBackup(s);
             },
         .result = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecoveryScene s;
        if (c.setUp) c.setUp(s);
        // The data file's name is passed in every mode, though the rows differ only in the mode
        // and the set-up.
        EXPECT_EQ(s.rdb.RunMode(c.mode, s.File("usr1.zan")), c.result);
        EXPECT_EQ(MessageIds(s.app.user), c.messages);
        for (const auto& shown : s.app.user.messages) EXPECT_EQ(shown.type, ui::kMbIconInformation);
        // Without control files there is nothing to ask about. This branch also keeps the next one
        // from reading the first element of an empty list.
        if (c.mode == RecoveryMode::kControlFile && s.rdb.m_arrCtlFiles.empty()) {
            EXPECT_TRUE(s.ports.controlFileAsked.empty());
        } else if (c.mode == RecoveryMode::kControlFile) {
            // This holds for the cancelled row too: the first control file is recorded as the one
            // under repair even when the user picks no backup.
            EXPECT_EQ(s.state.controlFile.file, s.rdb.m_arrCtlFiles[0]);
        }
    }
}

}  // namespace
