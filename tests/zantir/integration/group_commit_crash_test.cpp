// Commits of many sessions that share one sync of the log: the server killed
// while they commit keeps every commit it answered, and a commit whose sync
// fails is never answered as done.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "commit_load.h"
#include "test_installation.h"
#include "test_session.h"
#include "write_room.h"

namespace zantir::testing {
namespace {

constexpr int kSessions = 12;
constexpr auto kBound = std::chrono::seconds(60);

// Returns the rows of table, -1 when they cannot be counted.
long CountRows(TestSession& s, const std::string& table) {
    std::vector<TextRow> rows;
    if (s.Query("SELECT COUNT(*) FROM " + table, &rows) != 0 || rows.empty() || !rows[0][0])
        return -1;
    return std::stol(*rows[0][0]);
}

// Returns the member of the current online log group (the first one).
std::string CurrentMember(TestSession& s) {
    std::vector<TextRow> groups, members;
    if (s.Query("SELECT group#, status FROM v$log", &groups) != 0 ||
        s.Query("SELECT group#, member FROM v$logfile", &members) != 0)
        return {};
    for (const TextRow& g : groups)
        if (g.at(1) == "CURRENT")
            for (const TextRow& m : members)
                if (m.at(0) == g.at(0)) return m.at(1).value_or("");
    return {};
}

TEST(GroupCommitCrash, EveryAnsweredCommitOfManySessionsSurvivesAKillWhileTheyCommit) {
    TestInstallation inst;
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    TestSession admin;
    ASSERT_EQ(
        admin.Start(inst.StartupText() + "processes=" + std::to_string(kSessions + 10) + " ", 2),
        0);
    ASSERT_EQ(admin.Exec("CREATE TABLE g (sess NUMBER(8), seq NUMBER(8), note VARCHAR2(80))"), 0);
    // Far more commits than run before the kill: the sessions are cut off mid-way.
    CommitLoad load(kSessions, 100000, "G");
    ASSERT_EQ(load.Start(kBound), kSessions);
    load.Go();
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (CountRows(admin, "g") < 20 * kSessions && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    inst.KillServer(SIGKILL);
    const std::vector<SessionOutcome> outcomes = load.Finish(kBound);

    TestSession again;
    ASSERT_EQ(again.Start(inst.StartupText(), 2), 0)
        << again.ErrorText(TestSession::CodeOf(again.Lda()));
    std::vector<TextRow> rows;
    ASSERT_EQ(again.Query("SELECT sess, seq, note FROM g", &rows), 0);
    std::map<int, std::multiset<int>> found;  // session -> seq of each of its rows
    for (const TextRow& r : rows) {
        ASSERT_TRUE(r.size() == 3 && r[0] && r[1] && r[2]);
        const int sess = std::stoi(*r[0]), seq = std::stoi(*r[1]);
        EXPECT_EQ(*r[2], RowNote(sess, seq));
        found[sess].insert(seq);
    }
    int answered = 0;
    for (const SessionOutcome& o : outcomes) {
        SCOPED_TRACE("session " + std::to_string(o.session));
        ASSERT_TRUE(o.reported);
        // The kill cut every session off with an error of its channel.
        EXPECT_NE(o.failedCode, 0);
        answered += o.commits;
        const std::multiset<int>& seqs = found[o.session];
        // Each answered commit is there once; the one in flight at the kill may be too.
        for (int seq = 1; seq <= o.commits; ++seq) EXPECT_EQ(seqs.count(seq), 1u) << seq;
        EXPECT_LE(seqs.size(), static_cast<size_t>(o.commits) + 1);
        if (!seqs.empty()) {
            EXPECT_LE(*seqs.rbegin(), o.commits + 1);
        }
    }
    EXPECT_GE(answered, 20 * kSessions);
}

TEST(GroupCommitCrash, ACommitWhoseSyncFailsIsNotAnsweredAsDone) {
    if (!WriteRoom::Built()) GTEST_SKIP() << "this build's engine has no write faults";
    TestInstallation inst;
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    WriteRoom faults(inst.Home() + "/write-faults");
    TestSession s;
    ASSERT_EQ(s.Start(inst.StartupText(), 2), 0);
    ASSERT_EQ(s.Exec("CREATE TABLE t (n NUMBER)"), 0);
    for (int n = 1; n <= 2; ++n) {
        ASSERT_EQ(s.Exec("INSERT INTO t VALUES (" + std::to_string(n) + ")"), 0);
        ASSERT_EQ(s.Exec("COMMIT"), 0);
    }
    const std::string member = CurrentMember(s);
    ASSERT_FALSE(member.empty());
    ASSERT_TRUE(faults.FailSyncs(member, true));
    ASSERT_EQ(s.Exec("INSERT INTO t VALUES (3)"), 0);
    // The server goes back to the started state and ends the session unanswered.
    EXPECT_EQ(s.Exec("COMMIT"), 3113);
    ASSERT_TRUE(faults.FailSyncs(member, false));

    inst.KillServer(SIGKILL);
    TestSession again;
    ASSERT_EQ(again.Start(inst.StartupText(), 2), 0)
        << again.ErrorText(TestSession::CodeOf(again.Lda()));
    const long rows = CountRows(again, "t");
    // The two answered rows; the third may be there or not, as after a crash.
    EXPECT_GE(rows, 2);
    EXPECT_LE(rows, 3);
}

}  // namespace
}  // namespace zantir::testing
