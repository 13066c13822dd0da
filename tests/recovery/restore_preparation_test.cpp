// Restore preparation and the file an error names, against a real instance:
// the stop before a restore (with the question when another session is
// connected), creating a data file anew, and the classification rules.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "db/statement_catalogue.h"
#include "tests/recovery/recovery_fixture.h"
#include "ui/resource_ids.h"

namespace {

using recoverytest::RecoveryFixture;

class RestorePreparationTest : public RecoveryFixture {};

TEST_F(RestorePreparationTest, StoppedInstanceNeedsNoLogOn) {
    CreateDatabase(false);
    Zanadm({"stop", sid});
    MakeRecoveryDb();
    ASSERT_EQ(rdb->m_nInstanceUp, 0);
    EXPECT_TRUE(rdb->ShutDownForRestore());
    EXPECT_EQ(rdb->m_bLoggedOn, 0);
    EXPECT_TRUE(app.user.messages.empty());
}

TEST_F(RestorePreparationTest, InstanceStoppedSinceItWasSeenNeedsNoStop) {
    CreateDatabase(false);
    ASSERT_EQ(rdb->m_nInstanceUp, 1);
    Zanadm({"stop", sid});  // stopped behind the program's back, as a failure would
    EXPECT_TRUE(rdb->ShutDownForRestore());
    EXPECT_EQ(rdb->m_nInstanceUp, 0);
    EXPECT_TRUE(app.user.dbErrors.empty()) << "no 1034 report for an instance that is simply down";
}

TEST_F(RestorePreparationTest, OnlyOurSessionMeansAnOrderlyStopWithoutQuestion) {
    CreateDatabase(false);
    InsertRows("t", 1, 3, true);
    EXPECT_TRUE(rdb->ShutDownForRestore());
    EXPECT_TRUE(app.user.messages.empty());
    EXPECT_EQ(State(), "idle");
    EXPECT_EQ(rdb->m_nInstanceUp, 0);
    EXPECT_EQ(CountRows("t"), 3);  // an orderly stop: nothing to recover at the next open
}

// Holds a session open with zanadm sql's interactive mode until the guard goes.
class SecondSession {
  public:
    SecondSession(const std::string& sid) {
        int in[2];
        if (pipe(in) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            close(in[1]);
            freopen("/dev/null", "w", stdout);
            execl(recoverytest::kZanadm.c_str(), "zanadm", "sql", sid.c_str(), nullptr);
            _exit(127);
        }
        close(in[0]);
        m_input = in[1];
        // Wait until the session is listed.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ~SecondSession() {
        if (m_input >= 0) close(m_input);
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }

  private:
    pid_t m_pid = -1;
    int m_input = -1;
};

TEST_F(RestorePreparationTest, AnotherSessionAsksFirstNoKeepsItYesStopsAtOnce) {
    CreateDatabase(false);
    SecondSession other(sid);

    app.user.answers = {ui::kIdNo};
    EXPECT_FALSE(rdb->ShutDownForRestore());
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgOtherSessions);
    EXPECT_EQ(app.user.messages[0].type, ui::kMbYesNoQuestionDefaultNo) << "No the default";
    EXPECT_EQ(State(), "open");

    app.user.answers = {ui::kIdYes};
    EXPECT_TRUE(rdb->ShutDownForRestore());
    EXPECT_EQ(app.user.messages.size(), 2u);
    EXPECT_EQ(State(), "idle");
    EXPECT_EQ(app.user.busy, 0);
}

TEST_F(RestorePreparationTest, CreateDataFileMountsAnIdleInstanceAndQuotesTheName) {
    CreateDatabase(true);
    Zanadm({"stop", sid});
    MakeRecoveryDb();
    Lose("usr1zntr.zan");
    EXPECT_TRUE(rdb->CreateDataFile(DbFile("usr1zntr.zan")));
    EXPECT_EQ(State(), "mounted");
    EXPECT_TRUE(std::filesystem::exists(DbFile("usr1zntr.zan")));
    EXPECT_TRUE(app.user.dbErrors.empty());

    // A quote in the name reaches the instance doubled: the instance then
    // refuses a file it does not know, with an error, not a syntax fault.
    EXPECT_FALSE(rdb->CreateDataFile(DbFile("it's.zan")));
    ASSERT_EQ(app.user.dbErrors.size(), 1u);
    EXPECT_NE(app.user.dbErrors[0], 900);
    EXPECT_NE(std::string(rdb->StatementText()).find("it''s.zan"), std::string::npos);
}

TEST_F(RestorePreparationTest, ErrorTextsNameTheirFiles) {
    CreateDatabase(false);
    env.Set("ZR_EMPTY_VAR", std::nullopt);
    const std::string data = DbFile("sys1zntr.zan");
    struct Case {
        std::string text;
        std::string file;
        bool data, log, control;
    } cases[] = {
        {"ZAN-01157: cannot identify data file 1\nZAN-01110: data file 1: '" + data + "'", data,
         true, false, false},
        {"ZAN-00202: control file: '%RDBMS73_CONTROL%/CTL1ZNTR.zan'", DbFile("CTL1ZNTR.zan"), false,
         false, true},
        {"online log 1 thread 1: '" + DbFile("log1zntr.zan") + "'", DbFile("log1zntr.zan"), false,
         true, false},
        {"no quote at all", "", false, false, false},
        {"an opening quote 'and no closing one", "", false, false, false},
        {"'%ZR_EMPTY_VAR%/x.zan'", "%ZR_EMPTY_VAR%/x.zan", false, false, false},
        // The instance doubles a quote inside a name: the file it names is the one with
        // the quote, never the healthy file the name begins with.
        {"ZAN-01110: data file 3: '" + DbFile("usr1zntr.zan''.x") + "'", DbFile("usr1zntr.zan'.x"),
         false, false, false},
        {"ZAN-00312: online log 1 thread 1: '" + DbFile("it''s''") + "' more 'text'",
         DbFile("it's'"), false, false, false},
        {"control file '" + DbFile("ctl1zntr.zan") + "' version 3 inconsistent with file '" +
             DbFile("ctl2zntr.zan") + "'",
         DbFile("ctl1zntr.zan"), false, false, true},
        {"an empty name '' before 'x.zan'", "", false, false, false},
        {"a doubled quote 'a'' and no closing one", "", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = rdb->FileNameFromError(c.text);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(rdb->IsDataFile(file), c.data);
        EXPECT_EQ(rdb->IsLogFile(file), c.log);
        EXPECT_EQ(rdb->IsControlFile(file), c.control);
    }
    // Unicode case: a list entry with a letter beyond ASCII.
    rdb->m_arrDataFiles.push_back("/db/ÄRGER.zan");
    EXPECT_TRUE(rdb->IsDataFile("/db/ärger.zan"));
}

}  // namespace
