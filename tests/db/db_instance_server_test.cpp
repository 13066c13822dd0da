// The database object against a real instance server in a temporary
// installation made by zanadm: probe, privileged logon with its prompt,
// start stages, both shut-downs, the layout and the parameters read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>

#include "db/control_file_value.h"
#include "db/db_error_codes.h"
#include "db/db_instance.h"
#include "db/stored_password.h"
#include "platform/profile.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_user.h"
#include "tests/support/tool_runner.h"
#include "tests/support/zanadm_installation.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunTool;

// Drives CDbInstance against a real server in an installation that SetUp builds anew for each test
// with the zanadm tool. A test usually goes through Start, which logs on to the idle instance and
// then starts it, and checks the outcome with return codes, with the instance's flags and with
// statements sent through Run. The stored password is shared by the whole process, so it is
// cleared before and after each test. TearDown aborts whatever still runs, since a server left
// behind would outlive the test.
const std::string kZanadm = ZR_ZANADM;

class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db::StoredPassword().Clear();
        installation = std::make_unique<testsupport::ZanadmInstallation>(env, kZanadm, 'T');
        ASSERT_TRUE(installation->ok());
        sid = installation->Sid();
        home = installation->Home();
        database = installation->Database();
        settings = installation->Settings();
        app.Use(*installation);
        MakeInstance();
    }

    void TearDown() override {
        // Whatever this test left running is aborted through its own session.
        if (instance) {
            // A logon that fails finds nothing running; an abort that fails finds it gone.
            if (!instance->m_bLoggedOn)
                (void)instance->LogOn("internal", db::StoredPassword().Get(), Connect(), 0);
            // An abort goes through a logged-on session, hence the logon tried just above when the
            // test left none.
            if (instance->m_bLoggedOn) (void)instance->ShutdownInstance(db::kShutdownAbort, "");
            instance.reset();
        }
        db::StoredPassword().Clear();
    }

    std::string Connect() const { return "2:" + sid; }
    std::string InitFile() const { return database + "/init" + sid + ".zan"; }

    // Replaces the object and loads the parameter file as it is at this moment, so a test that
    // changes the file must do so first. A failed ASSERT here ends only this function; a calling
    // test body would go on.
    void MakeInstance() {
        instance.reset();
        instance = std::make_unique<db::CDbInstance>();
        instance->m_strConnect = Connect();
        ASSERT_TRUE(instance->m_paramFile.Load(InitFile(), true));
    }

    // Logs on to the idle instance and brings it to stage; returns StartInstance's code.
    int Start(db::StartStage stage, db::OpenLogMode logMode = db::OpenLogMode::kNoArchiveLog) {
        // Flag 1 lets the logon succeed while the instance is down; with flag 0 it is refused with
        // kZanNoInstance, as RefusedLogOnIsReportedWithoutPrompt shows. The -1 marks that the
        // start was not reached.
        if (!instance->LogOnInternal(1)) return -1;
        return instance->StartInstance(instance->StartupParameters(), stage, logMode);
    }

    // Returns the code of running statement id on the instance's session.
    int Run(int id) {
        db::CDbRowSet rows;
        return instance->Execute(&rows, id);
    }

    // Members are destroyed from the last to the first: the instance goes before the installation,
    // and env, which the installation was given, goes last.
    testsupport::ScopedEnv env;
    testsupport::ScriptedApp app;
    std::unique_ptr<testsupport::ZanadmInstallation> installation;
    std::string sid, home, database, settings;
    std::unique_ptr<db::CDbInstance> instance;
};

TEST_F(ServerTest, ProbeSeesTheInstanceDownThenUp) {
    // Code 0 means that the probe could answer, not that the instance runs; the answer is in
    // m_nInstanceUp.
    EXPECT_EQ(instance->ConnectInternal(Connect()), 0);
    EXPECT_EQ(instance->m_nInstanceUp, 0);

    ASSERT_EQ(Start(db::kStageOpen), 0);
    // A separate session shows what the server says and not what instance noted when it started
    // it.
    db::CDbSession probe;
    EXPECT_EQ(probe.ConnectInternal(Connect()), 0);
    EXPECT_EQ(probe.m_nInstanceUp, 1);
    EXPECT_EQ(probe.m_bLoggedOn, 0);
}

TEST_F(ServerTest, RefusedLogOnIsReportedWithoutPrompt) {
    EXPECT_FALSE(instance->LogOnInternal(0));
    EXPECT_EQ(app.user.dbErrors, std::vector<int>{db::kZanNoInstance});
    EXPECT_TRUE(app.user.promptPresets.empty());
    EXPECT_NE(instance->ErrorText(db::kZanNoInstance).find("ZAN-01034"), std::string_view::npos);
}

TEST_F(ServerTest, PromptUntilTheRightPasswordThenTheStoredOneServes) {
    const testsupport::ToolResult set = RunTool(kZanadm, {"password", sid}, "secret\nsecret\n");
    ASSERT_EQ(set.exitCode, 0) << set.Output();

    app.user.passwords = {std::string("wrong"), std::string("secret")};
    ASSERT_TRUE(instance->LogOnInternal(1));
    // The logon first tries the empty stored password; each refusal brings a prompt preset with
    // the password tried last.
    EXPECT_EQ(app.user.promptPresets, (std::vector<std::string>{"", "wrong"}));
    EXPECT_TRUE(app.user.dbErrors.empty());
    ASSERT_EQ(instance->StartInstance(instance->StartupParameters(), db::kStageOpen,
                                      db::OpenLogMode::kNoArchiveLog),
              0);

    ASSERT_EQ(instance->LogOff(), 0);
    // Flag 0 works now because the instance is running, and the password comes from the store.
    EXPECT_TRUE(instance->LogOnInternal(0));
    EXPECT_EQ(app.user.promptPresets.size(), 2u);  // not asked again
}

TEST_F(ServerTest, CancelledPromptLeavesTheSessionLoggedOff) {
    const testsupport::ToolResult set = RunTool(kZanadm, {"password", sid}, "secret\nsecret\n");
    ASSERT_EQ(set.exitCode, 0) << set.Output();
    app.user.passwords = {std::nullopt};
    EXPECT_FALSE(instance->LogOnInternal(1));
    EXPECT_EQ(app.user.promptPresets, std::vector<std::string>{""});  // 9317: empty password
    EXPECT_TRUE(app.user.dbErrors.empty());
    EXPECT_EQ(instance->m_bLoggedOn, 0);
}

TEST_F(ServerTest, StartStagesBringTheDatabaseAsFarAsAsked) {
    ASSERT_EQ(Start(db::kStageOpen), 0);
    EXPECT_EQ(instance->m_nInstanceUp, 1);
    EXPECT_EQ(Run(db::kStmtDataFiles), 0);
    // The instance must be down before the next stage is tried.
    ASSERT_EQ(instance->ShutdownInstance(db::kShutdownOrderly, instance->m_strDbName), 0);

    ASSERT_EQ(Start(db::kStageMount), 0);
    EXPECT_EQ(Run(db::kStmtDatabaseName), 0);
    EXPECT_NE(Run(db::kStmtDataFiles), 0);  // mounted, not open
    ASSERT_EQ(instance->ShutdownInstance(db::kShutdownOrderly, instance->m_strDbName), 0);

    ASSERT_EQ(Start(db::kStageStarted), 0);
    EXPECT_EQ(Run(db::kStmtParameters), 0);
    EXPECT_NE(Run(db::kStmtDatabaseName), 0);  // started, not mounted
}

TEST_F(ServerTest, OrderlyThenAbortShutDown) {
    ASSERT_EQ(Start(db::kStageOpen), 0);
    EXPECT_EQ(instance->ShutdownInstance(db::kShutdownOrderly, instance->m_strDbName), 0);
    EXPECT_EQ(instance->m_nInstanceUp, 0);
    EXPECT_EQ(instance->m_bLoggedOn, 0);
    // Asks the server again, since the two flags above are only what the object noted itself.
    EXPECT_EQ(instance->ConnectInternal(Connect()), 0);
    EXPECT_EQ(instance->m_nInstanceUp, 0);

    // After an orderly shut-down the log mode can be set again; after an abort it cannot.
    ASSERT_EQ(Start(db::kStageOpen), 0);
    EXPECT_EQ(instance->ShutdownInstance(db::kShutdownAbort, instance->m_strDbName), 0);
    EXPECT_EQ(instance->m_nInstanceUp, 0);
    EXPECT_EQ(instance->ConnectInternal(Connect()), 0);
    EXPECT_EQ(instance->m_nInstanceUp, 0);
    // Start asks for kNoArchiveLog by default, so the start gets as far as setting the log mode
    // and stops there with 265.
    EXPECT_EQ(Start(db::kStageOpen), 265);
}

TEST_F(ServerTest, OrderlyShutDownOfAnInstanceNotMountedStopsIt) {
    // The dismount fails, the last step ends the instance, and the abort finds none.
    ASSERT_EQ(Start(db::kStageStarted), 0);
    EXPECT_EQ(instance->ShutdownInstance(db::kShutdownOrderly, instance->m_strDbName), 0);
    EXPECT_EQ(instance->m_nInstanceUp, 0);
    EXPECT_EQ(instance->m_bLoggedOn, 0);
    EXPECT_EQ(instance->ConnectInternal(Connect()), 0);
    EXPECT_EQ(instance->m_nInstanceUp, 0);
    // A start that sets the log mode succeeds, so the fallback to an abort has not left the state
    // that aborting an open database leaves.
    EXPECT_EQ(Start(db::kStageOpen), 0);
}

TEST_F(ServerTest, ErrorTextNamesTheFileAtFault) {
    fs::remove(database + "/ctl2zntr.zan");
    ASSERT_EQ(Start(db::kStageOpen), 205);
    // Copied into a string because a view does not own its text, and LibraryErrorText is called
    // before the last comparison.
    const std::string text(instance->ErrorText(205));
    EXPECT_EQ(text.rfind("ZAN-00205", 0), 0u) << text;
    EXPECT_NE(text.find("'" + database + "/ctl2zntr.zan'"), std::string::npos) << text;
    EXPECT_EQ(instance->LibraryErrorText(205, 1999), text);
}

TEST_F(ServerTest, LayoutAndParametersReadFromTheRunningDatabase) {
    ASSERT_EQ(Start(db::kStageOpen), 0);
    ASSERT_TRUE(instance->ReadLayoutFromInstance());
    EXPECT_EQ(instance->m_strDbName, instance->m_paramFile.CollectSettings()["DB_NAME"]);
    std::vector<std::string> names;
    for (const auto& path : instance->m_arrDataFiles) names.push_back(fs::path(path).filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"rbs1zntr.zan", "sys1zntr.zan", "tmp1zntr.zan",
                                               "usr1zntr.zan"}));
    // A copy is sorted; sorting the member would break its pairing with m_arrLogFiles.
    std::vector<uint32_t> groups = instance->m_arrLogGroups;
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(instance->m_arrCtlFiles,
              (std::vector<std::string>{database + "/ctl1zntr.zan", database + "/ctl2zntr.zan"}));

    // The settings file now holds what was read.
    std::array<char, 512> buffer{};
    // One byte less than the array is offered, so the zero in the last place survives.
    const std::size_t n = platform::GetProfileKeyNames(
        "CTLFILE", std::span<char>(buffer.data(), 511), app.settingsFile);
    EXPECT_EQ(platform::SplitKeyNames(buffer, n), instance->m_arrCtlFiles);

    ASSERT_TRUE(instance->ReadInstanceParameters());
    EXPECT_EQ(instance->m_mapParameters.count("CONTROL_FILES"), 1u);
    EXPECT_EQ(instance->m_mapParameters.count("DB_NAME"), 1u);
    EXPECT_EQ(&instance->StartupParameters(), &instance->m_mapParameters);
}

// Rewrites the control_files line of the parameter file.
void SetControlFiles(const std::string& initFile, const std::string& value) {
    std::ifstream in(initFile);
    std::string text, line;
    // Drops just the lines that begin with control_files in lower case; the new line goes at the
    // end.
    while (std::getline(in, line))
        if (line.rfind("control_files", 0) != 0) text += line + "\n";
    in.close();
    // Opening for output empties the file, so all its lines must be in text by now. The temporary
    // stream is flushed and closed at the end of this statement, before the caller loads the file.
    std::ofstream(initFile) << text << "control_files = " << value << "\n";
}

TEST_F(ServerTest, ControlFileValueOfFiftyCharactersReadsAsTheDefault) {
    // A path to the first control file padded with slashes to exactly 50 characters.
    const std::string tail = "ctl1zntr.zan";
    if (database.size() + 1 + tail.size() > db::kDefaultControlValueLength)
        GTEST_SKIP() << "temporary folder path too long for a 50-character value";
    // Repeated slashes count as one in a path, so the value still names the first control file.
    // With a folder of 30 characters, 50 - 30 - 12 = 8 slashes are put in.
    const std::string padded =
        database +
        std::string(db::kDefaultControlValueLength - database.size() - tail.size(), '/') + tail;
    ASSERT_EQ(padded.size(), 50u);
    SetControlFiles(InitFile(), padded);
    MakeInstance();

    ASSERT_EQ(Start(db::kStageOpen), 0);
    ASSERT_TRUE(instance->ReadLayoutFromInstance());
    // The server opens the padded path, but the layout shows the default in its expanded form,
    // without the extra slashes.
    EXPECT_EQ(instance->m_arrCtlFiles, std::vector<std::string>{database + "/ctl1zntr.zan"});
    ASSERT_TRUE(instance->ReadInstanceParameters());
    EXPECT_EQ(instance->m_mapParameters["CONTROL_FILES"], "%RDBMS73_CONTROL%/ctl1zntr.zan");
}

TEST_F(ServerTest, BlanksBeforeACommaStayInTheControlFileList) {
    // Two blanks in the parameter file: the reader drops one, the instance keeps the other.
    SetControlFiles(InitFile(), "(" + database + "/ctl1zntr.zan  , " + database + "/ctl2zntr.zan)");
    MakeInstance();
    ASSERT_EQ(Start(db::kStageOpen), 0);
    ASSERT_TRUE(instance->ReadLayoutFromInstance());
    EXPECT_EQ(instance->m_arrCtlFiles,
              (std::vector<std::string>{database + "/ctl1zntr.zan ", database + "/ctl2zntr.zan"}));
}

TEST_F(ServerTest, ArchiveLogQuestionFollowsTheStartFlag) {
    ASSERT_EQ(Start(db::kStageOpen, db::OpenLogMode::kNoArchiveLog), 0);
    EXPECT_FALSE(instance->IsArchiveLogMode());
    // The next start changes the log mode, which an aborted database would refuse.
    ASSERT_EQ(instance->ShutdownInstance(db::kShutdownOrderly, instance->m_strDbName), 0);
    EXPECT_FALSE(instance->IsArchiveLogMode());

    ASSERT_EQ(Start(db::kStageOpen, db::OpenLogMode::kArchiveLog), 0);
    EXPECT_TRUE(instance->IsArchiveLogMode());
}

}  // namespace
