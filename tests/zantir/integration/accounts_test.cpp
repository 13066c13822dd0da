#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_installation.h"
#include "test_session.h"
#include "zancommon/file_util.h"

namespace zantir::testing {
namespace {

class AccountsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_inst.ok()) << m_inst.CreateResult().err; }
    void StartOpen(const std::string& password = "") {
        TestSession s;
        ASSERT_EQ(s.Start(m_inst.StartupText(), 2, password), 0)
            << s.ErrorText(TestSession::CodeOf(s.Lda()));
    }
    void SetPassword(const std::string& pw) {
        auto r = RunZanadm({"password", m_inst.Sid()}, pw + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    TestInstallation m_inst;
};

struct LogonCase {
    const char* user;
    const char* password;
    int flag;
    int code;
};

void ExpectCodes(const std::vector<LogonCase>& cases, const std::string& connect) {
    for (const auto& c : cases) {
        TestSession s;
        EXPECT_EQ(s.LogOn(c.user, c.password, c.flag, connect), c.code)
            << c.user << "/" << c.password << " flag " << c.flag;
    }
}

TEST_F(AccountsTest, WithoutPasswordFileTheOwnerIsInternal) {
    // No instance: flag 0 is 1034, flag 1 attaches INTERNAL to the idle instance.
    ExpectCodes({{"internal", "", 0, 1034}, {"internal", "", 1, 0}, {"scott", "tiger", 1, 1034}},
                "");
    StartOpen();
    ExpectCodes({{"internal", "", 0, 0},
                 {"INTERNAL", "anything", 0, 0},
                 {"scott", "", 0, 1005},
                 {"scott", "tiger", 0, 1017}},
                "2:" + m_inst.Sid());
}

TEST_F(AccountsTest, WithPasswordFileEmptyIs9317AndWrongIs1031) {
    SetPassword("Hidden-1");
    ExpectCodes(
        {{"internal", "", 1, 9317}, {"internal", "wrong", 1, 1031}, {"internal", "Hidden-1", 1, 0}},
        "");
    StartOpen("Hidden-1");
    ExpectCodes(
        {{"internal", "", 0, 9317}, {"internal", "wrong", 0, 1031}, {"internal", "Hidden-1", 0, 0}},
        "2:" + m_inst.Sid());
    auto file = common::ReadSmallFile(m_inst.DbFile("pwd" + m_inst.Sid() + ".zan"), 4096);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->find("Hidden-1"), std::string::npos);
}

TEST_F(AccountsTest, OtherAccountsAreCheckedAgainstTheUserTable) {
    StartOpen();
    TestSession admin;
    ASSERT_EQ(admin.LogOn("internal", "", 0), 0);
    ASSERT_EQ(admin.Exec("CREATE USER scott IDENTIFIED BY tiger"), 0);
    ExpectCodes({{"scott", "tiger", 0, 0},
                 {"SCOTT", "tiger", 0, 0},
                 {"scott", "lion", 0, 1017},
                 {"scott", "", 0, 1005},
                 {"nobody", "x", 0, 1017}},
                "");
    TestSession scott;
    ASSERT_EQ(scott.LogOn("scott", "tiger", 0), 0);
    EXPECT_EQ(scott.Exec("ALTER SYSTEM CHECKPOINT"), 1031);
    EXPECT_EQ(scott.Shutdown(ZAN_SHUTDOWN_ABORT), 1031);
}

TEST_F(AccountsTest, ConnectStringsNameTheInstance) {
    StartOpen();
    ExpectCodes({{"internal", "", 0, 0}}, "2:" + m_inst.Sid());
    ExpectCodes({{"internal", "", 0, 1034}}, "2:OTHER");
    ExpectCodes({{"internal", "", 0, 12154}}, "2:../../etc");
    ExpectCodes({{"internal", "", 0, 12154}}, "tcp:host");
}

TEST_F(AccountsTest, AnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    StartOpen();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        unsigned char lda[ZAN_LDA_SIZE] = {}, hda[ZAN_HDA_SIZE] = {};
        zan_logon(lda, hda, "internal", -1, "", -1, 0);
        ::_exit(TestSession::CodeOf(lda) == 1031 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace zantir::testing
