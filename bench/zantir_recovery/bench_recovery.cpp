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
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/block_files.h"
#include "bench/support/run_stats.h"
#include "zanengine/engine.h"

namespace {

namespace fs = std::filesystem;
using benchsupport::Clock;

constexpr int kCacheBlocks = 200;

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

}  // namespace

int main(int argc, char** argv) {
    const int mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 128;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bool ownFolder = argc <= 3 || std::strcmp(argv[3], "-") == 0;
    const uint64_t logMiB = argc > 4 ? static_cast<uint64_t>(std::max(1, std::atoi(argv[4]))) : 4;
    std::string base =
        !ownFolder ? argv[3] : (fs::temp_directory_path() / "zanrecover-XXXXXX").string();
    if (ownFolder && ::mkdtemp(base.data()) == nullptr) return 1;
    fs::create_directories(base + "/archive");
    auto path = [&](const char* name) { return base + "/" + name; };

    zantir::CreateOptions options;
    options.dbName = "bench";
    options.controlFiles = {path("ctl1.zan")};
    const uint32_t userBlocks = static_cast<uint32_t>((mib + 4) * 256);
    options.dataFiles = {{path("sys.zan"), "SYSTEM", 64}, {path("usr.zan"), "USERS", userBlocks}};
    options.logGroups = {{1, {path("log1.zan")}, logMiB << 20},
                         {2, {path("log2.zan")}, logMiB << 20}};
    options.archiveLog = true;
    if (!Check(zantir::CreateDatabase(options), "create")) return 1;
    zantir::Parameters params;
    params.Set("db_name", "bench");
    params.Set("control_files", path("ctl1.zan"));
    params.Set("log_archive_dest", base + "/archive");
    params.Set("log_archive_format", "arch%s.zan");
    params.Set("db_block_buffers", std::to_string(kCacheBlocks));

    const std::string text(900, 'r');
    size_t rowCount = 0;
    uint64_t redoBytes = 0;
    std::vector<std::pair<int, long>> peaks;  // MiB of redo, peak resident KiB
    long startKiB = 0;
    {
        zantir::Instance inst(params);
        if (!Check(inst.Mount(""), "mount") || !Check(inst.Open(false), "open")) return 1;
        if (!Check(inst.CreateTable("T", {{"ID", zantir::ColumnType::Number},
                                          {"TXT", zantir::ColumnType::Varchar2, 1000}}),
                   "create table") ||
            !Check(inst.Close(), "close"))
            return 1;
        fs::copy_file(path("usr.zan"), path("usr.saved"));  // the backup of the data file
        if (!Check(inst.Open(false), "open")) return 1;
        benchsupport::ResetPeakResident();
        startKiB = benchsupport::PeakResidentKiB();
        const uint64_t before = inst.RedoBytesWritten();
        int nextMark = std::min(mib, 16);
        while (inst.RedoBytesWritten() - before < static_cast<uint64_t>(mib) << 20) {
            std::vector<zantir::Insert> batch;
            for (int i = 0; i < 8; ++i) batch.push_back({"T", {std::to_string(rowCount++), text}});
            if (!Check(inst.Commit(batch), "commit")) return 1;
            if (inst.RedoBytesWritten() - before >= static_cast<uint64_t>(nextMark) << 20) {
                peaks.emplace_back(nextMark, benchsupport::PeakResidentKiB());
                nextMark = std::min(mib, nextMark * 2);
            }
        }
        redoBytes = inst.RedoBytesWritten() - before;
        if (!Check(inst.Close(), "close")) return 1;
    }
    std::vector<std::string> logs;
    for (const auto& e : fs::directory_iterator(base + "/archive"))
        logs.push_back(e.path().string());
    logs.push_back(path("log1.zan"));
    logs.push_back(path("log2.zan"));

    std::vector<double> recovery, plain, cpuPerMiB, peakKiB, startingKiB, growthKiB;
    uint64_t written = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int part = 0; part < 2; ++part) {
            if ((part == 0) == (r % 2 == 0)) {
                fs::copy_file(path("usr.saved"), path("usr.zan"),
                              fs::copy_options::overwrite_existing);
                // The restore is done once the copy is on disk; its write-back is no
                // part of the recovery timed below.
                if (!benchsupport::SyncFile(path("usr.zan"))) return 1;
                zantir::Instance inst(params);
                if (!Check(inst.Mount(""), "mount")) return 1;
                // The rows the last round scanned are given back first: the peak
                // below is the recovery's own.
                ::malloc_trim(0);
                benchsupport::ResetPeakResident();
                startingKiB.push_back(static_cast<double>(benchsupport::ResidentKiB()));
                const double cpu = CpuSeconds();
                const auto start = Clock::now();
                if (!Check(inst.Recover({zantir::RecoverRequest::Kind::Complete, {}}), "recover"))
                    return 1;
                recovery.push_back(benchsupport::SecondsSince(start));
                cpuPerMiB.push_back((CpuSeconds() - cpu) * 1e3 /
                                    (static_cast<double>(redoBytes) / 1048576.0));
                peakKiB.push_back(static_cast<double>(benchsupport::PeakResidentKiB()));
                growthKiB.push_back(peakKiB.back() - startingKiB.back());
                std::vector<zantir::Row> rows;
                if (!Check(inst.Open(false), "open") || !Check(inst.Scan("T", &rows), "scan") ||
                    rows.size() != rowCount) {
                    std::fprintf(stderr, "recovered %zu rows of %zu\n", rows.size(), rowCount);
                    return 1;
                }
                if (!Check(inst.Close(), "close")) return 1;
                written = benchsupport::DifferingBytes(path("usr.zan"), path("usr.saved"),
                                                       zantir::kBlockSize);
            } else {
                // Before the first recovery its figure is not known yet: the bytes of the rows.
                const uint64_t bytes =
                    written > 0 ? written : static_cast<uint64_t>(rowCount) * text.size();
                fs::copy_file(path("usr.saved"), path("plain.dat"),
                              fs::copy_options::overwrite_existing);
                if (!benchsupport::SyncFile(path("plain.dat"))) return 1;
                const double t = ReadLogsWriteBlocks(logs, path("plain.dat"), bytes);
                if (t < 0) return 1;
                plain.push_back(t);
            }
        }
    }

    std::printf("engine memory while generating redo (db_block_buffers = %d: %d KiB of blocks)\n",
                kCacheBlocks, kCacheBlocks * 4);
    std::printf("  peak resident before the first commit   %6ld KiB\n", startKiB);
    for (const auto& [at, kib] : peaks)
        std::printf("  peak resident at %4d MiB of redo        %6ld KiB\n", at, kib);
    std::printf(
        "redo: %.1f MiB in %zu archived and 2 online logs of %llu MiB, %zu rows; recovery writes "
        "%.1f MiB of blocks\n",
        static_cast<double>(redoBytes) / 1048576.0, logs.size() - 2,
        static_cast<unsigned long long>(logMiB), rowCount,
        static_cast<double>(written) / 1048576.0);
    std::printf(
        "baseline: read of the same log files + pwrite of as many bytes into a restored copy + "
        "fdatasync\n");
    std::printf("rounds %d                      min / median / max\n", rounds);
    std::printf("media recovery s         %s\n",
                benchsupport::Format(benchsupport::Summarize(recovery), 1, 4).c_str());
    std::printf("read+write+sync s        %s\n",
                benchsupport::Format(benchsupport::Summarize(plain), 1, 4).c_str());
    std::printf("ratio baseline/recovery  %s   (1 = at the limit)\n",
                benchsupport::Format(benchsupport::Summarize(benchsupport::Ratios(plain, recovery)))
                    .c_str());
    std::printf("recovery CPU ms per MiB  %s\n",
                benchsupport::Format(benchsupport::Summarize(cpuPerMiB), 1, 2).c_str());
    std::printf("resident at its start KiB %s\n",
                benchsupport::Format(benchsupport::Summarize(startingKiB), 1, 0).c_str());
    std::printf("peak resident KiB        %s\n",
                benchsupport::Format(benchsupport::Summarize(peakKiB), 1, 0).c_str());
    std::printf("peak - resident at start %s\n",
                benchsupport::Format(benchsupport::Summarize(growthKiB), 1, 0).c_str());
    if (ownFolder) fs::remove_all(base);
    return 0;
}
