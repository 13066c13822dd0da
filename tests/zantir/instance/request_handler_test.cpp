/*
 * Drives RequestHandler directly: a test opens a session under an id and a peer uid, passes
 * RequestMsg values to Handle, and checks the returned error code and the AfterReply that tells
 * the caller how to go on. Sessions in one test share a handler and its engine, which is how logon
 * failures or a shut-down begun by one session come to affect another. OpenSession has to precede
 * the Logon request, and Logon has to precede the rest. Two tests build handlers of their own, for
 * a fresh database per case or a smaller session limit.
 */
#include "request_handler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "temp_database.h"
#include "zancommon/password_file.h"

namespace zantir::server {
namespace {

using common::Request;
using common::RequestMsg;

// GoogleTest builds a new fixture for each test, so each starts with its own database and an
// engine that is started but not mounted. The members are destroyed in reverse order: the handler
// goes before the engine it was built on, and the database goes last.
class RequestHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // database that could not be made.
        ASSERT_TRUE(m_db.ok());
        m_engine = std::make_unique<Instance>(m_db.EngineParams());
        m_handler = std::make_unique<RequestHandler>(ServerConfig{"T1", m_db.Dir(), m_db.Dir()},
                                                     *m_engine, m_db.Params());
    }
    // Opens the session first because the handler learns the peer's uid there, not from the
    // message. The session is left open, so later calls can use the same id.
    uint16_t LogOn(int id, uid_t uid, const std::string& user, const std::string& pw,
                   AfterReply* after) {
        m_handler->OpenSession(id, uid);
        return m_handler->Handle(id, RequestMsg{Request::Logon, user, pw, "", 0}, after).error.code;
    }
    // Drops the AfterReply, so it suits requests where just the error code matters.
    uint16_t Send(int id, Request type, const std::string& sql, uint16_t mode = 0) {
        AfterReply after;
        return m_handler->Handle(id, RequestMsg{type, "", "", sql, mode}, &after).error.code;
    }
    uint16_t Shutdown(int id, uint16_t mode, AfterReply* after) {
        return m_handler->Handle(id, RequestMsg{Request::Shutdown, "", "", "", mode}, after)
            .error.code;
    }
    TempDatabase m_db;
    std::unique_ptr<Instance> m_engine;
    std::unique_ptr<RequestHandler> m_handler;
};

TEST_F(RequestHandlerTest, InternalWithoutPasswordFileIsTheFolderOwnerOnly) {
    AfterReply after;
    // The uid after the test's own stands for a stranger. With no password file the password is
    // empty in both logons, so the peer uid alone makes the difference.
    EXPECT_EQ(LogOn(1, ::geteuid() + 1, "internal", "", &after), 1031);
    EXPECT_EQ(after, AfterReply::EndSession);
    EXPECT_EQ(LogOn(2, ::geteuid(), "internal", "", &after), 0);
    EXPECT_EQ(after, AfterReply::Continue);
}

TEST_F(RequestHandlerTest, PasswordFileDecidesForEveryPeer) {
    // The file is written after SetUp built the handler, so the handler has to look for it at
    // logon time. The path uses the same "T1" as the ServerConfig.
    ASSERT_TRUE(common::WritePasswordFile(common::PasswordFilePath(m_db.Dir(), "T1"), "pw").ok());
    AfterReply after;
    // With a password file, owning the folder no longer helps. An empty password has its own code,
    // 9317, apart from the 1031 of a wrong one.
    EXPECT_EQ(LogOn(1, ::geteuid(), "internal", "", &after), 9317);
    EXPECT_EQ(LogOn(2, ::geteuid(), "internal", "nope", &after), 1031);
    EXPECT_EQ(LogOn(3, ::geteuid() + 1, "internal", "pw", &after), 0);
}

TEST(LogonFailureDelay, GrowsFromATenthOfASecondToFiveSeconds) {
    using std::chrono::milliseconds;
    // The delay doubles from 100 ms and stops at 5000 ms: six failures give 100 * 2^5 = 3200, and
    // a seventh would give 6400 and is cut. The last two counts would overflow a plain shift or
    // multiplication.
    const std::pair<uint32_t, milliseconds> cases[] = {
        {0, milliseconds(0)},     {1, milliseconds(100)},           {2, milliseconds(200)},
        {3, milliseconds(400)},   {6, milliseconds(3200)},          {7, milliseconds(5000)},
        {40, milliseconds(5000)}, {UINT32_MAX, milliseconds(5000)},
    };
    for (const auto& [failures, delay] : cases)
        EXPECT_EQ(zantir::server::LogonFailureDelay(failures), delay) << failures;
}

TEST_F(RequestHandlerTest, FailedLogonsHoldTheirAnswerLongerEachTimeUntilOneSucceeds) {
    ASSERT_TRUE(common::WritePasswordFile(common::PasswordFilePath(m_db.Dir(), "T1"), "pw").ok());
    const uid_t me = ::geteuid(), other = ::geteuid() + 1;
    // The count belongs to the peer uid. For the test's own uid the failures a, b, empty and d
    // give 100, 200, 400 and 800 ms, while the other uid's failure in between starts at 100 and
    // does not disturb the row. The good logon clears the count, so e is back at 100.
    struct Case {
        uid_t peer;
        const char* password;
        uint16_t code;
        int holdMs;
    } cases[] = {
        {me, "a", 1031, 100},    {me, "b", 1031, 200}, {me, "", 9317, 400},
        {other, "c", 1031, 100},  // counted for each user of its own
        {me, "d", 1031, 800},    {me, "pw", 0, 0},     {me, "e", 1031, 100},
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        AfterReply after;
        EXPECT_EQ(LogOn(id, c.peer, "internal", c.password, &after), c.code);
        EXPECT_EQ(m_handler->ReplyHold(id).count(), c.holdMs);
        // The next request of a logged-on session is answered at once.
        if (c.code == 0) {
            EXPECT_EQ(Send(id, Request::Parse, "SELECT name FROM v$database"), 0);
            EXPECT_EQ(m_handler->ReplyHold(id).count(), 0);
        }
        // Each attempt uses a new session id, so the growing hold shows that the failure count
        // outlives the session that failed.
        m_handler->CloseSession(id++);
    }
}

TEST_F(RequestHandlerTest, NothingButLogonBeforeLogon) {
    m_handler->OpenSession(1, ::geteuid());
    AfterReply after;
    // Mode 64 is one that a logged-on INTERNAL session can end the server with, so the Started
    // state checked after the loop shows that the refused Shutdown did nothing.
    for (Request r : {Request::Parse, Request::Execute, Request::Shutdown, Request::Logoff}) {
        auto reply =
            m_handler->Handle(1, RequestMsg{r, "", "", "SELECT name FROM v$database", 64}, &after);
        EXPECT_EQ(reply.error.code, 1012);
        EXPECT_EQ(after, AfterReply::EndSession);
    }
    EXPECT_EQ(m_engine->State(), InstanceState::Started);
    // Id 99 was never opened, so even a Logon request gets 1012.
    EXPECT_EQ(
        m_handler->Handle(99, RequestMsg{Request::Logon, "internal", "", "", 0}, &after).error.code,
        1012);
}

TEST_F(RequestHandlerTest, ShutdownModes) {
    AfterReply after;
    ASSERT_EQ(LogOn(1, ::geteuid(), "internal", "", &after), 0);
    EXPECT_EQ(Shutdown(1, 3, &after), 9305);
    // Mode 2 only begins the shut-down, so the answer is Continue: the same session still has to
    // send mode 8, which ends the server.
    EXPECT_EQ(Shutdown(1, 2, &after), 0);
    EXPECT_EQ(after, AfterReply::Continue);
    // During the shut-down only INTERNAL logs on, and then it may only shut down.
    EXPECT_EQ(LogOn(2, ::geteuid(), "scott", "tiger", &after), 1033);
    EXPECT_EQ(LogOn(3, ::geteuid(), "internal", "", &after), 0);
    // v$parameter can be read in a merely started instance, so this 1033 comes from the shut-down
    // and not from the state of the database.
    EXPECT_EQ(Send(3, Request::Execute, "SELECT name FROM v$parameter"), 1033);
    EXPECT_EQ(Send(1, Request::Execute, "SELECT name FROM v$parameter"), 0)
        << "the session shutting down goes on";
    EXPECT_EQ(Shutdown(1, 8, &after), 0);
    EXPECT_EQ(after, AfterReply::EndServer);
}

TEST_F(RequestHandlerTest, ALateInternalSessionCanAlwaysAbort) {
    AfterReply after;
    ASSERT_EQ(LogOn(1, ::geteuid(), "internal", "", &after), 0);
    ASSERT_EQ(Shutdown(1, 2, &after), 0);
    ASSERT_EQ(LogOn(2, ::geteuid(), "internal", "", &after), 0);
    // Mode 64 works from a session that did not begin the shut-down, so a stalled one can still be
    // ended.
    EXPECT_EQ(Shutdown(2, 64, &after), 0);
    EXPECT_EQ(after, AfterReply::EndServer);
}

TEST_F(RequestHandlerTest, AShutdownGivenUpFreesTheLogons) {
    struct Case {
        const char* how;
        bool sessionGoesAway;  // else the last step fails
    };
    for (const Case& c :
         {Case{"the session that began it went away", true}, Case{"its last step failed", false}}) {
        SCOPED_TRACE(c.how);
        // Each case needs its own database, engine and handler, because the first shuts nothing
        // down completely and the second leaves a folder in place of a control file.
        TempDatabase db;
        ASSERT_TRUE(db.ok());
        Instance engine(db.EngineParams());
        RequestHandler handler(ServerConfig{"T1", db.Dir(), db.Dir()}, engine, db.Params());
        auto logOn = [&](int id) {
            AfterReply after;
            handler.OpenSession(id, ::geteuid());
            return handler.Handle(id, RequestMsg{Request::Logon, "internal", "", "", 0}, &after)
                .error.code;
        };
        auto send = [&](int id, Request type, const std::string& sql, uint16_t mode) {
            AfterReply after;
            return handler.Handle(id, RequestMsg{type, "", "", sql, mode}, &after).error.code;
        };
        ASSERT_EQ(logOn(1), 0);
        // The database is mounted and opened so that the last step has something to close, which
        // is where the blocked control file makes it fail.
        ASSERT_EQ(send(1, Request::Execute, "ALTER DATABASE zantir MOUNT", 0), 0);
        ASSERT_EQ(send(1, Request::Execute, "ALTER DATABASE zantir OPEN", 0), 0);
        ASSERT_EQ(send(1, Request::Shutdown, "", 2), 0);
        ASSERT_EQ(logOn(2), 0);
        // Confirms that the restriction is in force before it is lifted; otherwise the success
        // after the branch would prove nothing.
        ASSERT_EQ(send(2, Request::Execute, "SELECT name FROM v$database", 0), 1033);
        if (c.sessionGoesAway) {
            handler.CloseSession(1);
        } else {
            // A control file that cannot be replaced (a folder stands where it
            // goes) fails the close of the last step.
            const std::string blocked = db.Dir() + "/ctl2zntr.zan";
            ASSERT_EQ(::rename(blocked.c_str(), (blocked + ".kept").c_str()), 0);
            ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
            EXPECT_EQ(send(1, Request::Shutdown, "", 8), 221);
        }
        // Session 2 logged on during the shut-down and gets its ordinary rights back without
        // logging on again.
        EXPECT_EQ(send(2, Request::Execute, "SELECT name FROM v$database", 0), 0);
        EXPECT_EQ(logOn(3), 0);
    }
}

TEST_F(RequestHandlerTest, TheLastSessionIsKeptForInternal) {
    // A second handler on the fixture's engine, with room for two sessions; m_handler takes no
    // part in this test.
    RequestHandler handler(ServerConfig{"T1", m_db.Dir(), m_db.Dir()}, *m_engine, m_db.Params(),
                           ServerLimits{.maxSessions = 2});
    AfterReply after;
    auto logOn = [&](int id, const char* user, const char* pw) {
        handler.OpenSession(id, ::geteuid());
        return handler.Handle(id, RequestMsg{Request::Logon, user, pw, "", 0}, &after).error.code;
    };
    ASSERT_EQ(logOn(1, "internal", ""), 0);
    // An ordinary account is refused with one place left; the place is INTERNAL's.
    EXPECT_EQ(logOn(2, "scott", "tiger"), 20);
    EXPECT_EQ(logOn(3, "internal", ""), 0);
    EXPECT_EQ(logOn(4, "internal", ""), 20);
}

}  // namespace
}  // namespace zantir::server
