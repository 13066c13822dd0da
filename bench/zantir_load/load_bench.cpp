// Commits of many sessions at once against the same number of commits by
// one session (the baseline), in interleaved rounds; then the many sessions
// again while zanbackup saves the data file they write into, hot. Prints the
// throughput ratio per round (min / median / max), how evenly the sessions
// were served, the longest wait of one INSERT + COMMIT, and the server's
// peak memory before and after.
//   bench_zantir_load [sessions] [commits per session] [rounds]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/run_stats.h"
#include "commit_load.h"
#include "test_installation.h"
#include "test_session.h"

namespace {

using benchsupport::Clock;
using zantir::testing::CommitLoad;
using zantir::testing::SessionOutcome;

// Returns a field of /proc/PID/status in KiB, -1 when unknown.
long StatusKiB(pid_t pid, const std::string& field) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (f == nullptr) return -1;
    char line[256];
    long value = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::string(line).rfind(field + ":", 0) == 0)
            value = std::atol(line + field.size() + 1);
    std::fclose(f);
    return value;
}

struct Round {
    double seconds = 0;
    int commits = 0, fewest = 0, most = 0, failed = 0;
    int64_t longestUs = 0;
};

// Runs sessions x commits; during runs while they commit (then they stop).
template <typename During>
Round RunLoad(int sessions, int commits, During during) {
    Round r;
    CommitLoad load(sessions, commits, "load_rows");
    if (load.Start(std::chrono::seconds(120)) != sessions) {
        r.failed = sessions;
        return r;
    }
    const auto began = Clock::now();
    load.Go();
    during();
    load.Stop();
    const std::vector<SessionOutcome> outcomes = load.Finish(std::chrono::seconds(600));
    r.seconds = benchsupport::SecondsSince(began);
    r.fewest = 1 << 30;
    for (const SessionOutcome& o : outcomes) {
        r.commits += o.commits;
        r.fewest = std::min(r.fewest, o.commits);
        r.most = std::max(r.most, o.commits);
        r.longestUs = std::max(r.longestUs, o.longestWaitUs);
        r.failed += !o.reported || o.failedCode != 0;
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int sessions = argc > 1 ? std::atoi(argv[1]) : 500;
    const int commits = argc > 2 ? std::atoi(argv[2]) : 4;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    if (sessions < 1 || sessions > 5000 || commits < 1 || rounds < 1) {
        std::fprintf(
            stderr, "usage: bench_zantir_load [sessions 1..5000] [commits per session] [rounds]\n");
        return 2;
    }
    zantir::testing::TestInstallation inst({"--archivelog"});
    if (!inst.ok()) {
        std::fprintf(stderr, "bench: zanadm create failed: %s\n", inst.CreateResult().err.c_str());
        return 1;
    }
    zantir::testing::TestSession admin;
    if (admin.Start(inst.StartupText() + "processes=" + std::to_string(sessions + 10) + " ", 2) !=
            0 ||
        admin.Exec("CREATE TABLE load_rows (sess NUMBER(8), seq NUMBER(8), note VARCHAR2(80))") !=
            0) {
        std::fprintf(stderr, "bench: the instance did not open\n");
        return 1;
    }
    const pid_t server = inst.ServerPid();
    const long peakBefore = StatusKiB(server, "VmHWM");
    std::printf("%d sessions x %d commits against 1 session x %d commits, %d rounds\n", sessions,
                commits, sessions * commits, rounds);

    std::vector<double> many, one;
    int failed = 0;
    for (int i = 0; i < rounds; ++i) {
        // The two sides alternate which goes first.
        for (int side = 0; side < 2; ++side) {
            const bool manyFirst = i % 2 == 0;
            const bool runMany = (side == 0) == manyFirst;
            const Round r =
                runMany ? RunLoad(sessions, commits, [] {}) : RunLoad(1, sessions * commits, [] {});
            failed += r.failed;
            (runMany ? many : one).push_back(r.commits / r.seconds);
        }
    }
    std::printf("commits per second, %d sessions: %s\n", sessions,
                benchsupport::Format(benchsupport::Summarize(many), 1, 0).c_str());
    std::printf("commits per second, 1 session:   %s\n",
                benchsupport::Format(benchsupport::Summarize(one), 1, 0).c_str());
    std::printf(
        "ratio (%d sessions / 1 session):  %s\n", sessions,
        benchsupport::Format(benchsupport::Summarize(benchsupport::Ratios(many, one))).c_str());

    double backupSeconds = 0;
    int backupExit = -1;
    const Round hot = RunLoad(sessions, commits, [&] {
        const auto began = Clock::now();
        backupExit =
            testsupport::RunTool(
                ZANBACKUP_PATH, {"datafile", "--home", inst.Home(), "--sid", inst.Sid(), "--folder",
                                 inst.Home() + "/backup", "--file", inst.DbFile("usr1zntr.zan")})
                .exitCode;
        backupSeconds = benchsupport::SecondsSince(began);
    });
    failed += hot.failed;
    const long peakAfter = StatusKiB(server, "VmHWM");
    std::printf(
        "with a hot backup (%.2f s, exit %d): %d commits in %.2f s (%.0f per second, %.2f of the "
        "median without); per session %d..%d; longest INSERT + COMMIT %.0f ms\n",
        backupSeconds, backupExit, hot.commits, hot.seconds, hot.commits / hot.seconds,
        hot.commits / hot.seconds / benchsupport::Summarize(many).median, hot.fewest, hot.most,
        static_cast<double>(hot.longestUs) / 1000);
    std::printf("server VmHWM %ld -> %ld KiB (%.1f KiB per session)\n", peakBefore, peakAfter,
                static_cast<double>(peakAfter - peakBefore) / sessions);
    if (failed != 0 || backupExit != 0) {
        std::fprintf(stderr, "bench: %d sessions failed or did not end\n", failed);
        return 1;
    }
    return 0;
}
