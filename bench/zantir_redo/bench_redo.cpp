// Single-row commits through the engine, against the physical limit of a
// commit: one record of the same size written over allocated bytes of a
// file in the same folder and made durable (pwrite + fdatasync). Both run in
// small alternating chunks. Each round then aborts and times the crash
// recovery (mount, open, redo, checkpoint) against reading the log bytes it
// replays and writing as many data blocks as it changes, made durable, and
// tells the peak resident memory the recovery added (it must not follow the
// length of the logs).
//   bench_zantir_redo [commits per round] [rounds] [folder]
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/block_files.h"
#include "bench/support/in_place_file.h"
#include "bench/support/run_stats.h"
#include "zanengine/engine.h"

namespace {

namespace fs = std::filesystem;
using benchsupport::Clock;

// Commits of one side run before the other side takes its turn.
constexpr int kChunk = 25;
// Commits that measure the size of one commit's redo before the rounds.
constexpr int kWarmUp = 400;

bool Check(const zantir::ErrorStack& s, const char* what) {
    if (s.ok()) return true;
    std::fprintf(stderr, "%s failed: %s\n", what, s.lines.empty() ? "?" : s.lines[0].c_str());
    return false;
}

using benchsupport::InPlaceFile;

// What crash recovery has to do at the least: read length bytes of the log
// at path, write bytes into target (a copy of the data file, after its
// header) and make them durable. Returns the seconds taken, -1 on failure.
double ReadLogWriteBlocks(const std::string& log, uint64_t length, const std::string& target,
                          uint64_t bytes) {
    std::vector<char> buf(1 << 20, 'b');
    const auto start = Clock::now();
    int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    for (uint64_t done = 0; done < length;) {
        ssize_t n = ::read(fd, buf.data(),
                           static_cast<size_t>(std::min<uint64_t>(buf.size(), length - done)));
        if (n <= 0) break;
        done += static_cast<uint64_t>(n);
    }
    ::close(fd);
    if (!benchsupport::WriteDurably(target, static_cast<off_t>(zantir::kBlockSize), bytes))
        return -1;
    return benchsupport::SecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    const int commits = argc > 1 ? std::max(kChunk, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::string base = argc > 3 ? argv[3] : (fs::temp_directory_path() / "zanredo-XXXXXX").string();
    if (argc <= 3 && ::mkdtemp(base.data()) == nullptr) return 1;
    fs::create_directories(base);
    const std::string dir = base;
    auto path = [&](const char* name) { return dir + "/" + name; };

    zantir::CreateOptions options;
    options.dbName = "bench";
    options.controlFiles = {path("ctl1.zan")};
    options.dataFiles = {{path("sys.zan"), "SYSTEM", 64}, {path("usr.zan"), "USERS", 4096}};
    // One round's redo fits the current log: no switch, no checkpoint inside a round.
    const uint64_t logBytes = std::max<uint64_t>(16u << 20, static_cast<uint64_t>(commits) * 1024);
    options.logGroups = {{1, {path("log1.zan")}, logBytes}, {2, {path("log2.zan")}, logBytes}};
    if (!Check(zantir::CreateDatabase(options), "create")) return 1;
    zantir::Parameters params;
    params.Set("db_name", "bench");
    params.Set("control_files", path("ctl1.zan"));

    std::vector<double> engine, plain, recovery, replay, recoveryKiB;
    InPlaceFile file;
    size_t recordSize = 0;
    uint64_t redoTotal = 0;
    int next = 0;
    {
        zantir::Instance inst(params);
        if (!Check(inst.Mount(""), "mount") || !Check(inst.Open(false), "open")) return 1;
        if (!Check(inst.CreateTable("T", {{"ID", zantir::ColumnType::Number},
                                          {"TXT", zantir::ColumnType::Varchar2, 64}}),
                   "create table") ||
            !Check(inst.Close(), "close"))
            return 1;
    }
    for (int r = 0; r < rounds; ++r) {
        // The data file as this round's commits find it, consistent on disk.
        fs::copy_file(path("usr.zan"), path("usr.before"), fs::copy_options::overwrite_existing);
        double engineSecs = 0, plainSecs = 0;
        uint64_t redo = 0;
        {
            zantir::Instance inst(params);
            if (!Check(inst.Mount(""), "mount") || !Check(inst.Open(false), "open")) return 1;
            // Runs count commits; returns their seconds, -1 on failure.
            auto run = [&](int count) {
                const auto start = Clock::now();
                for (int i = 0; i < count; ++i, ++next)
                    if (!Check(inst.Commit({{"T",
                                             {std::to_string(next),
                                              "a row of about forty bytes of text...."}}}),
                               "commit"))
                        return -1.0;
                return benchsupport::SecondsSince(start);
            };
            if (r == 0) {
                // Untimed commits give the size of a commit's redo, its share of the
                // whole images of new blocks included.
                const uint64_t start = inst.RedoBytesWritten();
                if (run(kWarmUp) < 0) return 1;
                recordSize = static_cast<size_t>((inst.RedoBytesWritten() - start) / kWarmUp);
                if (!file.Create(path("plain.dat"), recordSize * kChunk)) return 1;
            }
            const uint64_t before = inst.RedoBytesWritten();
            for (int done = 0; done < commits; done += kChunk) {
                const int count = std::min(kChunk, commits - done);
                for (int part = 0; part < 2; ++part) {
                    const bool enginePart = (part == 0) == ((done / kChunk + r) % 2 == 0);
                    const double t = enginePart ? run(count) : file.Commit(count, recordSize);
                    if (t < 0) return 1;
                    (enginePart ? engineSecs : plainSecs) += t;
                }
            }
            redo = inst.RedoBytesWritten() - before;
            inst.Abort();
        }
        redoTotal += redo;
        engine.push_back(commits / engineSecs);
        plain.push_back(commits / plainSecs);

        std::vector<std::string> current;
        {
            zantir::Instance inst(params);
            ::malloc_trim(0);
            benchsupport::ResetPeakResident();
            const long startKiB = benchsupport::ResidentKiB();
            const auto start = Clock::now();
            if (!Check(inst.Mount(""), "mount") || !Check(inst.Open(false), "crash recovery"))
                return 1;
            recovery.push_back(benchsupport::SecondsSince(start));
            recoveryKiB.push_back(static_cast<double>(benchsupport::PeakResidentKiB() - startKiB));
            std::vector<zantir::Row> rows;
            if (!Check(inst.Scan("T", &rows), "scan") || rows.size() != static_cast<size_t>(next)) {
                std::fprintf(stderr, "recovered %zu rows of %d\n", rows.size(), next);
                return 1;
            }
            for (const auto& g : inst.LogGroups())
                if (g.status == "CURRENT")
                    current.push_back(g.group == 1 ? path("log1.zan") : path("log2.zan"));
            if (!Check(inst.Close(), "close")) return 1;
        }
        const uint64_t blocks =
            benchsupport::DifferingBytes(path("usr.zan"), path("usr.before"), zantir::kBlockSize);
        fs::copy_file(path("usr.before"), path("usr.plain"), fs::copy_options::overwrite_existing);
        if (!benchsupport::SyncFile(path("usr.plain"))) return 1;
        // As many log bytes as this round wrote (the header block first).
        const double t = ReadLogWriteBlocks(current.empty() ? path("log1.zan") : current.front(),
                                            zantir::kBlockSize + redo, path("usr.plain"), blocks);
        if (t < 0) return 1;
        replay.push_back(t);
    }

    using benchsupport::Format;
    using benchsupport::Summarize;
    std::printf("engine commits of one row, %.1f bytes of redo each; %d rounds x %d commits\n",
                static_cast<double>(redoTotal) / (static_cast<double>(commits) * rounds), rounds,
                commits);
    std::printf(
        "baseline: in-place pwrite + fdatasync of one %zu-byte record per commit, same folder\n",
        recordSize);
    std::printf("                               min / median / max\n");
    std::printf("engine commits/s               %s\n", Format(Summarize(engine), 1, 0).c_str());
    std::printf("pwrite+fdatasync records/s     %s\n", Format(Summarize(plain), 1, 0).c_str());
    std::printf("ratio commits : records        %s\n",
                Format(Summarize(benchsupport::Ratios(engine, plain))).c_str());
    std::printf("crash recovery after each round: mount, open, redo, checkpoint\n");
    std::printf(
        "baseline: read of the redo it replays + pwrite of the blocks it changes + fdatasync\n");
    std::printf("crash recovery s               %s\n", Format(Summarize(recovery), 1, 4).c_str());
    std::printf("read+write+sync s              %s\n", Format(Summarize(replay), 1, 4).c_str());
    std::printf("ratio baseline/recovery        %s   (1 = at the limit)\n",
                Format(Summarize(benchsupport::Ratios(replay, recovery))).c_str());
    std::printf("crash recovery peak - resident before, KiB %s\n",
                Format(Summarize(recoveryKiB), 1, 0).c_str());
    if (argc <= 3) fs::remove_all(dir);
    return 0;
}
