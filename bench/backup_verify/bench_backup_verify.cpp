// Speed of zanbackup verify of a folder backup against cat of the same saved
// copies to /dev/null, measured in the same run with min / median / max of
// interleaved runs, with the copies in the page cache (warm) and evicted from
// it before every run of either (cold: each copy's pages dropped with
// posix_fadvise, nothing else of the machine's cache touched).
// Goal: verify / cat >= 0.9 both ways.
// Usage: bench_backup_verify [--runs N] [--mib M] [--files F] (defaults 5 runs,
// 4 files of 128 MiB). Works in a temporary folder under TMPDIR.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/run_stats.h"
#include "zanbackup/folder_backup.h"
#include "zanbackup/verify.h"

namespace {

using benchsupport::Clock;
using benchsupport::Format;
using benchsupport::Ratios;
using benchsupport::RunStats;
using benchsupport::SecondsSince;
using benchsupport::ShellQuoted;
using benchsupport::Summarize;
using namespace zantir::backup;
using zantir::ErrorStack;

constexpr uint64_t kMiB = 1 << 20;

// Writes a file of bytes that neither compress away nor repeat; returns true when written.
bool WriteData(const std::string& path, uint64_t size, uint64_t seed) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::vector<uint64_t> chunk(kMiB / 8);
    bool ok = true;
    for (uint64_t done = 0; ok && done < size; done += kMiB) {
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = (seed + done / 8 + i + 1) * 0x9E3779B97F4A7C15ull;
        ok = write(fd, chunk.data(), kMiB) == static_cast<ssize_t>(kMiB);
    }
    ok = ok && fsync(fd) == 0;
    close(fd);
    return ok;
}

// Drops the pages of the file at path from the page cache.
void Evict(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fdatasync(fd);
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

struct Options {
    int runs = 5;
    uint64_t mib = 128;
    int files = 4;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--runs") o.runs = std::max(1, std::atoi(argv[i + 1]));
        if (arg == "--mib") o.mib = std::max<uint64_t>(1, std::strtoull(argv[i + 1], nullptr, 10));
        if (arg == "--files") o.files = std::max(1, std::atoi(argv[i + 1]));
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zr-bench-verify-XXXXXX";
    if (!mkdtemp(pattern.data())) return 1;
    const std::string folder = pattern;
    BackupSet set;
    set.kind = BackupKind::DataFile;
    set.moment = BackupMoment{2026, 12, 5, 18, 14, 12, 18, 0};
    for (int f = 0; f < o.files; ++f) {
        const std::string file = folder + "/data" + std::to_string(f) + ".zan";
        if (!WriteData(file, o.mib * kMiB, static_cast<uint64_t>(f) << 40)) return 1;
        set.files.push_back(file);
    }
    std::string key;
    if (!WriteFolderBackup(folder + "/backup", set, key).ok()) return 1;
    for (const std::string& file : set.files) std::filesystem::remove(file);
    std::vector<std::string> copies;
    std::string cat = "cat";
    for (const auto& e : std::filesystem::directory_iterator(folder + "/backup"))
        if (e.path().filename().string().rfind(key + "_", 0) == 0) {
            copies.push_back(e.path().string());
            cat += " " + ShellQuoted(e.path().string());
        }
    cat += " > /dev/null";

    bool ok = true;
    std::printf(
        "zanbackup verify of a folder backup of %d files of %ju MiB (%d runs; s, min / "
        "median / max)\n",
        o.files, static_cast<uintmax_t>(o.mib), o.runs);
    std::printf("   baseline: cat of the same saved copies to /dev/null\n");
    for (const bool cold : {false, true}) {
        std::vector<double> catTimes, verifyTimes;
        if (!cold) {
            bool warmed = true;
            benchsupport::TimeShell(cat, warmed);  // the pages in the cache before either
        }
        for (int run = 0; run < o.runs; ++run) {
            for (int turn = 0; turn < 2; ++turn) {
                if (cold)
                    for (const std::string& c : copies) Evict(c);
                if ((run + turn) % 2 == 0) {
                    catTimes.push_back(benchsupport::TimeShell(cat, ok));
                    continue;
                }
                VerifyReport report;
                const auto start = Clock::now();
                const ErrorStack s = VerifyFolder(folder + "/backup", {}, report);
                verifyTimes.push_back(SecondsSince(start));
                if (!s.ok() || !report.Good() ||
                    report.Count(CopyState::Ok) != static_cast<size_t>(o.files))
                    ok = false;
            }
        }
        const RunStats v = Summarize(verifyTimes), c = Summarize(catTimes);
        std::printf("   %s cache: verify %s\n               cat    %s\n", cold ? "cold" : "warm",
                    Format(v).c_str(), Format(c).c_str());
        std::printf(
            "   ratio cat / verify (%s): %.2f of the medians; per run %s   (goal >= 0.9)%s\n",
            cold ? "cold" : "warm", c.median / v.median,
            Format(Summarize(Ratios(catTimes, verifyTimes)), 1, 2).c_str(), ok ? "" : "   FAILED");
    }
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
