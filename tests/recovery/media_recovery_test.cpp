// Media recovery against a scripted instance: the statements sent for each
// way a recovery can end, the files restored on the way, the wait, the
// shut-down, and the settings and message after a reset of the logs.
#include <cerrno>
#include <functional>

#include "db/db_error_codes.h"
#include "platform/profile.h"
#include "tests/recovery/scripted_instance.h"
#include "tests/support/fault_env.h"
#include "ui/resource_ids.h"

namespace {

using namespace recoverytest;

// Gives the single tests below their own suite name and one ready scene whose members they use
// directly. The table test builds a RecoveryScene for each case instead, since one fixture object
// would carry state from case to case.
class MediaRecoveryTest : public ScriptedRecoveryTest {};

// Error texts as the platform words them (the first line is the code's).
std::string NeedLog(const std::string& marker, int sequence = 0) {
    // NeedLog("ZAN-00308", 5) gives four lines: the 00279 and 00289 lines, the 00280 line with
    // "sequence #5", and last "ZAN-00308: cannot use the log".
    std::string text =
        "ZAN-00279: change 1000 generated at 01/01/24 10:00:00 needed for thread 1\n"
        "ZAN-00289: suggestion : '/arch/arch_5.zan'\n";
    // Zero stands for an answer that does not say which sequence is wanted, so the 00280 line is
    // left out.
    if (sequence != 0)
        text += "ZAN-00280: change 1000 for thread 1 is in sequence #" + std::to_string(sequence) +
                "\n";
    // The place of the marker matters. After the lines above, 00308, 00310 and 00339 make the
    // recovery offer the next online log; an unknown marker such as 00999, or 00308 as the very
    // first line, leads to the cancel and the reset instead.
    return text + marker + ": cannot use the log";
}
// The refusal of a log that holds sequence holds where wanted is wanted.
std::string WrongSequence(int holds, int wanted) {
    // WrongSequence(7, 5) passes a marker of two lines, so the text ends with "ZAN-00310: archived
    // log contains sequence 7; sequence 5 required" and then "ZAN-00310: cannot use the log". The
    // first of them carries the sequence held, the 00280 line before it the one wanted.
    return NeedLog("ZAN-00310: archived log contains sequence " + std::to_string(holds) +
                       "; sequence " + std::to_string(wanted) + " required\nZAN-00310",
                   wanted);
}
std::string Stopped(const std::string& cause) {
    // When the recovery statement itself answers 283, the lines of the cause decide what follows
    // in the table: 01110 alone or with 01157 has the named data file restored, 01207 or 00312
    // starts again with the backup control file, 00264 counts as done, and 01578 ends in an abort.
    // 01207 goes before 01110 where both are there. A 283 met while an online log is offered is
    // cancelled and the logs reset.
    return "ZAN-00283: recovery session canceled due to errors\n" + cause;
}

// The cases name just the fields that differ from these defaults, and designated initializers must
// keep the order of declaration, so a new field has to go where the cases can still list theirs in
// order.
struct MediaCase {
    const char* name = "";
    bool backupControlFile = false;                                        // the flag passed
    std::vector<std::pair<std::string, std::vector<Answer>>> script = {};  // statement -> answers
    std::function<void(RecoveryScene&)> setUp = {};                        // more of the scene
    bool result = false;
    // Each statement and call expected, in order and with nothing left out; an empty trace means
    // that the instance was sent nothing, as with a bad database name.
    std::vector<std::string> trace = {};
    std::vector<unsigned> messages = {};
    std::vector<int> dbErrors = {};
    bool keysEmptied = false;  // the backup keys of the settings file emptied
};

// Each case scripts the instance's answers, runs MediaRecovery once and compares all that can be
// seen from outside: result, trace, messages, errors, waits and settings. A statement without a
// script succeeds, which is why "complete at once" needs none.
TEST(MediaRecovery, EndsAsTheInstanceAnswers) {
    // "@" stands for the scene's folder.
    const std::string data = "@/usr1.zan";
    // The recovery offers the online logs in this order and starts over at the first when a log
    // moves it on to a new sequence. The rounds are bounded: with 3 logs and a server that asks
    // for ever new sequences, 3 times 3 = 9 offers are made before the cancel. The script holds 12
    // answers for them, so the stop at 9 is the recovery's own and not the end of the script.
    const std::string log0 = "@/log1a.zan", log1 = "@/log2a.zan", log2 = "@/log1b.zan";
    // A list of its own because Seq joins lists: the reset is one step between the recovery
    // statements and the shut-down.
    const std::vector<std::string> reset = {stmt::kOpenResetLogs};
    using stmt::kCancel, stmt::kRecover, stmt::kRecoverBackup, stmt::kOpen, stmt::kAbort,
        stmt::kLogMode, stmt::RecoverLog;
    // ARCHIVELOG is what makes the recovery ask for a backup of the one lost file; without it the
    // full backup is asked for. The lambda keeps the path by value, since it is called after this
    // set-up has returned.
    const auto restoreDataFile = [](RecoveryScene& t) {
        t.LogMode("ARCHIVELOG");
        const std::string saved = t.WriteSavedCopy("saved-usr1.zan", "saved copy");
        t.ports.dataFileBackup = [saved](recovery::TblsBackupChoice& c) {
            c.m_source = recovery::BackupSource::kFolder;
            c.m_strSavedCopy = saved;
            return true;
        };
    };
    // A full backup of every file in the folder.
    const auto fullBackup = [](RecoveryScene& t) {
        const std::string saved = t.WriteSavedCopy("saved.zan", "saved");
        t.ports.fullBackup = [saved](recovery::FullBackupChoice& c) {
            c.m_source = recovery::BackupSource::kFolder;
            // The choice needs one source for each file of the database, so the lists take their
            // lengths from the files the recovery passes in. The same small copy serves for all of
            // them, as the case looks at the steps and not at the content.
            c.m_arrDataSrc.assign(c.m_pDataFiles->size(), saved);
            c.m_arrLogSrc.assign(c.m_pLogFiles->size(), saved);
            c.m_arrCtlSrc.assign(c.m_pCtlFiles->size(), saved);
            return true;
        };
    };

    // Each online log holds a later sequence than the 5 wanted: archived log 5 has gone.
    const std::vector<std::pair<std::string, std::vector<Answer>>> archivedLogGone = {
        {RecoverLog(log0), {{279, WrongSequence(7, 5)}}},
        {RecoverLog(log1), {{279, WrongSequence(8, 5)}}},
        {RecoverLog(log2), {{279, WrongSequence(7, 5)}}}};
    // The three refusals are the same with either control file; only the statement that first asks
    // for sequence 5 differs. Because the refusals give sequences, 7, 8 and 7 against the 5
    // wanted, the recovery can tell that an archived log is missing. In "every online log refused"
    // no sequence is given, and it goes on to the cancel and the reset.
    const auto withFirst = [&](std::string first) {
        auto script = archivedLogGone;
        script.insert(script.begin(), {first, {{279, NeedLog("ZAN-00308", 5)}}});
        return script;
    };
    // Without this the user has no answer scripted, and the question about stopping before the
    // missing log counts as No.
    const auto answerYes = [](RecoveryScene& t) { t.app.user.answers = {ui::kIdYes}; };
    // A recovery that ran to its end without the backup control file is followed by a plain open.
    // After a cancel, or with the backup control file, the open has to reset the logs, and then
    // the message and the emptied backup keys go with it. A result of true does not always mean an
    // orderly shut-down: the full restore without archive logging ends in an abort and is still a
    // success.
    const MediaCase cases[] = {
        // Named and stopped before any cancel: the recovery goes on once it is back.
        {.name = "an archived log gone",
         .script = withFirst(kRecover),
         .result = false,
         .trace = Seq({stmt::kStartMounted,
                       {kRecover, RecoverLog(log0), RecoverLog(log1), RecoverLog(log2), kAbort}}),
         .messages = {ids::kMsgArchivedLogMissing}},
        // With a backup control file the recovery could stop before it: No keeps it going.
        {.name = "an archived log gone, a backup control file, No",
         .backupControlFile = true,
         .script = withFirst(kRecoverBackup),
         .result = false,
         .trace =
             Seq({stmt::kStartMounted,
                  {kRecoverBackup, RecoverLog(log0), RecoverLog(log1), RecoverLog(log2), kAbort}}),
         .messages = {ids::kMsgStopBeforeMissingLog}},
        {.name = "an archived log gone, a backup control file, Yes",
         .backupControlFile = true,
         .script = withFirst(kRecoverBackup),
         .setUp = answerYes,
         .result = true,
         .trace =
             Seq({stmt::kStartMounted,
                  {kRecoverBackup, RecoverLog(log0), RecoverLog(log1), RecoverLog(log2), kCancel},
                  reset,
                  stmt::kOrderly}),
         .messages = {ids::kMsgStopBeforeMissingLog, ids::kMsgLogsReset},
         .keysEmptied = true},
        {.name = "complete at once",
         .result = true,
         .trace = Seq({stmt::kStartMounted, {kRecover, kOpen}, stmt::kOrderly})},
        {.name = "complete at once with the backup control file",
         .backupControlFile = true,
         .result = true,
         .trace = Seq({stmt::kStartMounted, {kRecoverBackup}, reset, stmt::kOrderly}),
         .messages = {ids::kMsgLogsReset},
         .keysEmptied = true},
        {.name = "another error is cancelled and the logs reset",
         .script = {{kRecover, {{1113, ""}}}},
         .result = true,
         .trace = Seq({stmt::kStartMounted, {kRecover, kCancel}, reset, stmt::kOrderly}),
         .messages = {ids::kMsgLogsReset},
         .keysEmptied = true},
        {.name = "a log asked for: the first online log taken",
         .script = {{kRecover, {{279, NeedLog("ZAN-00308")}}}},
         .result = true,
         .trace = Seq({stmt::kStartMounted, {kRecover, RecoverLog(log0), kOpen}, stmt::kOrderly})},
        {.name = "a log asked for without a marker",
         .script = {{kRecover, {{279, NeedLog("ZAN-00999")}}}},
         .result = true,
         .trace = Seq({stmt::kStartMounted, {kRecover, kCancel}, reset, stmt::kOrderly}),
         .messages = {ids::kMsgLogsReset},
         .keysEmptied = true},
        {.name = "a log asked for with the marker first",
         .script = {{kRecover, {{279, "ZAN-00308: cannot open archived log '/a'"}}}},
         .result = true,
         .trace = Seq({stmt::kStartMounted, {kRecover, kCancel}, reset, stmt::kOrderly}),
         .messages = {ids::kMsgLogsReset},
         .keysEmptied = true},
        {.name = "a log asked for with no online logs listed",
         .script = {{kRecover, {{279, NeedLog("ZAN-00310")}}}},
         .setUp =
             [](RecoveryScene& t) {
                 // The names and the group numbers are parallel lists, so both are emptied. With
                 // no log to offer, the request goes straight to the cancel and the reset.
                 t.rdb.m_arrLogFiles.clear();
                 t.rdb.m_arrLogGroups.clear();
             },
         .result = true,
         .trace = Seq({stmt::kStartMounted, {kRecover, kCancel}, reset, stmt::kOrderly}),
         .messages = {ids::kMsgLogsReset},
         .keysEmptied = true},
        {.name = "every online log refused",
         .script = {{kRecover, {{279, NeedLog("ZAN-00308")}}},
                    {RecoverLog(log0), {{279, NeedLog("ZAN-00310")}}},
                    {RecoverLog(log1), {{279, NeedLog("ZAN-00339")}}},
                    {RecoverLog(log2), {{279, NeedLog("ZAN-00308")}}}},
         .result = true,
         .trace = Seq({stmt::kStartMounted,
                       {kRecover, RecoverLog(log0), RecoverLog(log1), RecoverLog(log2), kCancel},
                       reset,
                       stmt::kOrderly}),
         .messages = {ids::kMsgLogsReset},
         .keysEmptied = true},
        {.name = "an online log met with another error",
         .script = {{kRecover, {{279, NeedLog("ZAN-00308")}}},
                    {RecoverLog(log0), {{283, Stopped("ZAN-01578: block corrupted")}}}},
         .result = true,
         .trace = Seq(
             {stmt::kStartMounted, {kRecover, RecoverLog(log0), kCancel}, reset, stmt::kOrderly}),
         .messages = {ids::kMsgLogsReset},
         .keysEmptied = true},
        // The second log moves the recovery on to the first one again: it is offered anew.
        {.name = "a later log earlier in the list",
         .backupControlFile = true,
         .script = {{kRecoverBackup, {{279, NeedLog("ZAN-00308", 5)}}},
                    {RecoverLog(log0), {{279, NeedLog("ZAN-00310", 5)}, {0, ""}}},
                    {RecoverLog(log1), {{279, NeedLog("ZAN-00308", 6)}}},
                    {RecoverLog(log2), {{279, NeedLog("ZAN-00310", 6)}}}},
         .result = true,
         .trace = Seq({stmt::kStartMounted,
                       {kRecoverBackup, RecoverLog(log0), RecoverLog(log1), RecoverLog(log2),
                        RecoverLog(log0)},
                       reset,
                       stmt::kOrderly}),
         .messages = {ids::kMsgLogsReset},
         .keysEmptied = true},
        // A server that asks for ever new changes gets each log once per log, then the cancel.
        {.name = "a log asked for without end",
         .script = {{kRecover, {{279, NeedLog("ZAN-00308", 1)}}},
                    {RecoverLog(log0),
                     {{279, NeedLog("ZAN-00308", 2)},
                      {279, NeedLog("ZAN-00308", 5)},
                      {279, NeedLog("ZAN-00308", 8)},
                      {279, NeedLog("ZAN-00308", 11)}}},
                    {RecoverLog(log1),
                     {{279, NeedLog("ZAN-00308", 3)},
                      {279, NeedLog("ZAN-00308", 6)},
                      {279, NeedLog("ZAN-00308", 9)},
                      {279, NeedLog("ZAN-00308", 12)}}},
                    {RecoverLog(log2),
                     {{279, NeedLog("ZAN-00308", 4)},
                      {279, NeedLog("ZAN-00308", 7)},
                      {279, NeedLog("ZAN-00308", 10)},
                      {279, NeedLog("ZAN-00308", 13)}}}},
         .result = true,
         .trace = Seq({stmt::kStartMounted,
                       {kRecover, RecoverLog(log0), RecoverLog(log1), RecoverLog(log2),
                        RecoverLog(log0), RecoverLog(log1), RecoverLog(log2), RecoverLog(log0),
                        RecoverLog(log1), RecoverLog(log2), kCancel},
                       reset,
                       stmt::kOrderly}),
         .messages = {ids::kMsgLogsReset},
         .keysEmptied = true},
        {.name = "stopped: the control file is older",
         .script =
             {{kRecover,
               {{283, Stopped("ZAN-01122: database file 2 failed verification check\n"
                              "ZAN-01110: data file 2: '" +
                              data +
                              "'\n"
                              "ZAN-01207: file is more recent than control file")}}}},
         .result = true,
         .trace = Seq({stmt::kStartMounted, {kRecover, kRecoverBackup}, reset, stmt::kOrderly}),
         .messages = {ids::kMsgLogsReset},
         .keysEmptied = true},
        {.name = "stopped: an online log damaged",
         .script = {{kRecover,
                     {{283, Stopped("ZAN-00312: online log 2 thread 1: '" + log1 + "'")}}}},
         .result = true,
         .trace = Seq({stmt::kStartMounted, {kRecover, kRecoverBackup}, reset, stmt::kOrderly}),
         .messages = {ids::kMsgLogsReset},
         .keysEmptied = true},
        {.name = "stopped: nothing to recover",
         .script = {{kRecover, {{283, Stopped("ZAN-00264: no recovery required")}}}},
         .result = true,
         .trace = Seq({stmt::kStartMounted, {kRecover}, stmt::kOrderly})},
        {.name = "stopped: a data file lost, restored and recovered",
         .script = {{kRecover,
                     {{283, Stopped("ZAN-01157: cannot identify data file 2 - file not found\n"
                                    "ZAN-01110: data file 2: '" +
                                    data + "'")},
                      {0, ""}}}},
         .setUp = restoreDataFile,
         .result = true,
         .trace =
             Seq({stmt::kStartMounted, {kRecover, kLogMode, kRecover, kOpen}, stmt::kOrderly})},
        {.name = "stopped: a data file lost, its restore cancelled",
         .script = {{kRecover, {{283, Stopped("ZAN-01110: data file 2: '" + data + "'")}}}},
         .setUp = [](RecoveryScene& t) { t.LogMode("ARCHIVELOG"); },
         .result = false,
         .trace = Seq({stmt::kStartMounted, {kRecover, kLogMode, kAbort}})},
        {.name = "stopped: a data file lost without archive logging",
         .script = {{kRecover, {{283, Stopped("ZAN-01110: data file 2: '" + data + "'")}}}},
         .setUp = fullBackup,
         .result = true,
         .trace = Seq({stmt::kStartMounted, {kRecover, kLogMode, kAbort}})},
        {.name = "stopped for no known reason",
         .script = {{kRecover, {{283, Stopped("ZAN-01578: block corrupted")}}}},
         .result = false,
         .trace = Seq({stmt::kStartMounted, {kRecover, kAbort}}),
         .dbErrors = {283}},
        // Asking for the backup control file again would repeat the recovery for ever.
        {.name = "stopped again for the old control file",
         .backupControlFile = true,
         .script = {{kRecoverBackup,
                     {{283, Stopped("ZAN-01207: file is more recent than control file")}}}},
         .result = false,
         .trace = Seq({stmt::kStartMounted, {kRecoverBackup, kAbort}}),
         .dbErrors = {283}},
        // A data file behind the others: the platform refuses the reset; the
        // program offers to bring every data file back, and No leaves it so.
        {.name = "the reset refused",
         .script = {{kRecover, {{279, NeedLog("ZAN-00999")}}},
                    {stmt::kOpenResetLogs,
                     {{1194, "ZAN-01194: file 2 needs more recovery to be consistent"}}}},
         .result = false,
         .trace = Seq({stmt::kStartMounted, {kRecover, kCancel}, reset, {kAbort}}),
         .messages = {ids::kMsgRestoreEveryDataFile}},
        {.name = "the open refused",
         .script = {{kOpen, {{1589, ""}}}},
         .result = false,
         .trace = Seq({stmt::kStartMounted, {kRecover, kOpen, kAbort}}),
         .dbErrors = {1589}},
        {.name = "the mount refused",
         .script = {{stmt::kMount, {{205, ""}}}},
         .result = false,
         .trace = Seq({stmt::kStartMounted, {kAbort}}),
         .dbErrors = {205}},
        {.name = "the shut-down after the open fails",
         .setUp =
             [](RecoveryScene& t) {
                 // The orderly shut-down fails although the open went well: the result becomes
                 // false, an abort follows, and the error shown is 1092, not the 1 of the first
                 // pair. The wait is still expected, since it comes with the open and the first
                 // shut-down call.
                 t.instance.client.shutdownCodes = {{8, 1}, {64, 1092}};
             },
         .result = false,
         .trace = Seq({stmt::kStartMounted, {kRecover, kOpen}, stmt::kOrderly, {kAbort}}),
         .dbErrors = {1092}},
        {.name = "a database name that is not a plain word",
         .setUp = [](RecoveryScene& t) { t.rdb.m_strDbName = "zantir OPEN RESETLOGS"; },
         .result = false,
         .dbErrors = {db::kDbErrBadName}},
        {.name = "the log-on refused",
         .setUp = [](RecoveryScene& t) { t.instance.client.logonCodes = {1017}; },
         .result = false,
         .dbErrors = {1017}},
    };
    for (const MediaCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so that no answer, file or setting of one case can reach the
        // next.
        RecoveryScene t;
        // The folder is known only once the scene exists, so the table writes "@" and the path is
        // put in here: "@/usr1.zan" becomes the scene's folder followed by "/usr1.zan".
        const auto fill = [&t](std::string text) {
            for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
                text.replace(at, 1, t.folder.Path());
            return text;
        };
        for (const auto& [statement, answers] : c.script) {
            std::vector<Answer> filled;
            for (const Answer& a : answers) filled.push_back({a.code, fill(a.text)});
            // The statement is filled in as well as the answers, because RecoverLog carries the
            // path of the log and would not match what is sent otherwise.
            t.instance.Script(fill(statement), filled);
        }
        std::vector<std::string> trace;
        for (const std::string& step : c.trace) trace.push_back(fill(step));
        // Runs after the script is in place and before the recovery starts. An empty std::function
        // would throw when called, so the cases without a set-up are passed over.
        if (c.setUp) c.setUp(t);

        EXPECT_EQ(t.rdb.MediaRecovery(c.backupControlFile), c.result);
        // The whole sequence is compared, so a statement too many, one left out or two swapped all
        // fail, even when the result is right.
        EXPECT_EQ(t.instance.Trace(), trace);
        EXPECT_EQ(MessageIds(t.app.user), c.messages);
        EXPECT_EQ(t.app.user.dbErrors, c.dbErrors);
        // Must be back at zero on the failing ways out too, or the user would be left with a busy
        // program.
        EXPECT_EQ(t.app.user.busy, 0);
        // The wait belongs to a database that was opened and then shut down in order, so both must
        // be in the trace. "stopped: nothing to recover" has no open, and "the reset refused" has
        // the reset but no orderly shut-down; neither waits.
        const bool opened =
            std::find(c.trace.begin(), c.trace.end(), "shutdown 8") != c.trace.end() &&
            (std::find(c.trace.begin(), c.trace.end(), kOpen) != c.trace.end() ||
             std::find(c.trace.begin(), c.trace.end(), stmt::kOpenResetLogs) != c.trace.end());
        EXPECT_EQ(t.ports.waits, opened ? std::vector<int>{3000} : std::vector<int>{});
        using Keys = std::vector<std::pair<std::string, std::string>>;
        const Keys emptied = {{"FULLBACK", ""}, {"TBLSBACK", ""}, {"CNTLBACK", ""}};
        // Emptied keys stay in the file with an empty value. Where no reset took place the scene's
        // file must hold no backup keys at all, so a needless write is caught as well.
        EXPECT_EQ(t.BackupKeys(), c.keysEmptied ? emptied : Keys());
        // The two questions that can lead to lost changes or overwritten files have No as the
        // default, so a hasty key press does not agree to them. Of the others, the missing log is
        // a warning and the completed reset plain information.
        for (const auto& shown : t.app.user.messages)
            EXPECT_EQ(shown.type, shown.id == ids::kMsgRestoreEveryDataFile ||
                                          shown.id == ids::kMsgStopBeforeMissingLog
                                      ? ui::kMbYesNoQuestionDefaultNo
                                  : shown.id == ids::kMsgArchivedLogMissing
                                      ? ui::kMbIconExclamation
                                      : ui::kMbIconInformation);
    }
}

// After a reset of the logs the earlier backups are of no more use: when the
// settings file will not let go of them, the user is told not to restore them.
TEST(MediaRecovery, BackupKeysTheSettingsFileKeepsAfterAResetAreTold) {
    RecoveryScene t;
    // Written before the fault is set, since it is the value that must survive the failed write.
    ASSERT_TRUE(platform::WriteProfileString("BACKUP", "FULLBACK", "1", t.app.settingsFile));
    testsupport::FaultEnv failing;
    failing.Inject({testsupport::EnvCall::kWrite, EIO, "qmtl.ini", 1, 0});
    // The reset itself succeeded, so the result stays true; the failed write changes only which
    // message is shown.
    EXPECT_TRUE(t.rdb.MediaRecovery(true));
    // Ends the fault before the settings are read for the checks below.
    failing.Heal();
    ASSERT_EQ(t.app.user.messages.size(), 1u);
    EXPECT_EQ(t.app.user.messages[0].id, ids::kMsgLogsResetBackupsKept);
    EXPECT_EQ(t.app.user.messages[0].type, ui::kMbIconExclamation);
    EXPECT_EQ(t.app.user.messages[0].insertions, std::vector<std::string>{t.app.settingsFile});
    using Keys = std::vector<std::pair<std::string, std::string>>;
    // Just the key written at the start is there: a failed update must not leave some keys emptied
    // or added and others not.
    EXPECT_EQ(t.BackupKeys(), (Keys{{"FULLBACK", "1"}})) << "the keys are as they were";
}

TEST_F(MediaRecoveryTest, ADataFileRestoredOnTheWayIsTheOneTheRecoveryNamed) {
    const std::string data = File("usr1.zan");
    // The first recovery stops on the lost file and the second, sent after the restore, completes.
    // The name in the 01110 line is the recovery's only hint which file to ask for.
    instance.Script(stmt::kRecover,
                    {{283, Stopped("ZAN-01110: data file 2: '" + data + "'")}, {0, ""}});
    LogMode("ARCHIVELOG");
    const std::string saved = Write("saved-usr1.zan", "saved copy");
    ports.dataFileBackup = [&](recovery::TblsBackupChoice& c) {
        c.m_strSavedCopy = saved;
        return true;
    };
    EXPECT_TRUE(rdb.MediaRecovery(false));
    ASSERT_EQ(ports.dataFileAsked.size(), 1u);
    EXPECT_EQ(ports.dataFileAsked[0].m_strFileName, data);
    // Shows that the saved copy really was put in the place of the lost file, which the trace of
    // statements cannot show.
    EXPECT_EQ(Content(data), "saved copy");
    EXPECT_EQ(ports.fullBackupAsked.size(), 0u);
}

TEST_F(MediaRecoveryTest, TheResetEmptiesTheBackupKeysAndKeepsTheRest) {
    // OTHER stands between the backup keys and another section follows them, so a reset that
    // rewrote or dropped the whole section, or the rest of the file, would be noticed.
    testsupport::WriteFile(app.settingsFile,
                           "[BACKUP]\nFULLBACK=/backups/full\nOTHER=kept\nCNTLBACK=TAPE0\n"
                           "TBLSBACK=/backups/tbls\n[LOGFILE]\nFILE1=/db/log1.zan\n");
    // True takes the way of the backup control file, which resets the logs with no answer
    // scripted.
    EXPECT_TRUE(rdb.MediaRecovery(true));
    using Keys = std::vector<std::pair<std::string, std::string>>;
    // The keys keep their places in the file: FULLBACK is still first and TBLSBACK last, each with
    // its value taken out.
    EXPECT_EQ(BackupKeys(),
              (Keys{{"FULLBACK", ""}, {"OTHER", "kept"}, {"CNTLBACK", ""}, {"TBLSBACK", ""}}));
    std::vector<char> value(64);
    const size_t n = platform::GetProfileString("LOGFILE", "FILE1", "", value, app.settingsFile);
    // The string is built from the length returned, so what the buffer holds after the value does
    // not count.
    EXPECT_EQ(std::string(value.data(), n), "/db/log1.zan");
}

TEST_F(MediaRecoveryTest, AMountedInstanceIsRecoveredWithoutAStart) {
    // Stands for an instance that is mounted already, so the trace begins with the recovery
    // statement, and no second log-on is made.
    rdb.m_nInstanceUp = 1;
    EXPECT_TRUE(rdb.MediaRecovery(false));
    EXPECT_EQ(instance.Trace(), Seq({{stmt::kRecover, stmt::kOpen}, stmt::kOrderly}));
    EXPECT_EQ(instance.client.CountCalls("logon"), 0);
}

TEST_F(MediaRecoveryTest, AQuoteInALogFileNameIsDoubled) {
    rdb.m_arrLogFiles = {File("it's.zan"), File("log2a.zan")};
    // One group number for each name above; the two lists have to stay the same length.
    rdb.m_arrLogGroups = {1, 2};
    // The 00308 marker makes the recovery offer the first online log, which is the one with the
    // quote in its name.
    instance.Script(stmt::kRecover, {{279, NeedLog("ZAN-00308")}});
    EXPECT_TRUE(rdb.MediaRecovery(false));
    // The name stands between single quotes in the statement, so it's.zan has to be sent as
    // it''s.zan; a lone quote would end the name after "it".
    EXPECT_EQ(instance.Sent(stmt::RecoverLog(File("it''s.zan"))), 1);
}

}  // namespace
