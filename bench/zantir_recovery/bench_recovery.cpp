// Media recovery of a restored data file through N MiB of redo (archived and
// online logs), against the physical limit of that work: reading the same log
// files and writing as many data blocks as recovery changes into a restored
// copy, made durable (read + pwrite + fdatasync), measured in the same run,
// rounds interleaved.
// First it prints the engine's peak resident memory while it generates the
// redo, at each doubling of the redo: the buffer cache holds db_block_buffers
// blocks, however large the table grows. Then, for the recoveries, the peak
// resident memory (which must not follow the length of the logs) and the CPU
// time per MiB of redo.
//   bench_zantir_recovery [MiB of redo] [rounds] [folder, - for a new one] [MiB per log]
// A folder named that holds the redo of an earlier run with the same MiB is
// recovered again without generating it anew (generating 2 GiB takes many
// minutes; the recoveries take seconds).
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/block_files.h"
#include "bench/support/run_stats.h"
#include "zanengine/engine.h"

namespace {

namespace fs = std::filesystem;
using benchsupport::Clock;

constexpr int kCacheBlocks = 200;
constexpr size_t kRowText = 900;

bool Check(const zantir::ErrorStack& s, const char* what) {
    if (s.ok()) return true;
    std::fprintf(stderr, "%s failed: %s\n", what, s.lines.empty() ? "?" : s.lines[0].c_str());
    return false;
}

// What recovery has to do at the least: read every file of logs from start
// to end, and write bytes into target (a restored copy, after its header) and
// make them durable. Returns the seconds taken, -1 on failure.
double ReadLogsWriteBlocks(const std::vector<std::string>& logs, const std::string& target,
                           uint64_t bytes) {
    std::vector<char> buf(1 << 20, 'b');
    const auto start = Clock::now();
    for (const auto& p : logs) {
        int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return -1;
        while (::read(fd, buf.data(), buf.size()) > 0) {
        }
        ::close(fd);
    }
    if (!benchsupport::WriteDurably(target, static_cast<off_t>(zantir::kBlockSize), bytes))
        return -1;
    return benchsupport::SecondsSince(start);
}

// Returns the CPU seconds (user and system) the process has used.
double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto secs = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return secs(u.ru_utime) + secs(u.ru_stime);
}

struct Setup {
    int mib = 128;
    int rounds = 5;
    uint64_t logMiB = 4;
    bool ownFolder = true;
    std::string base;
    std::string Path(const char* name) const { return base + "/" + name; }
};

// What generating the redo left: kept in the folder so that a later run can
// recover the same redo again.
struct Generated {
    int mib = 0;
    uint64_t logMiB = 0;
    size_t rowCount = 0;
    uint64_t redoBytes = 0;
    long startKiB = 0;
    std::vector<std::pair<int, long>> peaks;  // MiB of redo, peak resident KiB
};

const char* kStateFile = "bench.state";

bool SaveGenerated(const Setup& setup, const Generated& g) {
    std::ofstream out(setup.Path(kStateFile));
    out << g.mib << ' ' << g.logMiB << ' ' << g.rowCount << ' ' << g.redoBytes << ' ' << g.startKiB
        << ' ' << g.peaks.size();
    for (const auto& [at, kib] : g.peaks) out << ' ' << at << ' ' << kib;
    out << '\n';
    return static_cast<bool>(out);
}

// Returns true when the folder holds the redo of a run of the same shape.
bool LoadGenerated(const Setup& setup, Generated* g) {
    std::ifstream in(setup.Path(kStateFile));
    size_t n = 0;
    if (!(in >> g->mib >> g->logMiB >> g->rowCount >> g->redoBytes >> g->startKiB >> n))
        return false;
    g->peaks.resize(std::min<size_t>(n, 64));
    for (auto& [at, kib] : g->peaks) in >> at >> kib;
    return static_cast<bool>(in) && g->mib == setup.mib && g->logMiB == setup.logMiB;
}

zantir::Parameters MakeParameters(const Setup& setup) {
    zantir::Parameters params;
    params.Set("db_name", "bench");
    params.Set("control_files", setup.Path("ctl1.zan"));
    params.Set("log_archive_dest", setup.base + "/archive");
    params.Set("log_archive_format", "arch%s.zan");
    params.Set("db_block_buffers", std::to_string(kCacheBlocks));
    return params;
}

bool CreateBenchDatabase(const Setup& setup) {
    zantir::CreateOptions options;
    options.dbName = "bench";
    options.controlFiles = {setup.Path("ctl1.zan")};
    const uint32_t userBlocks = static_cast<uint32_t>((setup.mib + 4) * 256);
    options.dataFiles = {{setup.Path("sys.zan"), "SYSTEM", 64},
                         {setup.Path("usr.zan"), "USERS", userBlocks}};
    options.logGroups = {{1, {setup.Path("log1.zan")}, setup.logMiB << 20},
                         {2, {setup.Path("log2.zan")}, setup.logMiB << 20}};
    options.archiveLog = true;
    return Check(zantir::CreateDatabase(options), "create");
}

// Commits rows until mib MiB of redo are written, noting the peak resident
// memory at each doubling. Returns false on a failure.
bool CommitRedo(zantir::Instance& inst, const Setup& setup, Generated* g) {
    const std::string text(kRowText, 'r');
    benchsupport::ResetPeakResident();
    g->startKiB = benchsupport::PeakResidentKiB();
    const uint64_t before = inst.RedoBytesWritten();
    const uint64_t goal = static_cast<uint64_t>(setup.mib) << 20;
    int nextMark = std::min(setup.mib, 16);
    while (inst.RedoBytesWritten() - before < goal) {
        std::vector<zantir::Insert> batch;
        for (int i = 0; i < 8; ++i) batch.push_back({"T", {std::to_string(g->rowCount++), text}});
        if (!Check(inst.Commit(batch), "commit")) return false;
        if (inst.RedoBytesWritten() - before >= static_cast<uint64_t>(nextMark) << 20) {
            g->peaks.emplace_back(nextMark, benchsupport::PeakResidentKiB());
            nextMark = std::min(setup.mib, nextMark * 2);
        }
    }
    g->redoBytes = inst.RedoBytesWritten() - before;
    return true;
}

// Makes the database, its backup of the user data file and mib MiB of redo
// after it. Returns false on a failure.
bool Generate(const Setup& setup, const zantir::Parameters& params, Generated* g) {
    if (!CreateBenchDatabase(setup)) return false;
    g->mib = setup.mib;
    g->logMiB = setup.logMiB;
    zantir::Instance inst(params);
    if (!Check(inst.Mount(""), "mount") || !Check(inst.Open(false), "open")) return false;
    if (!Check(inst.CreateTable("T", {{"ID", zantir::ColumnType::Number},
                                      {"TXT", zantir::ColumnType::Varchar2, 1000}}),
               "create table") ||
        !Check(inst.Close(), "close"))
        return false;
    fs::copy_file(setup.Path("usr.zan"), setup.Path("usr.saved"));  // the backup of the data file
    if (!Check(inst.Open(false), "open") || !CommitRedo(inst, setup, g)) return false;
    return Check(inst.Close(), "close") && SaveGenerated(setup, *g);
}

struct Figures {
    std::vector<double> recovery, plain, cpuPerMiB, plainCpuPerMiB, peakKiB, startingKiB, growthKiB;
    uint64_t written = 0;  // bytes of blocks recovery changes
};

// Restores the data file and recovers it, checking every row is back.
bool RecoverOnce(const Setup& setup, const zantir::Parameters& params, const Generated& g,
                 Figures* f) {
    fs::copy_file(setup.Path("usr.saved"), setup.Path("usr.zan"),
                  fs::copy_options::overwrite_existing);
    // The restore is done once the copy is on disk; its write-back is no
    // part of the recovery timed below.
    if (!benchsupport::SyncFile(setup.Path("usr.zan"))) return false;
    zantir::Instance inst(params);
    if (!Check(inst.Mount(""), "mount")) return false;
    // The rows the last round scanned are given back first: the peak below
    // is the recovery's own.
    ::malloc_trim(0);
    benchsupport::ResetPeakResident();
    f->startingKiB.push_back(static_cast<double>(benchsupport::ResidentKiB()));
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    if (!Check(inst.Recover({zantir::RecoverRequest::Kind::Complete, {}}), "recover")) return false;
    f->recovery.push_back(benchsupport::SecondsSince(start));
    f->cpuPerMiB.push_back((CpuSeconds() - cpu) * 1e3 /
                           (static_cast<double>(g.redoBytes) / 1048576.0));
    f->peakKiB.push_back(static_cast<double>(benchsupport::PeakResidentKiB()));
    f->growthKiB.push_back(f->peakKiB.back() - f->startingKiB.back());
    std::vector<zantir::Row> rows;
    if (!Check(inst.Open(false), "open") || !Check(inst.Scan("T", &rows), "scan") ||
        rows.size() != g.rowCount) {
        std::fprintf(stderr, "recovered %zu rows of %zu\n", rows.size(), g.rowCount);
        return false;
    }
    if (!Check(inst.Close(), "close")) return false;
    f->written = benchsupport::DifferingBytes(setup.Path("usr.zan"), setup.Path("usr.saved"),
                                              zantir::kBlockSize);
    return true;
}

// Times the baseline once: the same logs read, as many bytes written and synced.
bool BaselineOnce(const Setup& setup, const std::vector<std::string>& logs, const Generated& g,
                  Figures* f) {
    // Before the first recovery its figure is not known yet: the bytes of the rows.
    const uint64_t bytes = f->written > 0 ? f->written : g.rowCount * kRowText;
    fs::copy_file(setup.Path("usr.saved"), setup.Path("plain.dat"),
                  fs::copy_options::overwrite_existing);
    if (!benchsupport::SyncFile(setup.Path("plain.dat"))) return false;
    const double cpu = CpuSeconds();
    const double t = ReadLogsWriteBlocks(logs, setup.Path("plain.dat"), bytes);
    if (t < 0) return false;
    f->plain.push_back(t);
    f->plainCpuPerMiB.push_back((CpuSeconds() - cpu) * 1e3 /
                                (static_cast<double>(g.redoBytes) / 1048576.0));
    return true;
}

void PrintLine(const char* label, const std::vector<double>& values, double scale, int decimals) {
    std::printf("%-25s %s\n", label,
                benchsupport::Format(benchsupport::Summarize(values), scale, decimals).c_str());
}

void Print(const Generated& g, size_t archived, const Figures& f, int rounds) {
    std::printf("engine memory while generating redo (db_block_buffers = %d: %d KiB of blocks)\n",
                kCacheBlocks, kCacheBlocks * 4);
    std::printf("  peak resident before the first commit   %6ld KiB\n", g.startKiB);
    for (const auto& [at, kib] : g.peaks)
        std::printf("  peak resident at %4d MiB of redo        %6ld KiB\n", at, kib);
    std::printf(
        "redo: %.1f MiB in %zu archived and 2 online logs of %llu MiB, %zu rows; recovery writes "
        "%.1f MiB of blocks\n",
        static_cast<double>(g.redoBytes) / 1048576.0, archived,
        static_cast<unsigned long long>(g.logMiB), g.rowCount,
        static_cast<double>(f.written) / 1048576.0);
    std::printf(
        "baseline: read of the same log files + pwrite of as many bytes into a restored copy + "
        "fdatasync\n");
    std::printf("rounds %d                      min / median / max\n", rounds);
    PrintLine("media recovery s", f.recovery, 1, 4);
    PrintLine("read+write+sync s", f.plain, 1, 4);
    std::printf(
        "ratio baseline/recovery   %s   (1 = at the limit)\n",
        benchsupport::Format(benchsupport::Summarize(benchsupport::Ratios(f.plain, f.recovery)))
            .c_str());
    PrintLine("recovery CPU ms per MiB", f.cpuPerMiB, 1, 2);
    PrintLine("baseline CPU ms per MiB", f.plainCpuPerMiB, 1, 2);
    PrintLine("resident at its start KiB", f.startingKiB, 1, 0);
    PrintLine("peak resident KiB", f.peakKiB, 1, 0);
    PrintLine("peak - resident at start", f.growthKiB, 1, 0);
}

// Returns the arguments read into a setup, its folder made; base is empty on a failure.
Setup ReadArguments(int argc, char** argv) {
    Setup s;
    if (argc > 1) s.mib = std::max(1, std::atoi(argv[1]));
    if (argc > 2) s.rounds = std::max(1, std::atoi(argv[2]));
    s.ownFolder = argc <= 3 || std::strcmp(argv[3], "-") == 0;
    if (argc > 4) s.logMiB = static_cast<uint64_t>(std::max(1, std::atoi(argv[4])));
    s.base = !s.ownFolder ? argv[3] : (fs::temp_directory_path() / "zanrecover-XXXXXX").string();
    if (s.ownFolder && ::mkdtemp(s.base.data()) == nullptr) return Setup{};
    fs::create_directories(s.base + "/archive");
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const Setup setup = ReadArguments(argc, argv);
    if (setup.base.empty()) return 1;
    const zantir::Parameters params = MakeParameters(setup);
    Generated g;
    if (!LoadGenerated(setup, &g)) {
        g = Generated{};
        if (!Generate(setup, params, &g)) return 1;
    }
    std::vector<std::string> logs;
    for (const auto& e : fs::directory_iterator(setup.base + "/archive"))
        logs.push_back(e.path().string());
    const size_t archived = logs.size();
    logs.push_back(setup.Path("log1.zan"));
    logs.push_back(setup.Path("log2.zan"));

    Figures f;
    for (int r = 0; r < setup.rounds; ++r) {
        for (int part = 0; part < 2; ++part) {
            const bool ok = (part == 0) == (r % 2 == 0) ? RecoverOnce(setup, params, g, &f)
                                                        : BaselineOnce(setup, logs, g, &f);
            if (!ok) return 1;
        }
    }
    Print(g, archived, f, setup.rounds);
    if (setup.ownFolder) fs::remove_all(setup.base);
    return 0;
}
