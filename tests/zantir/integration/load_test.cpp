// Two hundred sessions committing at once while zanbackup takes a hot backup
// of the data file they write into: every session gets its commits through,
// every committed row survives a kill of the server, and the server's memory
// stays within a bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "commit_load.h"
#include "test_installation.h"
#include "test_session.h"

namespace zantir::testing {
namespace {

constexpr int kSessions = 200;
constexpr int kMinCommits = 4;
// Liveness only: far beyond what the load takes on a loaded two-core machine.
constexpr auto kLogonBound = std::chrono::seconds(60);
constexpr auto kFinishBound = std::chrono::seconds(120);
// The growth of the server's peak memory that 200 sessions may cost (about
// 2 MiB measured); a server that kept each commit's or each session's
// buffers would pass it. Under AddressSanitizer freed memory stays in its
// quarantine (up to 256 MiB), so only a bound beyond that holds there.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMaxGrowthKiB = 320 * 1024;
#else
constexpr long kMaxGrowthKiB = 32 * 1024;
#endif

// Returns a field of /proc/PID/status in KiB (VmHWM, VmRSS), -1 when unknown.
long StatusKiB(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Returns the number of rows of table.
long CountRows(TestSession& s, const std::string& table) {
    std::vector<TextRow> rows;
    if (s.Query("SELECT COUNT(*) FROM " + table, &rows) != 0 || rows.empty() || !rows[0][0])
        return -1;
    return std::stol(*rows[0][0]);
}

TEST(Load, TwoHundredSessionsCommitWhileTheDataFileIsBackedUpHot) {
    TestInstallation inst({"--archivelog"});
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    TestSession admin;
    // The sessions, this one and zanbackup's, with room to spare.
    ASSERT_EQ(
        admin.Start(inst.StartupText() + "processes=" + std::to_string(kSessions + 10) + " ", 2),
        0);
    ASSERT_EQ(
        admin.Exec("CREATE TABLE load_rows (sess NUMBER(8), seq NUMBER(8), note VARCHAR2(80))"), 0);
    const pid_t server = inst.ServerPid();
    ASSERT_GT(server, 0);
    const long peakBefore = StatusKiB(server, "VmHWM");

    CommitLoad load(kSessions, kMinCommits, "LOAD_ROWS");
    ASSERT_EQ(load.Start(kLogonBound), kSessions);
    load.Go();
    const long rowsBeforeBackup = CountRows(admin, "load_rows");
    const auto backup = testsupport::RunTool(
        ZANBACKUP_PATH, {"datafile", "--home", inst.Home(), "--sid", inst.Sid(), "--folder",
                         inst.Home() + "/backup", "--file", inst.DbFile("usr1zntr.zan")});
    const long rowsAfterBackup = CountRows(admin, "load_rows");
    load.Stop();
    const std::vector<SessionOutcome> outcomes = load.Finish(kFinishBound);
    const long peakAfter = StatusKiB(server, "VmHWM");
    EXPECT_EQ(backup.exitCode, 0) << backup.Output();
    // The backup ran while the sessions committed.
    EXPECT_GT(rowsAfterBackup, rowsBeforeBackup);

    // Each session's rows as they are after a kill of the server and a start.
    inst.KillServer(SIGKILL);
    TestSession again;
    ASSERT_EQ(again.Start(inst.StartupText(), 2), 0)
        << again.ErrorText(TestSession::CodeOf(again.Lda()));
    std::vector<TextRow> rows;
    ASSERT_EQ(again.Query("SELECT sess, seq, note FROM load_rows", &rows), 0);
    std::map<int, std::pair<int, uint64_t>> found;  // session -> rows, checksum
    for (const TextRow& r : rows) {
        ASSERT_TRUE(r.size() == 3 && r[0] && r[1] && r[2]);
        auto& [count, sum] = found[std::stoi(*r[0])];
        ++count;
        sum += RowChecksum(std::stoi(*r[0]), std::stoi(*r[1]), *r[2]);
    }

    int fewest = 1 << 30, most = 0;
    int64_t longestUs = 0;
    for (const SessionOutcome& o : outcomes) {
        ASSERT_TRUE(o.reported) << "session " << o.session << " did not end within the bound";
        EXPECT_EQ(o.failedCode, 0) << "session " << o.session;
        EXPECT_GE(o.commits, kMinCommits) << "session " << o.session;
        EXPECT_EQ(found[o.session].first, o.commits) << "session " << o.session;
        EXPECT_EQ(found[o.session].second, o.checksum) << "session " << o.session;
        fewest = std::min(fewest, o.commits);
        most = std::max(most, o.commits);
        longestUs = std::max(longestUs, o.longestWaitUs);
    }
    EXPECT_EQ(found.size(), outcomes.size());  // no rows of a session that did not run

    ASSERT_GT(peakBefore, 0);
    EXPECT_LT(peakAfter - peakBefore, kMaxGrowthKiB)
        << "server peak memory " << peakBefore << " -> " << peakAfter;
    std::ostringstream figures;
    figures << kSessions << " sessions, " << rows.size() << " rows committed ("
            << rowsAfterBackup - rowsBeforeBackup << " during the hot backup); commits per session "
            << fewest << ".." << most << "; longest INSERT + COMMIT " << longestUs / 1000
            << " ms; server VmHWM " << peakBefore << " -> " << peakAfter << " KiB";
    std::cout << figures.str() << "\n";
    ::testing::Test::RecordProperty("figures", figures.str());
}

}  // namespace
}  // namespace zantir::testing
