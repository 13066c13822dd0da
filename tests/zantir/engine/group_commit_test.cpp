// Commits that share one sync: written unsynced, they are durable once
// SyncCommits returns 0, and whatever else needs the log on disk (a durable
// commit, a checkpoint, a log switch, CREATE TABLE) syncs them first. A sync
// that fails aborts the instance, so that nothing in memory outlives redo the
// disk may not hold, and nothing commits until then.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "tests/zantir/integration/write_room.h"

namespace zantir::testing {
namespace {

class GroupCommitTest : public EngineTest {
  protected:
    // Opens a fresh database with table T.
    void OpenWithTable() {
        Create();
        ASSERT_TRUE(StartOpen().ok());
        ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    }
    // Commits rows [from, to) unsynced, one commit each; returns the first failure's code.
    uint16_t CommitUnsynced(int from, int to) {
        for (int i = from; i < to; ++i) {
            ErrorStack s = m_instance->CommitUnsynced(
                {{"T", {std::to_string(i), "row " + std::to_string(i)}}});
            if (!s.ok()) return s.code;
        }
        return 0;
    }
    // Returns the members of the current log group.
    std::vector<std::string> CurrentMembers() {
        uint32_t group = 0;
        for (const auto& g : m_instance->LogGroups())
            if (g.status == "CURRENT") group = g.group;
        std::vector<std::string> members;
        for (const auto& m : m_instance->LogMembers())
            if (m.group == group) members.push_back(m.member);
        return members;
    }
    // Ends the instance as a crash would and opens it again; returns the rows of T.
    long RowsAfterCrash() {
        m_instance.reset();
        if (!StartOpen().ok()) return -1;
        return CountRows();
    }
};

TEST_F(GroupCommitTest, UnsyncedCommitsAreMadeDurableByWhatNeedsTheLogOnDisk) {
    struct Case {
        const char* what;
        std::function<ErrorStack(Instance&)> settle;
        long rowsAdded;  // by the settling step itself
    };
    const Case cases[] = {
        {"SyncCommits", [](Instance& i) { return i.SyncCommits(); }, 0},
        {"a durable commit",
         [](Instance& i) {
             return i.Commit({{"T", {"99", "durable"}}});
         },
         1},
        {"a checkpoint", [](Instance& i) { return i.Checkpoint(); }, 0},
        {"a log switch", [](Instance& i) { return i.SwitchLogfile(); }, 0},
        {"CREATE TABLE", [](Instance& i) { return i.CreateTable("U", TestColumns()); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_instance.reset();
        fs::remove_all(m_root);
        fs::create_directories(m_root / "arch");
        OpenWithTable();
        ASSERT_FALSE(m_instance->HasUnsyncedCommits());
        ASSERT_EQ(CommitUnsynced(0, 3), 0);
        EXPECT_TRUE(m_instance->HasUnsyncedCommits());
        EXPECT_EQ(CountRows(), 3);  // visible at once; told as done only after the sync
        const ErrorStack s = c.settle(*m_instance);
        EXPECT_EQ(s.code, 0) << (s.lines.empty() ? "" : s.lines[0]);
        EXPECT_FALSE(m_instance->HasUnsyncedCommits());
        EXPECT_EQ(RowsAfterCrash(), 3 + c.rowsAdded);
    }
}

TEST_F(GroupCommitTest, ManyUnsyncedCommitsFillingLogsKeepEveryRow) {
    OpenWithTable();
    // Enough single-row commits to switch the 64 KiB logs several times:
    // each switch must sync the commits before it.
    ASSERT_EQ(CommitUnsynced(0, 600), 0);
    ASSERT_EQ(m_instance->SyncCommits().code, 0);
    EXPECT_EQ(RowsAfterCrash(), 600);
}

TEST_F(GroupCommitTest, ASyncThatFailsAbortsTheInstanceAndNothingCommitsBefore) {
    if (!WriteRoom::Built()) GTEST_SKIP() << "this build's engine has no write faults";
    OpenWithTable();
    AddRows(0, 2);
    WriteRoom faults(Path("write-faults"));
    const std::vector<std::string> members = CurrentMembers();
    ASSERT_EQ(members.size(), 1u);
    ASSERT_EQ(CommitUnsynced(2, 5), 0);
    ASSERT_TRUE(faults.FailSyncs(members.front(), true));
    // A checkpoint meets the failed sync first and writes no block.
    EXPECT_EQ(m_instance->Checkpoint().code, err::kLogWriteError);
    // Once the redo is lost nothing commits, synced or not.
    EXPECT_EQ(CommitUnsynced(5, 6), err::kLogWriteError);
    EXPECT_EQ(m_instance->Commit({{"T", {"7", "durable"}}}).code, err::kLogWriteError);
    EXPECT_EQ(m_instance->SyncCommits().code, err::kLogWriteError);
    EXPECT_EQ(m_instance->State(), InstanceState::Started);
    ASSERT_TRUE(faults.FailSyncs(members.front(), false));
    // The commits synced before are there; those after may be or not, as after a crash.
    const long rows = RowsAfterCrash();
    EXPECT_GE(rows, 2);
    EXPECT_LE(rows, 5);
}

TEST_F(GroupCommitTest, AMemberThatCannotSyncIsMarkedStaleAndTheOthersHoldTheCommits) {
    if (!WriteRoom::Built()) GTEST_SKIP() << "this build's engine has no write faults";
    for (auto& g : m_options.logGroups)
        g.members.push_back(Path("log" + std::to_string(g.group) + "b.zan"));
    OpenWithTable();
    WriteRoom faults(Path("write-faults"));
    const std::vector<std::string> members = CurrentMembers();
    ASSERT_EQ(members.size(), 2u);
    ASSERT_EQ(CommitUnsynced(0, 4), 0);
    ASSERT_TRUE(faults.FailSyncs(members.back(), true));
    EXPECT_EQ(m_instance->SyncCommits().code, 0);
    EXPECT_EQ(m_instance->State(), InstanceState::Open);
    for (const auto& m : m_instance->LogMembers()) {
        if (m.member == members.back()) {
            EXPECT_EQ(m.status, "STALE");
        }
    }
    ASSERT_EQ(CommitUnsynced(4, 6), 0);
    EXPECT_EQ(m_instance->SyncCommits().code, 0);
    ASSERT_TRUE(faults.FailSyncs(members.back(), false));
    EXPECT_EQ(RowsAfterCrash(), 6);
}

}  // namespace
}  // namespace zantir::testing
