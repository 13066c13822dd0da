#include <gtest/gtest.h>
#include <unistd.h>

#include "request_handler.h"
#include "temp_database.h"
#include "zancommon/password_file.h"

namespace zantir::server {
namespace {

using common::Request;
using common::RequestMsg;

class RequestHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_db.ok());
    m_engine = std::make_unique<Instance>(m_db.EngineParams());
    m_handler = std::make_unique<RequestHandler>(ServerConfig{"T1", m_db.Dir(), m_db.Dir()}, *m_engine, m_db.Params());
  }
  uint16_t LogOn(int id, uid_t uid, const std::string& user, const std::string& pw, AfterReply* after) {
    m_handler->OpenSession(id, uid);
    return m_handler->Handle(id, RequestMsg{Request::Logon, user, pw, "", 0}, after).error.code;
  }
  TempDatabase m_db;
  std::unique_ptr<Instance> m_engine;
  std::unique_ptr<RequestHandler> m_handler;
};

TEST_F(RequestHandlerTest, InternalWithoutPasswordFileIsTheFolderOwnerOnly) {
  AfterReply after;
  EXPECT_EQ(LogOn(1, ::geteuid() + 1, "internal", "", &after), 1031);
  EXPECT_EQ(after, AfterReply::EndSession);
  EXPECT_EQ(LogOn(2, ::geteuid(), "internal", "", &after), 0);
  EXPECT_EQ(after, AfterReply::Continue);
}

TEST_F(RequestHandlerTest, PasswordFileDecidesForEveryPeer) {
  ASSERT_TRUE(common::WritePasswordFile(common::PasswordFilePath(m_db.Dir(), "T1"), "pw").ok());
  AfterReply after;
  EXPECT_EQ(LogOn(1, ::geteuid(), "internal", "", &after), 9317);
  EXPECT_EQ(LogOn(2, ::geteuid(), "internal", "nope", &after), 1031);
  EXPECT_EQ(LogOn(3, ::geteuid() + 1, "internal", "pw", &after), 0);
}

TEST_F(RequestHandlerTest, NothingButLogonBeforeLogon) {
  m_handler->OpenSession(1, ::geteuid());
  AfterReply after;
  for (Request r : {Request::Parse, Request::Execute, Request::Shutdown, Request::Logoff}) {
    auto reply = m_handler->Handle(1, RequestMsg{r, "", "", "SELECT name FROM v$database", 64}, &after);
    EXPECT_EQ(reply.error.code, 1012);
    EXPECT_EQ(after, AfterReply::EndSession);
  }
  EXPECT_EQ(m_engine->State(), InstanceState::Started);
  EXPECT_EQ(m_handler->Handle(99, RequestMsg{Request::Logon, "internal", "", "", 0}, &after).error.code, 1012);
}

TEST_F(RequestHandlerTest, ShutdownModes) {
  AfterReply after;
  ASSERT_EQ(LogOn(1, ::geteuid(), "internal", "", &after), 0);
  EXPECT_EQ(m_handler->Handle(1, RequestMsg{Request::Shutdown, "", "", "", 3}, &after).error.code, 9305);
  EXPECT_EQ(m_handler->Handle(1, RequestMsg{Request::Shutdown, "", "", "", 2}, &after).error.code, 0);
  EXPECT_EQ(after, AfterReply::Continue);
  EXPECT_EQ(LogOn(2, ::geteuid(), "internal", "", &after), 1033);
  EXPECT_EQ(m_handler->Handle(1, RequestMsg{Request::Shutdown, "", "", "", 8}, &after).error.code, 0);
  EXPECT_EQ(after, AfterReply::EndServer);
}

}  // namespace
}  // namespace zantir::server
