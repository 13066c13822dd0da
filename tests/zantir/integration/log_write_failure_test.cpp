// A COMMIT is all or nothing towards its caller when a log member's file
// system fills up (the member given little room through the engine's write
// faults): it succeeds when another member holds the redo (the one that
// missed it is marked stale and rebuilt at the next open), or it fails and
// never comes back.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "log_records.h"
#include "test_installation.h"
#include "test_session.h"
#include "write_room.h"

namespace zantir::testing {
namespace {

namespace fs = std::filesystem;

// Room left for the member's records: a few single-row commits after
// CREATE TABLE, not forty.
constexpr size_t kRoom = 12 * 1024;
constexpr int kRows = 40;

class LogWriteFailureTest : public ::testing::Test {
  protected:
    // An installation whose log group 1 has members members, the one named
    // small given kRoom.
    void Prepare(int members, const std::string& small) {
        if (!WriteRoom::Built())
            GTEST_SKIP() << "this build's engine has no write faults (an optimised build)";
        m_pInst = std::make_unique<TestInstallation>(
            std::vector<std::string>{"--log-members", std::to_string(members)});
        ASSERT_TRUE(m_pInst->ok()) << m_pInst->CreateResult().err;
        m_pRoom = std::make_unique<WriteRoom>(m_pInst->Home() + "/write-faults");
        ASSERT_TRUE(m_pRoom->Limit(m_pInst->DbFile(small), kRoom));
        m_pSession = std::make_unique<TestSession>();
        ASSERT_EQ(m_pSession->Start(m_pInst->StartupText(), 2), 0);
        ASSERT_EQ(m_pSession->Exec("CREATE TABLE t (n NUMBER, txt VARCHAR2(200))"), 0);
    }
    void TearDown() override {
        m_pSession.reset();
        if (m_pInst) m_pInst->KillServer(SIGKILL);
        m_pRoom.reset();
        m_pInst.reset();
    }
    // Inserts and commits row n; returns the code of the COMMIT.
    int CommitRow(TestSession& s, int n) {
        if (int rc = s.Exec("INSERT INTO t VALUES (" + std::to_string(n) + ", '" +
                            std::string(200, static_cast<char>('a' + n % 26)) + "')"))
            return rc;
        return s.Exec("COMMIT");
    }
    // Returns the status column of v$logfile for each member of group 1.
    std::map<std::string, std::string> MemberStatus(TestSession& s) {
        std::vector<TextRow> rows;
        EXPECT_EQ(s.Query("SELECT group#, status, member FROM v$logfile", &rows), 0);
        std::map<std::string, std::string> out;
        for (const auto& r : rows)
            if (r.at(0) == "1") out[fs::path(*r.at(2)).filename().string()] = r.at(1).value_or("");
        return out;
    }
    // Returns the ids in t, in order.
    std::vector<std::string> Ids(TestSession& s) {
        std::vector<TextRow> rows;
        EXPECT_EQ(s.Query("SELECT n FROM t", &rows), 0);
        std::vector<std::string> ids;
        for (const auto& r : rows) ids.push_back(r.at(0).value_or("NULL"));
        return ids;
    }
    static std::vector<std::string> Range(int from, int to) {
        std::vector<std::string> ids;
        for (int i = from; i <= to; ++i) ids.push_back(std::to_string(i));
        return ids;
    }

    std::unique_ptr<TestInstallation> m_pInst;
    std::unique_ptr<WriteRoom> m_pRoom;
    std::unique_ptr<TestSession> m_pSession;
};

TEST_F(LogWriteFailureTest, ACommitOneMemberMissesSucceedsAndTheMemberIsRebuilt) {
    // Either member may be the one that fills: the first is written first.
    for (const char* small : {"log1bzntr.zan", "log1zntr.zan"}) {
        SCOPED_TRACE(small);
        Prepare(2, small);
        if (IsSkipped() || HasFatalFailure()) return;
        for (int i = 1; i <= kRows; ++i) ASSERT_EQ(CommitRow(*m_pSession, i), 0) << "row " << i;
        const std::string good =
            std::string(small) == "log1zntr.zan" ? "log1bzntr.zan" : "log1zntr.zan";
        EXPECT_EQ(MemberStatus(*m_pSession),
                  (std::map<std::string, std::string>{{small, "STALE"}, {good, ""}}));

        m_pInst->KillServer(SIGKILL);
        TestSession again;
        ASSERT_EQ(again.Start(m_pInst->StartupText(), 2), 0)
            << again.ErrorText(TestSession::CodeOf(again.Lda()));
        EXPECT_EQ(Ids(again), Range(1, kRows));
        EXPECT_EQ(MemberStatus(again),
                  (std::map<std::string, std::string>{{small, ""}, {good, ""}}));
        EXPECT_EQ(FileBytes(m_pInst->DbFile(small)), FileBytes(m_pInst->DbFile(good)));
        ASSERT_EQ(again.LogOff(), 0);
        TearDown();
    }
}

TEST_F(LogWriteFailureTest, AStaleMemberIsNeverUsedForRecovery) {
    Prepare(2, "log1bzntr.zan");
    if (IsSkipped() || HasFatalFailure()) return;
    for (int i = 1; i <= kRows; ++i) ASSERT_EQ(CommitRow(*m_pSession, i), 0) << "row " << i;
    m_pInst->KillServer(SIGKILL);
    // The member that holds every commit is lost; the stale one lacks some.
    fs::remove(m_pInst->DbFile("log1zntr.zan"));
    TestSession again;
    const int rc = again.Start(m_pInst->StartupText(), 2);
    const std::string text = again.ErrorText(rc);
    EXPECT_EQ(rc, 313) << text;
    EXPECT_NE(text.find("ZAN-00312: online log 1 thread 1: '"), std::string::npos) << text;
}

TEST_F(LogWriteFailureTest, ACommitNoMemberTakesFailsAndNeverComesBack) {
    Prepare(1, "log1zntr.zan");
    if (IsSkipped() || HasFatalFailure()) return;
    int failed = 0;
    for (int i = 1; i <= kRows && failed == 0; ++i) {
        const int rc = CommitRow(*m_pSession, i);
        if (rc == 0) continue;
        ASSERT_EQ(rc, 345) << m_pSession->ErrorText(rc);
        EXPECT_EQ(FirstQuoted(m_pSession->ErrorText(rc)), m_pInst->DbFile("log1zntr.zan"));
        failed = i;
    }
    ASSERT_GT(failed, 1) << "the log should fill after a few commits";
    // Nothing of the failed commit is left behind its last good record.
    const std::vector<char> log = FileBytes(m_pInst->DbFile("log1zntr.zan"));
    EXPECT_TRUE(std::all_of(log.begin() + static_cast<std::ptrdiff_t>(RecordsEnd(log)), log.end(),
                            [](char c) { return c == 0; }));
    // The member stays in use: once there is room again, commits go on.
    ASSERT_TRUE(m_pRoom->Unlimit(m_pInst->DbFile("log1zntr.zan")));
    ASSERT_EQ(CommitRow(*m_pSession, 1000), 0);
    EXPECT_EQ(MemberStatus(*m_pSession),
              (std::map<std::string, std::string>{{"log1zntr.zan", ""}}));

    m_pInst->KillServer(SIGKILL);
    TestSession again;
    ASSERT_EQ(again.Start(m_pInst->StartupText(), 2), 0)
        << again.ErrorText(TestSession::CodeOf(again.Lda()));
    std::vector<std::string> expected = Range(1, failed - 1);
    expected.push_back("1000");
    EXPECT_EQ(Ids(again), expected);
}

}  // namespace
}  // namespace zantir::testing
