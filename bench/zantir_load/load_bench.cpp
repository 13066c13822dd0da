// Commits of many sessions at once against the same number of commits by
// one session and against the floor of a commit (one record of a commit's
// redo written in place beside the database and made durable, pwrite +
// fdatasync), in interleaved rounds; each round also runs the many sessions
// while zanbackup saves the data file they write into, hot. Prints the
// throughput ratios per round (min / median / max), how evenly the sessions
// were served, the wait of one INSERT + COMMIT during the hot backup (median,
// longest, longest / median) and the server's peak memory before and after.
//   bench_zantir_load [sessions] [commits per session] [rounds]
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/in_place_file.h"
#include "bench/support/run_stats.h"
#include "commit_load.h"
#include "test_installation.h"
#include "test_session.h"

namespace {

using benchsupport::Clock;
using zantir::testing::CommitLoad;
using zantir::testing::SessionOutcome;
using zantir::testing::WaitHistogram;

// Records of the floor written per round: enough for a steady rate.
constexpr int kFloorRecords = 300;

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

// Returns a v$sysstat value, -1 when it cannot be read.
double Stat(zantir::testing::TestSession& s, const std::string& name) {
    std::vector<zantir::testing::TextRow> rows;
    if (s.Query("SELECT value FROM v$sysstat WHERE name = '" + name + "'", &rows) != 0 ||
        rows.empty() || !rows[0].at(0))
        return -1;
    return std::atof(rows[0][0]->c_str());
}

struct Round {
    double seconds = 0;
    int commits = 0, fewest = 0, most = 0, failed = 0;
    int64_t longestUs = 0;
    WaitHistogram waits;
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
        r.waits.Merge(o.waits);
        r.failed += !o.reported || o.failedCode != 0;
    }
    return r;
}

// The figures of every round, side by side.
struct Figures {
    std::vector<double> many, one, floor, hot;  // commits (records) per second
    std::vector<double> hotMedianMs, hotLongestMs, hotSpread;
    int fewest = 1 << 30, most = 0;  // commits of one session during a hot backup
    int failed = 0, backupFailures = 0;
};

// The setting the sides run in.
struct Bench {
    int sessions = 0, commits = 0;
    size_t record = 0;  // bytes of one commit's redo
    // A fresh installation each round: the rows of one round fill most of its data file.
    std::unique_ptr<zantir::testing::TestInstallation> inst;
    std::unique_ptr<zantir::testing::TestSession> admin;
    std::unique_ptr<benchsupport::InPlaceFile> floorFile;
    long peakBefore = -1, peakAfter = -1;  // the server's, in the last round
};

// Runs the many sessions during a hot backup of their data file; adds its figures.
void HotBackupSide(Bench& b, int round, Figures* f) {
    int backupExit = -1;
    const Round r = RunLoad(b.sessions, b.commits, [&] {
        backupExit =
            testsupport::RunTool(ZANBACKUP_PATH,
                                 {"datafile", "--home", b.inst->Home(), "--sid", b.inst->Sid(),
                                  "--folder", b.inst->Home() + "/backup" + std::to_string(round),
                                  "--file", b.inst->DbFile("usr1zntr.zan")})
                .exitCode;
    });
    f->failed += r.failed;
    f->backupFailures += backupExit != 0;
    f->hot.push_back(r.commits / r.seconds);
    const double median = r.waits.Quantile(0.5) / 1000;
    f->hotMedianMs.push_back(median);
    f->hotLongestMs.push_back(static_cast<double>(r.longestUs) / 1000);
    f->hotSpread.push_back(f->hotLongestMs.back() / median);
    f->fewest = std::min(f->fewest, r.fewest);
    f->most = std::max(f->most, r.most);
}

// Runs side (0 many sessions, 1 one session, 2 the floor, 3 hot backup); false on failure.
bool RunSide(Bench& b, int side, int round, Figures* f) {
    if (side == 2) {
        const double secs = b.floorFile->Commit(kFloorRecords, b.record);
        f->floor.push_back(kFloorRecords / secs);
        return secs > 0;
    }
    if (side == 3) {
        HotBackupSide(b, round, f);
        return true;
    }
    const bool many = side == 0;
    const Round r =
        many ? RunLoad(b.sessions, b.commits, [] {}) : RunLoad(1, b.sessions * b.commits, [] {});
    f->failed += r.failed;
    (many ? f->many : f->one).push_back(r.commits / r.seconds);
    return r.commits > 0;
}

// Prints one row of figures: label, then min / median / max.
void Row(const char* label, const std::vector<double>& values, int decimals) {
    std::printf("%-44s %s\n", label,
                benchsupport::Format(benchsupport::Summarize(values), 1, decimals).c_str());
}

void Print(const Bench& b, const Figures& f) {
    using benchsupport::Ratios;
    std::printf("floor: in-place pwrite + fdatasync of one %zu-byte record (a commit's redo)\n",
                b.record);
    std::printf("per round, min / median / max:\n");
    Row("commits per second, many sessions", f.many, 0);
    Row("commits per second, 1 session", f.one, 0);
    Row("floor records per second", f.floor, 0);
    Row("ratio many sessions / floor", Ratios(f.many, f.floor), 2);
    Row("ratio 1 session / floor", Ratios(f.one, f.floor), 2);
    Row("ratio many sessions / 1 session", Ratios(f.many, f.one), 2);
    Row("hot backup: commits per second", f.hot, 0);
    Row("hot backup: ratio to the floor", Ratios(f.hot, f.floor), 2);
    Row("hot backup: median INSERT + COMMIT ms", f.hotMedianMs, 1);
    Row("hot backup: longest INSERT + COMMIT ms", f.hotLongestMs, 1);
    Row("hot backup: longest / median (goal <= 5)", f.hotSpread, 2);
    std::printf("hot backup: commits of one session %d..%d\n", f.fewest, f.most);
}

// Returns the bytes of redo one commit of the load writes, 0 on failure.
size_t RedoPerCommit(zantir::testing::TestSession& admin, int sessions, int commits) {
    const double redo = Stat(admin, "redo size"), count = Stat(admin, "user commits");
    const Round r = RunLoad(sessions, commits, [] {});
    const double made = Stat(admin, "user commits") - count;
    if (r.failed != 0 || redo < 0 || made <= 0) return 0;
    return static_cast<size_t>((Stat(admin, "redo size") - redo) / made);
}

// Lays out and opens a fresh installation for a round, the floor's file
// beside its database; the first round measures a commit's redo. Returns false on failure.
bool StartRound(Bench& b) {
    b.admin.reset();  // the last round's session, then its server
    b.inst.reset();
    b.admin = std::make_unique<zantir::testing::TestSession>();
    b.inst = std::make_unique<zantir::testing::TestInstallation>(
        std::vector<std::string>{"--archivelog"});
    if (!b.inst->ok()) {
        std::fprintf(stderr, "bench: zanadm create failed: %s\n",
                     b.inst->CreateResult().err.c_str());
        return false;
    }
    const std::string start =
        b.inst->StartupText() + "processes=" + std::to_string(b.sessions + 10) + " ";
    if (b.admin->Start(start, 2) != 0 ||
        b.admin->Exec(
            "CREATE TABLE load_rows (sess NUMBER(8), seq NUMBER(8), note VARCHAR2(80))") != 0) {
        std::fprintf(stderr, "bench: the instance did not open\n");
        return false;
    }
    b.peakBefore = StatusKiB(b.inst->ServerPid(), "VmHWM");
    if (b.record == 0) b.record = RedoPerCommit(*b.admin, b.sessions, b.commits);
    b.floorFile = std::make_unique<benchsupport::InPlaceFile>();
    if (b.record == 0 ||
        !b.floorFile->Create(b.inst->Home() + "/database/floor.dat", b.record * kFloorRecords)) {
        std::fprintf(stderr, "bench: the first load or the floor's file failed\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Bench b;
    b.sessions = argc > 1 ? std::atoi(argv[1]) : 500;
    b.commits = argc > 2 ? std::atoi(argv[2]) : 4;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    if (b.sessions < 1 || b.sessions > 5000 || b.commits < 1 || rounds < 1) {
        std::fprintf(
            stderr, "usage: bench_zantir_load [sessions 1..5000] [commits per session] [rounds]\n");
        return 2;
    }
    std::printf("%d sessions x %d commits against 1 session x %d commits, %d rounds\n", b.sessions,
                b.commits, b.sessions * b.commits, rounds);
    Figures f;
    bool ok = true;
    for (int r = 0; r < rounds && ok; ++r) {
        ok = StartRound(b);
        // The sides take turns going first, so that all meet the machine alike.
        for (int part = 0; part < 4 && ok; ++part) ok = RunSide(b, (part + r) % 4, r, &f);
        if (ok) b.peakAfter = StatusKiB(b.inst->ServerPid(), "VmHWM");
    }
    if (!f.many.empty()) Print(b, f);
    std::printf("server VmHWM in the last round %ld -> %ld KiB (%.1f KiB per session)\n",
                b.peakBefore, b.peakAfter,
                static_cast<double>(b.peakAfter - b.peakBefore) / b.sessions);
    if (!ok || f.failed != 0 || f.backupFailures != 0) {
        std::fprintf(stderr, "bench: %d sessions failed or did not end, %d backups failed\n",
                     f.failed, f.backupFailures);
        return 1;
    }
    return 0;
}
