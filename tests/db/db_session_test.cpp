// The session's log-on, log-off, probe and cursor rules against the scripted library.
#include "db/db_session.h"

#include <gtest/gtest.h>

#include "db/db_error_codes.h"
#include "tests/db/scripted_client.h"
#include "tests/support/scripted_user.h"

namespace {

using dbtest::ScriptedClient;

// Follows a session between logged off, logged on and cursor open, using its return codes, its
// public fields and the ordered list of calls the scripted library received. Answers other than
// success are placed in the client before the call under test. Log-on and the probe
// ConnectInternal both end an earlier session first, and log-off closes an open cursor first, so
// many cases check the order of calls as well as their number. The fixture does not log on; a case
// that needs a session does so itself.
class SessionTest : public ::testing::Test {
  protected:
    testsupport::ScriptedApp app;
    ScriptedClient client;
    db::CDbSession session{ScriptedClient::Table()};
};

TEST_F(SessionTest, ConstructedLoggedOffAndNotProbed) {
    EXPECT_EQ(session.m_bLoggedOn, 0);
    EXPECT_EQ(session.m_bCursorOpen, 0);
    // -1 stands for not yet known; only a probe that gets a telling answer makes it 1 or 0.
    EXPECT_EQ(session.m_nInstanceUp, -1);
    EXPECT_STREQ(session.StatementText(), "");
    EXPECT_EQ(session.ColumnCount(), 0);
}

TEST_F(SessionTest, LogOnTextJoinsUserAndConnect) {
    // With an empty connect string the user name is sent alone, without the "@" seen in the second
    // log-on.
    ASSERT_EQ(session.LogOn("internal", "pw", "", 0), 0);
    ASSERT_EQ(session.LogOn("internal", "pw", "2:ZAN", 1), 0);
    ASSERT_EQ(client.CountCalls("logon"), 2);
    EXPECT_EQ(client.calls[0], "logon internal 0");
    // The second log-on logs the first session off before it logs on again.
    EXPECT_EQ(client.calls[1], "logoff");
    EXPECT_EQ(client.calls[2], "logon internal@2:ZAN 1");
    EXPECT_EQ(session.m_strLogonUser, "internal");
    EXPECT_EQ(session.m_strLogonPassword, "pw");
    EXPECT_EQ(session.m_strLogonConnect, "2:ZAN");
}

TEST_F(SessionTest, LogOnTextCutTo160Characters) {
    const std::string user(165, 'u');
    ASSERT_EQ(session.LogOn(user, "pw", "2:SID", 0), 0);  // 165 + 6 = 171 characters
    // The cut falls inside the user name, so "@2:SID" is lost entirely. Only the text sent is cut;
    // the stored user keeps all 165 characters.
    EXPECT_EQ(client.calls[0], "logon " + std::string(160, 'u') + " 0");
    EXPECT_EQ(session.m_strLogonUser, user);
}

TEST_F(SessionTest, RefusedLogOnKeepsSessionLoggedOff) {
    client.logonCodes = {1017};
    EXPECT_EQ(session.LogOn("scott", "bad", "2:ZAN", 0), 1017);
    EXPECT_EQ(session.m_bLoggedOn, 0);
    // The log-on strings are stored only once the library has accepted them.
    EXPECT_TRUE(session.m_strLogonUser.empty());
    EXPECT_TRUE(session.m_strLogonPassword.empty());
}

TEST_F(SessionTest, LogOnWhileLoggedOnStopsWhenLogOffFails) {
    ASSERT_EQ(session.LogOn("internal", "one", "2:A", 0), 0);
    // The second log-on has to log off first. When that fails, its code is returned, no new log-on
    // is tried and the first session's strings stay.
    client.logoffCodes = {3113};
    EXPECT_EQ(session.LogOn("internal", "two", "2:B", 0), 3113);
    EXPECT_EQ(client.CountCalls("logon"), 1);
    EXPECT_EQ(session.m_strLogonConnect, "2:A");
}

TEST_F(SessionTest, LogOnAgainWithItsOwnStringsKeepsThem) {
    ASSERT_EQ(session.LogOn("internal", "secret", "2:A", 1), 0);
    // The arguments are the session's own fields, which the log-off inside LogOn empties. LogOn
    // must therefore take copies before logging off, or it would send an empty user and password.
    ASSERT_EQ(session.LogOn(session.m_strLogonUser, session.m_strLogonPassword,
                            session.m_strLogonConnect, 0),
              0);
    EXPECT_EQ(client.calls.back(), "logon internal@2:A 0");
    EXPECT_EQ(client.passwords.back(), "secret");
    EXPECT_EQ(session.m_strLogonPassword, "secret");
}

TEST_F(SessionTest, LogOffWhenNotLoggedOnCallsNothing) {
    EXPECT_EQ(session.LogOff(), 0);
    EXPECT_TRUE(client.calls.empty());
}

TEST_F(SessionTest, LogOffEmptiesTheLogonStrings) {
    ASSERT_EQ(session.LogOn("internal", "pw", "2:ZAN", 0), 0);
    EXPECT_EQ(session.LogOff(), 0);
    EXPECT_EQ(session.m_bLoggedOn, 0);
    EXPECT_TRUE(session.m_strLogonUser.empty());
    EXPECT_TRUE(session.m_strLogonPassword.empty());
    EXPECT_TRUE(session.m_strLogonConnect.empty());
}

TEST_F(SessionTest, FailedLogOffKeepsTheSession) {
    ASSERT_EQ(session.LogOn("internal", "pw", "2:ZAN", 0), 0);
    // Contrast with a successful log-off: the flag and all three strings stay, because the session
    // has not ended.
    client.logoffCodes = {3113};
    EXPECT_EQ(session.LogOff(), 3113);
    EXPECT_EQ(session.m_bLoggedOn, 1);
    EXPECT_EQ(session.m_strLogonUser, "internal");
    EXPECT_EQ(session.m_strLogonPassword, "pw");
    EXPECT_EQ(session.m_strLogonConnect, "2:ZAN");
}

TEST_F(SessionTest, LogOffClosesAnOpenCursorFirst) {
    ASSERT_EQ(session.LogOn("internal", "pw", "", 0), 0);
    ASSERT_EQ(session.OpenCursor(), 0);
    ASSERT_EQ(session.LogOff(), 0);
    EXPECT_EQ(session.m_bCursorOpen, 0);
    // Comparing the whole list fixes the order too: the cursor must be closed while the session
    // still exists.
    EXPECT_EQ(client.calls,
              (std::vector<std::string>{"logon internal 0", "open", "close", "logoff"}));
}

// Pairs the library's answer to the log-on with what ConnectInternal must return, the instance
// flag it must leave and whether a log-off must follow.
struct ProbeCase {
    int logonCode;
    int result;
    int instanceUp;
    bool logsOff;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in place of
// its raw bytes.
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << "logon code " << c.logonCode; }

class ProbeTest : public SessionTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeTest, ToleratedCodesSetTheInstanceFlag) {
    const ProbeCase& c = GetParam();
    client.logonCodes = {c.logonCode};
    EXPECT_EQ(session.ConnectInternal("2:ZAN"), c.result);
    EXPECT_EQ(session.m_nInstanceUp, c.instanceUp);
    // The probe never leaves a session behind. Only an accepted log-on, code 0, has one to log
    // off.
    EXPECT_EQ(session.m_bLoggedOn, 0);
    EXPECT_EQ(client.CountCalls("logoff"), c.logsOff ? 1 : 0);
    EXPECT_EQ(client.calls[0], "logon internal@2:ZAN 0");
    EXPECT_EQ(client.passwords[0], "");
}

// Codes 0, 1005, 1031 and 9317 show that an instance answered, so the flag becomes 1. Code 1034
// shows that none is running and gives 0, yet still counts as a successful probe. For 9301 and
// 1017 the code itself is returned and the flag stays at -1.
INSTANTIATE_TEST_SUITE_P(Codes, ProbeTest,
                         ::testing::Values(ProbeCase{0, 0, 1, true}, ProbeCase{1005, 0, 1, false},
                                           ProbeCase{1031, 0, 1, false},
                                           ProbeCase{9317, 0, 1, false},
                                           ProbeCase{1034, 0, 0, false},
                                           ProbeCase{9301, 9301, -1, false},
                                           ProbeCase{1017, 1017, -1, false}));

TEST_F(SessionTest, ProbeLogsOffAnEarlierSessionFirst) {
    ASSERT_EQ(session.LogOn("scott", "tiger", "", 0), 0);
    // The failed log-off ends the probe before its own log-on, so the count stays at the one made
    // above.
    client.logoffCodes = {3113};
    EXPECT_EQ(session.ConnectInternal("2:ZAN"), 3113);
    EXPECT_EQ(client.CountCalls("logon"), 1);
}

TEST_F(SessionTest, CursorOperationsOnTheWrongStateReturnMinusOne) {
    // -1 is the session's own answer, given without calling the library, for closing a closed
    // cursor or opening an open one.
    EXPECT_EQ(session.CloseCursor(), -1);
    EXPECT_TRUE(client.calls.empty());
    ASSERT_EQ(session.OpenCursor(), 0);
    EXPECT_EQ(session.OpenCursor(), -1);
    EXPECT_EQ(client.CountCalls("open"), 1);
    EXPECT_EQ(session.CloseCursor(), 0);
    EXPECT_EQ(session.CloseCursor(), -1);
}

TEST_F(SessionTest, FailedOpenLeavesTheCursorClosed) {
    client.openCode = 1012;
    EXPECT_EQ(session.OpenCursor(), 1012);
    EXPECT_EQ(session.m_bCursorOpen, 0);
}

TEST_F(SessionTest, ErrorTextUsesTheProgramBufferUnderTheBusyCursor) {
    EXPECT_EQ(session.ErrorText(1034), "ZAN-01034: scripted text");
    EXPECT_EQ(client.calls.back(), "errtext 1034 511");
    // The busy state must have ended by the time ErrorText returns.
    EXPECT_EQ(app.user.busy, 0);
}

TEST_F(SessionTest, OwnCodesHaveTheirOwnTexts) {
    EXPECT_NE(session.ErrorText(db::kDbErrStatementTooLong).find("2047"), std::string_view::npos);
    EXPECT_EQ(client.CountCalls("errtext"), 0);
    // The session's own code is formatted without asking the library. The nine characters and a
    // terminator exactly fill the size of 10.
    EXPECT_EQ(session.LibraryErrorText(db::kDbErrNoRow, 10), "ZAN-65002");
}

TEST_F(SessionTest, LibraryErrorTextAsksWithTheGivenSize) {
    EXPECT_EQ(session.LibraryErrorText(1031, 1999), "ZAN-01031: scripted text");
    EXPECT_EQ(client.calls.back(), "errtext 1031 1999");
    // The size includes the terminator, so 5 leaves room for four characters.
    EXPECT_EQ(session.LibraryErrorText(1031, 5), "ZAN-");
}

TEST_F(SessionTest, ShowDbErrorReportsThroughTheUser) {
    session.ShowDbError(1034, nullptr);
    EXPECT_EQ(app.user.dbErrors, std::vector<int>{1034});
}

TEST(SessionLifetime, DestructionLogsOffAndClosesTheCursor) {
    ScriptedClient client;
    {
        // The inner scope destroys the session while the client is still alive, so its log can be
        // read afterwards. The destructor keeps the same order as LogOff, cursor before session.
        db::CDbSession session{ScriptedClient::Table()};
        ASSERT_EQ(session.LogOn("internal", "pw", "", 0), 0);
        ASSERT_EQ(session.OpenCursor(), 0);
    }
    EXPECT_EQ(client.calls,
              (std::vector<std::string>{"logon internal 0", "open", "close", "logoff"}));
}

}  // namespace
