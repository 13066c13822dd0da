// The database object against the scripted library: the privileged logon with
// its prompt, instance start and shut-down, and reading the layout and the
// parameters from the instance.
#include "db/db_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "db/db_error_codes.h"
#include "db/stored_password.h"
#include "platform/profile.h"
#include "platform/secret_memory.h"
#include "tests/db/scripted_client.h"
#include "tests/support/fault_env.h"
#include "tests/support/installation_variables.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_folder.h"
#include "ui/resource_ids.h"

namespace {

using dbtest::Cell;
using dbtest::ScriptColumn;
using dbtest::ScriptedClient;
using dbtest::ScriptQuery;

// Checks the exact traffic between CDbInstance and the database library by giving it a scripted
// client in place of the library. A test first lays out return codes, query answers and failures
// in client, then calls the instance, then compares the recorded calls, statements and passwords
// with the expected ones. Answers are keyed by the full statement text, so a changed blank in a
// statement is a changed key. ScriptedApp plays the user in the same way and records prompts,
// error reports and messages. The stored password lives outside the fixture, which clears it
// before and after each of its tests.
Cell Text(std::string s) { return Cell{std::move(s)}; }
Cell Number(double d) { return Cell{d}; }

class InstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db::StoredPassword().Clear();
        testsupport::ClearInstallation(env);
        app.settingsFile = folder.File("qmtl.ini");
        instance.m_strConnect = "2:ZAN";
    }
    void TearDown() override { db::StoredPassword().Clear(); }

    // Logs the instance on as the start-up caller would.
    void LogOnForStart() {
        ASSERT_TRUE(instance.LogOnInternal(1));
        // The logon itself is taken out of the record, so a test sees only what its own calls
        // cause. client.passwords is kept.
        client.calls.clear();
        client.statements.clear();
    }

    testsupport::ScopedEnv env;
    testsupport::TempFolder folder;
    testsupport::ScriptedApp app;
    ScriptedClient client;
    // Declared last and so destroyed first, while the client whose table it uses still exists.
    db::CDbInstance instance{ScriptedClient::Table()};
};

TEST_F(InstanceTest, ConstructedWithItsDefaults) {
    EXPECT_EQ(instance.m_strDbName, "zantir");
    EXPECT_TRUE(instance.m_mapParameters.empty());
    EXPECT_TRUE(instance.m_arrDataFiles.empty());
    // Neither 0 (down) nor 1 (up): nothing has been asked yet.
    EXPECT_EQ(instance.m_nInstanceUp, -1);
}

// --- LogOnInternal ---

TEST_F(InstanceTest, LogOnInternalWhenLoggedOnCallsNothing) {
    ASSERT_TRUE(instance.LogOnInternal(0));
    client.calls.clear();
    EXPECT_TRUE(instance.LogOnInternal(1));
    EXPECT_TRUE(client.calls.empty());
}

TEST_F(InstanceTest, PromptRepeatsUntilThePasswordIsAccepted) {
    // The first code answers the attempt with the empty stored password, which is made without
    // asking. The other two answer the two typed passwords, so three logons go with two prompts.
    client.logonCodes = {1031, 1031, 0};
    app.user.passwords = {std::string("wrong"), std::string("right")};
    EXPECT_TRUE(instance.LogOnInternal(1));
    EXPECT_EQ(client.calls[0], "logon internal@2:ZAN 1");
    EXPECT_EQ(client.passwords, (std::vector<std::string>{"", "wrong", "right"}));
    // The prompt shows what was typed before.
    EXPECT_EQ(app.user.promptPresets, (std::vector<std::string>{"", "wrong"}));
    // The busy state is balanced once the logon ends, and it is restored once for each prompt.
    EXPECT_EQ(app.user.busy, 0);
    EXPECT_EQ(app.user.busyRestores, 2);
    EXPECT_TRUE(app.user.dbErrors.empty());
    EXPECT_EQ(db::StoredPassword().Get(), "right");
}

TEST_F(InstanceTest, StoredPasswordIsUsedWithoutAsking) {
    // 9317 leads to the prompt just as 1031 does.
    client.logonCodes = {9317, 0};
    app.user.passwords = {std::string("secret")};
    ASSERT_TRUE(instance.LogOnInternal(0));
    ASSERT_EQ(instance.LogOff(), 0);
    EXPECT_TRUE(instance.LogOnInternal(0));
    // The second logon takes the accepted password from the store, so the count stays at one.
    EXPECT_EQ(app.user.promptPresets.size(), 1u);
    EXPECT_EQ(client.passwords.back(), "secret");
}

TEST_F(InstanceTest, ThePasswordIsHeldOnceAndKeepsTheProcessOutOfCoreFiles) {
    db::StoredPassword().Clear();
    ASSERT_FALSE(platform::IsNotDumpable()) << "a test before left a secret held";
    // One code per logon: the refused empty password, the typed one, the logon that follows the
    // start, and the direct LogOn further down.
    client.logonCodes = {1031, 0, 0, 0};
    app.user.passwords = {std::string("Only-Once-1")};
    ASSERT_TRUE(instance.LogOnInternal(1));
    EXPECT_EQ(db::StoredPassword().Get(), "Only-Once-1");
    EXPECT_TRUE(instance.m_strLogonPassword.empty()) << "a second copy in the session";
    // With the session's own member empty, LogonPassword falls back to the store.
    EXPECT_EQ(instance.LogonPassword(), "Only-Once-1");
    EXPECT_TRUE(platform::IsNotDumpable());
    // Started, the session logs on again with the one copy.
    instance.m_nInstanceUp = 0;
    ASSERT_EQ(instance.StartInstance({{"DB_NAME", "zantir"}}, db::kStageStarted,
                                     db::OpenLogMode::kNoArchiveLog),
              0);
    EXPECT_EQ(client.passwords.back(), "Only-Once-1");
    EXPECT_TRUE(instance.m_strLogonPassword.empty());
    // A password of the caller's own is the session's to keep.
    ASSERT_EQ(instance.LogOn("internal", std::string("Given-2"), "2:ZAN", 0), 0);
    EXPECT_EQ(instance.m_strLogonPassword, "Given-2");
    // The store still holds the first password here; the session's own one goes first.
    EXPECT_EQ(instance.LogonPassword(), "Given-2");
    db::StoredPassword().Clear();
    EXPECT_FALSE(platform::IsNotDumpable()) << "dumpable again once no secret is held";
}

TEST_F(InstanceTest, CancelledPromptReturnsFalseWithoutReport) {
    client.logonCodes = {1031};
    // nullopt is the user's Cancel, which ends the loop without an error report.
    app.user.passwords = {std::nullopt};
    EXPECT_FALSE(instance.LogOnInternal(1));
    EXPECT_TRUE(app.user.dbErrors.empty());
    EXPECT_EQ(app.user.busy, 0);
    EXPECT_EQ(instance.m_bLoggedOn, 0);
    EXPECT_EQ(db::StoredPassword().Get(), "");
}

TEST_F(InstanceTest, OtherRefusalIsReportedOnceWithoutPrompt) {
    // 1034 is not about the password, so asking for another would not help: it is reported at
    // once.
    client.logonCodes = {1034};
    EXPECT_FALSE(instance.LogOnInternal(0));
    EXPECT_EQ(app.user.dbErrors, std::vector<int>{1034});
    EXPECT_TRUE(app.user.promptPresets.empty());
    EXPECT_EQ(app.user.busy, 0);
}

// --- StartInstance ---

TEST(ParameterText, EmptyValuesLeftOutAndEachSettingEndsInABlank) {
    EXPECT_EQ(db::BuildParameterText({{"DB_NAME", "zantir"}, {"PROCESSES", "50"}}),
              "DB_NAME=zantir PROCESSES=50 ");
    EXPECT_EQ(db::BuildParameterText({{"A", ""}, {"B", "(x,y, z)"}}), "B=(x,y, z) ");
    EXPECT_EQ(db::BuildParameterText({}), "");
}

TEST_F(InstanceTest, StartStagesRunTheirStatements) {
    struct Case {
        db::StartStage stage;
        db::OpenLogMode logMode;
        std::vector<std::string> statements;
    };
    // Started runs no statement, Mount runs one, and Open adds the log mode and the open itself.
    // The blank after OPEN belongs to the statement. With kKeep the mode is read after the mount
    // and sent back unchanged.
    const Case cases[] = {
        {db::kStageOpen,
         db::OpenLogMode::kNoArchiveLog,
         {"ALTER DATABASE zantir MOUNT", "ALTER DATABASE NOARCHIVELOG",
          "ALTER DATABASE zantir OPEN "}},
        {db::kStageOpen,
         db::OpenLogMode::kArchiveLog,
         {"ALTER DATABASE zantir MOUNT", "ALTER DATABASE ARCHIVELOG",
          "ALTER DATABASE zantir OPEN "}},
        // The mode the mounted database has (ARCHIVELOG here) is kept.
        {db::kStageOpen,
         db::OpenLogMode::kKeep,
         {"ALTER DATABASE zantir MOUNT", "SELECT log_mode from v$database",
          "ALTER DATABASE ARCHIVELOG", "ALTER DATABASE zantir OPEN "}},
        {db::kStageMount, db::OpenLogMode::kNoArchiveLog, {"ALTER DATABASE zantir MOUNT"}},
        {db::kStageStarted, db::OpenLogMode::kNoArchiveLog, {}},
    };
    client.queries["SELECT log_mode from v$database"] = {{{1, 12}}, {{Text("ARCHIVELOG")}}};
    const config::CMapStringToString parameters{{"DB_NAME", "zantir"}, {"EMPTY", ""}};
    for (const Case& c : cases) {
        client.logonCodes = {0};
        db::StoredPassword().Set("pw");
        // From the second pass on the session is still logged on from the pass before, so no logon
        // takes place here and only the records are cleared.
        LogOnForStart();
        instance.m_nInstanceUp = 0;
        client.statements.clear();
        EXPECT_EQ(instance.StartInstance(parameters, c.stage, c.logMode), 0) << c.stage;
        EXPECT_EQ(client.statements, c.statements) << c.stage;
        EXPECT_EQ(client.startParams.back(), "DB_NAME=zantir ");
        // Started, then logged on again with flag 0 with the same account.
        const auto start = std::find(client.calls.begin(), client.calls.end(), "startup");
        // Guards the indexing below: without a recorded start-up, start would be the end iterator.
        ASSERT_GE(client.calls.end() - start, 3);
        EXPECT_EQ(start[1], "logoff");
        // The first logon used flag 1 for an idle instance; flag 0 is used now that it runs.
        EXPECT_EQ(start[2], "logon internal@2:ZAN 0");
        EXPECT_EQ(client.passwords.back(), "pw");
        EXPECT_EQ(instance.m_nInstanceUp, 1);
        EXPECT_EQ(instance.m_bLoggedOn, 1);
    }
}

TEST_F(InstanceTest, DatabaseNameKeyIsLookedUpExactly) {
    LogOnForStart();
    // The lower-case key is not found, so the name is empty and two blanks stand together in the
    // statement.
    ASSERT_EQ(instance.StartInstance({{"db_name", "zantir"}}, db::kStageMount,
                                     db::OpenLogMode::kNoArchiveLog),
              0);
    EXPECT_EQ(client.statements, std::vector<std::string>{"ALTER DATABASE  MOUNT"});
}

TEST_F(InstanceTest, DatabaseNameThatIsNotAPlainWordIsNotSent) {
    // Put into the statement text, this value would add words of its own to ALTER DATABASE. It is
    // refused with kDbErrBadName before a statement is sent.
    LogOnForStart();
    EXPECT_EQ(instance.StartInstance({{"DB_NAME", "x OPEN RESETLOGS"}}, db::kStageOpen,
                                     db::OpenLogMode::kNoArchiveLog),
              db::kDbErrBadName);
    EXPECT_TRUE(client.statements.empty());
}

TEST_F(InstanceTest, StartFailuresReturnTheStepsCode) {
    LogOnForStart();
    client.startupCodes = {9301};
    instance.m_nInstanceUp = 0;
    EXPECT_EQ(instance.StartInstance({{"DB_NAME", "zantir"}}, db::kStageOpen,
                                     db::OpenLogMode::kNoArchiveLog),
              9301);
    // A failed start-up ends the call at once: no new logon follows.
    EXPECT_EQ(client.CountCalls("logon"), 0);
    EXPECT_EQ(instance.m_nInstanceUp, 0);

    client.executeErrors["ALTER DATABASE zantir MOUNT"] = 205;
    EXPECT_EQ(instance.StartInstance({{"DB_NAME", "zantir"}}, db::kStageOpen,
                                     db::OpenLogMode::kNoArchiveLog),
              205);
    // m_nInstanceUp becomes 1 only when the last step has passed; a failed mount leaves it at 0
    // although the start-up itself went through.
    EXPECT_EQ(instance.m_nInstanceUp, 0);

    client.executeErrors.clear();
    // The key has to carry the blank after OPEN, or the failure would not be found.
    client.executeErrors["ALTER DATABASE zantir OPEN "] = 1157;
    EXPECT_EQ(instance.StartInstance({{"DB_NAME", "zantir"}}, db::kStageOpen,
                                     db::OpenLogMode::kNoArchiveLog),
              1157);
    EXPECT_EQ(instance.m_nInstanceUp, 0);
}

// --- ShutdownInstance ---

struct ShutdownCase {
    const char* what;
    db::ShutdownMode mode;
    std::map<int, int> codes;  // library code per shut-down mode
    const char* failingStatement;
    std::vector<int> modes;
    int result;
};

// googletest finds this overload through the type of its argument, so it must stay in the
// namespace of ShutdownCase. Failures then name the case and not its bytes.
void PrintTo(const ShutdownCase& c, std::ostream* os) { *os << c.what; }

class ShutdownTest : public InstanceTest, public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(ShutdownTest, OrderlyFallsBackToAbort) {
    const ShutdownCase& c = GetParam();
    LogOnForStart();
    instance.m_nInstanceUp = 1;
    client.shutdownCodes = c.codes;
    // None of the expected results is 1507: in no case here does a failed statement decide the
    // returned code.
    if (c.failingStatement) client.executeErrors[c.failingStatement] = 1507;
    EXPECT_EQ(instance.ShutdownInstance(c.mode, "zantir"), c.result);
    EXPECT_EQ(client.shutdownModes, c.modes);
    // Only success marks the instance as down and ends the session; after a failure both stay, so
    // the caller can try again.
    EXPECT_EQ(instance.m_nInstanceUp, c.result == 0 ? 0 : 1);
    EXPECT_EQ(instance.m_bLoggedOn, c.result == 0 ? 0 : 1);
}

// Mode 2 begins an orderly shut-down, 8 ends it and 64 aborts. A failed 2 skips 8 and goes to the
// abort; a failed 8 or a failed dismount leads to the abort after 8, while a failed close changes
// nothing. The abort's code is the result, so 3113 from 8 and 1034 from 64 give 1034. The
// exception is a failed dismount with 8 passed: the instance has ended, and the result is 0
// although the abort gives 3113.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShutdownTest,
    ::testing::Values(
        ShutdownCase{"orderly", db::kShutdownOrderly, {}, nullptr, {2, 8}, 0},
        ShutdownCase{"dismount fails",
                     db::kShutdownOrderly,
                     {},
                     "ALTER DATABASE zantir DISMOUNT",
                     {2, 8, 64},
                     0},
        ShutdownCase{"close fails, result unused",
                     db::kShutdownOrderly,
                     {},
                     "ALTER DATABASE zantir CLOSE NORMAL",
                     {2, 8},
                     0},
        ShutdownCase{"begin fails", db::kShutdownOrderly, {{2, 1089}}, nullptr, {2, 64}, 0},
        ShutdownCase{"end fails", db::kShutdownOrderly, {{8, 3113}}, nullptr, {2, 8, 64}, 0},
        ShutdownCase{"abort", db::kShutdownAbort, {}, nullptr, {64}, 0},
        ShutdownCase{"abort fails", db::kShutdownAbort, {{64, 1034}}, nullptr, {64}, 1034},
        ShutdownCase{"everything fails",
                     db::kShutdownOrderly,
                     {{2, 1089}, {64, 3113}},
                     nullptr,
                     {2, 64},
                     3113},
        ShutdownCase{"end and abort fail",
                     db::kShutdownOrderly,
                     {{8, 3113}, {64, 1034}},
                     nullptr,
                     {2, 8, 64},
                     1034},
        // The last step ended the instance, so the abort finds none: stopped all the same.
        ShutdownCase{"dismount fails, abort finds no instance",
                     db::kShutdownOrderly,
                     {{64, 3113}},
                     "ALTER DATABASE zantir DISMOUNT",
                     {2, 8, 64},
                     0}));

TEST_F(InstanceTest, OrderlyShutdownSendsCloseAndDismountBetweenItsSteps) {
    LogOnForStart();
    ASSERT_EQ(instance.ShutdownInstance(db::kShutdownOrderly, "zantir"), 0);
    EXPECT_EQ(client.statements, (std::vector<std::string>{"ALTER DATABASE zantir CLOSE NORMAL",
                                                           "ALTER DATABASE zantir DISMOUNT"}));
    const auto& calls = client.calls;
    EXPECT_EQ(calls.front(), "shutdown 2");
    EXPECT_EQ(calls.back(), "logoff");
    // Logging off comes last because the steps before it need the session.
    EXPECT_EQ(calls[calls.size() - 2], "shutdown 8");
}

TEST_F(InstanceTest, SessionIsDroppedAfterShutdownEvenWhenLogOffFails) {
    LogOnForStart();
    client.logoffCodes = {3113};
    ASSERT_EQ(instance.ShutdownInstance(db::kShutdownAbort, "zantir"), 0);
    EXPECT_EQ(instance.m_bLoggedOn, 0);
    EXPECT_TRUE(instance.m_strLogonPassword.empty());
}

// --- StartupParameters, IsArchiveLogMode ---

TEST_F(InstanceTest, StartupParametersPreferTheInstancesOwn) {
    ASSERT_GE(instance.m_paramFile.m_definitions.AddDefinition("db_name", 2, "fromfile"), 0);
    EXPECT_EQ(&instance.StartupParameters(), &instance.m_paramFile.m_mapSettings);
    EXPECT_EQ(instance.StartupParameters().at("db_name"), "fromfile");
    // A single entry is enough to switch from the file's map to the instance's. The addresses are
    // compared because a reference to the map is returned, not a copy.
    instance.m_mapParameters["DB_NAME"] = "running";
    EXPECT_EQ(&instance.StartupParameters(), &instance.m_mapParameters);
}

TEST_F(InstanceTest, ArchiveLogModeAnswers) {
    struct Case {
        std::optional<ScriptQuery> query;  // nullopt: the query fails
        bool result;
    };
    // The comparison ignores letter case but takes the whole value: NOARCHIVELOG contains
    // ARCHIVELOG and must still give false. No row and a failed query give false as well, and
    // neither is reported.
    const Case cases[] = {
        {ScriptQuery{{{1, 12}}, {{Text("ARCHIVELOG")}}}, true},
        {ScriptQuery{{{1, 12}}, {{Text("archivelog")}}}, true},
        {ScriptQuery{{{1, 12}}, {{Text("NOARCHIVELOG")}}}, false},
        {ScriptQuery{{{1, 12}}, {}}, false},  // no row
        {std::nullopt, false},
    };
    LogOnForStart();
    instance.m_nInstanceUp = 1;
    for (const Case& c : cases) {
        // An error left from another case would hide the answer set below.
        client.parseErrors.clear();
        if (c.query)
            client.queries["SELECT log_mode from v$database"] = *c.query;
        else
            client.parseErrors["SELECT log_mode from v$database"] = 1507;
        EXPECT_EQ(instance.IsArchiveLogMode(), c.result);
    }
    EXPECT_TRUE(app.user.dbErrors.empty());
}

TEST_F(InstanceTest, ArchiveLogModeAfterShutdownDoesNotAsk) {
    LogOnForStart();
    instance.m_nInstanceUp = 1;
    ASSERT_EQ(instance.ShutdownInstance(db::kShutdownAbort, "zantir"), 0);
    client.calls.clear();
    // The shut-down ended the session, so false is given without a call to the library.
    EXPECT_FALSE(instance.IsArchiveLogMode());
    EXPECT_TRUE(client.calls.empty());
}

// --- ReadLayoutFromInstance ---

class LayoutTest : public InstanceTest {
  protected:
    // Scripts the four statements a layout read sends, all with good answers; a test then spoils
    // the one it is about. Only the control-file value varies.
    void Answer(std::string controlFiles) {
        client.queries["SELECT name FROM v$database"] = {{{1, 30}}, {{Text("prod")}}};
        client.queries["SELECT file_name, tablespace_name FROM sys.dba_data_files"] = {
            {{1, 255}, {1, 30}},
            {{Text("/d/sys1.zan"), Text("SYSTEM")}, {Text("/d/usr1.zan"), Text("USERS")}}};
        // group# is an unconstrained NUMBER: fetched as a float.
        client.queries["SELECT group#, member FROM v$logfile"] = {
            {{2, 22, 0, 0}, {1, 255}},
            {{Number(1), Text("/d/log1.zan")}, {Number(3), Text("/d/log3.zan")}}};
        client.queries["SELECT value FROM v$parameter WHERE name='control_files'"] = {
            {{1, 255}}, {{Text(std::move(controlFiles))}}};
    }
    std::vector<std::string> Section(const char* name) {
        std::array<char, 512> buffer{};
        const std::size_t n = platform::GetProfileKeyNames(
            name, std::span<char>(buffer.data(), 511), app.settingsFile);
        return platform::SplitKeyNames(buffer, n);
    }
};

TEST_F(LayoutTest, ReadsTheListsAndStoresThem) {
    Answer("(/d/ctl1.zan, /d/ctl2.zan , /d/ctl3.zan)");
    // ReadLayoutFromInstance logs on by itself, so no LogOnForStart is needed.
    ASSERT_TRUE(instance.ReadLayoutFromInstance());
    EXPECT_EQ(instance.m_strDbName, "prod");
    EXPECT_EQ(instance.m_arrDataFiles, (std::vector<std::string>{"/d/sys1.zan", "/d/usr1.zan"}));
    EXPECT_EQ(instance.m_arrLogFiles, (std::vector<std::string>{"/d/log1.zan", "/d/log3.zan"}));
    // The fetched floats 1.0 and 3.0 become whole group numbers, at the same index as their files.
    EXPECT_EQ(instance.m_arrLogGroups, (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(instance.m_arrCtlFiles,
              (std::vector<std::string>{"/d/ctl1.zan", "/d/ctl2.zan ", "/d/ctl3.zan"}));
    EXPECT_EQ(Section("TBLFILE"), instance.m_arrDataFiles);
    EXPECT_EQ(Section("LOGFILE"), instance.m_arrLogFiles);
    EXPECT_TRUE(app.user.dbErrors.empty());
}

TEST_F(LayoutTest, ListsTheSettingsFileCannotTakeServeTheRunAndAreTold) {
    Answer("/d/ctl1.zan");
    testsupport::FaultEnv failing;
    failing.Inject({testsupport::EnvCall::kWrite, EIO, "qmtl.ini", 1, 0});
    // Storing the lists is the last step and its failure does not fail the read: the result is
    // still true.
    ASSERT_TRUE(instance.ReadLayoutFromInstance());
    failing.Heal();
    EXPECT_EQ(instance.m_arrDataFiles, (std::vector<std::string>{"/d/sys1.zan", "/d/usr1.zan"}));
    EXPECT_TRUE(Section("TBLFILE").empty()) << "nothing was stored";
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgFileListsNotStored);
    EXPECT_EQ(app.user.messages[0].type, ui::kMbIconExclamation);
    EXPECT_EQ(app.user.messages[0].insertions,
              (std::vector<std::string>{app.settingsFile, std::strerror(EIO)}));
    EXPECT_TRUE(app.user.dbErrors.empty());
}

TEST_F(LayoutTest, FiftyCharacterValueBecomesTheExpandedDefault) {
    env.Set("RDBMS73_CONTROL", "/inst/database");
    Answer(std::string(50, 'x'));
    ASSERT_TRUE(instance.ReadLayoutFromInstance());
    // The 50 x characters become %RDBMS73_CONTROL%/ctl1zntr.zan, and the variable is then expanded
    // to /inst/database.
    EXPECT_EQ(instance.m_arrCtlFiles, std::vector<std::string>{"/inst/database/ctl1zntr.zan"});
}

TEST_F(LayoutTest, ValueThatCannotBeExpandedIsTakenAsItStands) {
    env.Set("UNSET_VARIABLE", std::nullopt);
    Answer("%UNSET_VARIABLE%/ctl1.zan, /d/ctl2.zan");
    ASSERT_TRUE(instance.ReadLayoutFromInstance());
    EXPECT_EQ(instance.m_arrCtlFiles,
              (std::vector<std::string>{"%UNSET_VARIABLE%/ctl1.zan", "/d/ctl2.zan"}));
}

TEST_F(LayoutTest, StatementWithoutItsRowIsAReportedFailure) {
    for (const char* empty : {"SELECT name FROM v$database",
                              "SELECT value FROM v$parameter WHERE name='control_files'"}) {
        app.user.dbErrors.clear();
        // Fills all answers again, which also brings back the row that the pass before removed.
        Answer("/d/ctl1.zan");
        // The statement still succeeds; only its row is gone, which is why kDbErrNoRow and not a
        // library code is reported.
        client.queries[empty].rows.clear();
        EXPECT_FALSE(instance.ReadLayoutFromInstance()) << empty;
        EXPECT_EQ(app.user.dbErrors, std::vector<int>{db::kDbErrNoRow}) << empty;
        EXPECT_TRUE(instance.m_arrCtlFiles.empty());
    }
}

TEST_F(LayoutTest, StatementFailureIsReportedAndListsStayAsFarAsRead) {
    Answer("/d/ctl1.zan");
    client.parseErrors["SELECT group#, member FROM v$logfile"] = 1219;
    EXPECT_FALSE(instance.ReadLayoutFromInstance());
    EXPECT_EQ(app.user.dbErrors, std::vector<int>{1219});
    // Data files are read before log files, so they are already in the list when the failure
    // comes.
    EXPECT_EQ(instance.m_arrDataFiles.size(), 2u);
    EXPECT_TRUE(instance.m_arrLogFiles.empty());
    EXPECT_TRUE(Section("TBLFILE").empty());  // nothing stored
}

TEST_F(LayoutTest, RefusedLogonReadsNothing) {
    instance.m_arrDataFiles = {"/old.zan"};
    client.logonCodes = {1034};
    EXPECT_FALSE(instance.ReadLayoutFromInstance());
    // The old list is dropped before the logon is known to work, so a refusal leaves it empty.
    EXPECT_TRUE(instance.m_arrDataFiles.empty());
    EXPECT_EQ(client.CountCalls("parse"), 0);
    EXPECT_EQ(app.user.dbErrors, std::vector<int>{1034});
}

// --- ReadInstanceParameters ---

TEST_F(InstanceTest, InstanceParametersKeepNonDefaultsAndTheControlFiles) {
    env.Set("RDBMS73_CONTROL", "/inst/database");
    client.queries["SELECT name, value, isdefault FROM v$parameter"] = {
        {{1, 64}, {1, 255}, {1, 9}},
        {
            {Text("db_name"), Text("zantir"), Text("FALSE")},
            {Text("processes"), Text("50"), Text("TRUE")},
            {Text("log_archive_dest"), Text("/arch"), Text("false")},
            {Text("control_files"), Text(std::string(50, 'y')), Text("TRUE")},
            {Text("Unknown_Param"), Text(""), Text("FALSE")},
        }};
    LogOnForStart();
    // Must be gone afterwards: the map is rebuilt, not added to.
    instance.m_mapParameters["STALE"] = "x";
    ASSERT_TRUE(instance.ReadInstanceParameters());
    // A parameter stays when isdefault reads FALSE in any letter case, so processes is left out.
    // control_files stays though it reads TRUE, after its 50 characters went through the default
    // rule. Names are put in capitals, and an empty value is kept.
    const config::CMapStringToString expected{
        {"DB_NAME", "zantir"},
        {"LOG_ARCHIVE_DEST", "/arch"},
        {"CONTROL_FILES", "%RDBMS73_CONTROL%/ctl1zntr.zan"},  // not expanded here
        {"UNKNOWN_PARAM", ""},
    };
    EXPECT_EQ(instance.m_mapParameters, expected);
}

TEST_F(InstanceTest, InstanceParametersFailureIsReported) {
    LogOnForStart();
    client.parseErrors["SELECT name, value, isdefault FROM v$parameter"] = 3113;
    EXPECT_FALSE(instance.ReadInstanceParameters());
    EXPECT_EQ(app.user.dbErrors, std::vector<int>{3113});
    EXPECT_TRUE(instance.m_mapParameters.empty());
}

}  // namespace
