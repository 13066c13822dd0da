/*
 * Stops an instance short of an orderly shut-down, by Abort or by ending a child process, opens
 * the database again and counts the rows of T. Each test commits a known number of rows first, so
 * the count shows which commits came back through recovery. Where a crash is to look worse than an
 * abort, the files are altered between Abort and the next StartOpen. Some tests then commit, stop
 * and open once more, to show that a recovered database still takes work.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine_fixture.h"

namespace zantir::testing {
namespace {

using CrashTest = EngineTest;

TEST_F(CrashTest, CommittedRowsSurviveAnAbort) {
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    AddRows(0, 30);
    ASSERT_EQ(m_instance->Checkpoint().code, 0);
    AddRows(30, 45);  // these live only in the redo
    m_instance->Abort();
    EXPECT_EQ(m_instance->State(), InstanceState::Started);

    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), 45);
    // Work after a recovery must hold as well: these five rows go through an orderly shut-down and
    // another open.
    AddRows(45, 50);
    Shutdown();
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), 50);
}

TEST_F(CrashTest, LogModeChangeAfterACrashNeedsInstanceRecovery) {
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    m_instance->Abort();
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    ErrorStack s = m_instance->SetLogMode(false);
    EXPECT_EQ(s.code, err::kInstanceRecoveryRequired);
    EXPECT_EQ(s.lines, std::vector<std::string>{
                           "ZAN-00265: instance recovery required, cannot set ARCHIVELOG mode"});
    // The open performs the recovery and the close returns to the mounted state, where the mode
    // can now be changed.
    ASSERT_EQ(m_instance->Open(false).code, 0);
    ASSERT_EQ(m_instance->Close().code, 0);
    EXPECT_EQ(m_instance->SetLogMode(true).code, 0);
    EXPECT_EQ(m_instance->LogMode(), "ARCHIVELOG");
}

TEST_F(CrashTest, ManyCommitsAcrossLogSwitchesSurviveAnAbort) {
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    AddRows(0, 1500);
    auto groups = m_instance->LogGroups();
    // Sequences 1 and 2 would fit the two groups without using either twice; 3 or more means that
    // a group was written over.
    EXPECT_GT(std::max(groups[0].sequence, groups[1].sequence), 2u)
        << "the logs should have switched";
    m_instance->Abort();
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), 1500);
}

TEST_F(CrashTest, ATornLastRecordLosesOnlyThatCommit) {
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    AddRows(0, 10);
    m_instance->Abort();
    // The log's last non-zero bytes are the end of the last record.
    std::vector<char> log = ReadBytes(m_options.logGroups[0].members[0]);
    // Relies on the unused rest of the log being zero.
    size_t end = log.size();
    while (end > 0 && log[end - 1] == 0) --end;
    // An end inside the first block would mean that no record was found, and the smear below would
    // hit the header.
    ASSERT_GT(end, static_cast<size_t>(kBlockSize));
    Smear(m_options.logGroups[0].members[0], end - 4, 4, '\x13');
    ASSERT_EQ(StartOpen().code, 0);
    // AddRows commits row by row, so one lost record costs one row: 10 - 1 = 9.
    EXPECT_EQ(CountRows(), 9);
}

TEST_F(CrashTest, ATornDataBlockIsRebuiltFromItsLoggedImage) {
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    AddRows(0, 10);
    ASSERT_EQ(m_instance->Checkpoint().code, 0);
    // These commits change the block again after the checkpoint, so the redo to be replayed covers
    // it.
    AddRows(10, 20);
    m_instance->Abort();
    // As if a checkpoint had been cut off while writing the table's block.
    Smear(m_options.dataFiles[2].path, 1 * kBlockSize + 2000, 1000, '\x55');
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), 20);
}

TEST_F(CrashTest, ASwitchCutOffBeforeTheNewLogWasWrittenStillOpens) {
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    AddRows(0, 10);
    const std::string next = m_options.logGroups[1].members[0];
    std::vector<char> before = ReadBytes(next);
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
    m_instance->Abort();
    WriteBytes(next, before);  // as if the crash came before the new log's header was written
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), 10);
    EXPECT_EQ(m_instance->LogGroups()[1].status, "CURRENT");
    AddRows(10, 15);
    m_instance->Abort();
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), 15);
}

// Runs body in a child process that ends without any shut-down; returns how
// the child ended.
template <typename F>
int InChild(F body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // Should body return, the child must end here with 3, or it would run on through the
        // parent's remaining tests.
        body();
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST_F(CrashTest, RowsSurviveAKilledProcess) {
    Create();
    struct Case {
        const char* how;
        bool kill;
    } cases[] = {{"SIGKILL", true}, {"_exit", false}};
    // Both the next row number and the mark of the first pass: 0 creates T, then the second child
    // starts at row 40 and the count must be 80.
    long expected = 0;
    for (const auto& c : cases) {
        int status = InChild([&] {
            Instance inst(Params());
            // A failed assertion in the child would not reach the parent, so failures travel as
            // exit code 1.
            if (!inst.Mount("zantir").ok() || !inst.Open(false).ok()) ::_exit(1);
            if (expected == 0 && !inst.CreateTable("T", TestColumns()).ok()) ::_exit(1);
            for (long i = expected; i < expected + 40; ++i)
                if (!inst.Commit({{"T", {std::to_string(i), "child"}}}).ok()) ::_exit(1);
            if (c.kill) ::kill(::getpid(), SIGKILL);
            ::_exit(0);
        });
        if (c.kill) {
            ASSERT_TRUE(WIFSIGNALED(status)) << c.how;
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.how;
        }
        expected += 40;
        ASSERT_EQ(StartOpen().code, 0) << c.how;
        EXPECT_EQ(CountRows(), expected) << c.how;
        m_instance->Abort();
    }
}

}  // namespace
}  // namespace zantir::testing
