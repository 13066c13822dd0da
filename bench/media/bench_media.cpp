// Speed of the backup media against the same job done at its physical limit,
// measured in the same run, with min / median / max of interleaved runs:
//   1. a data-file restore from a tape image (B = 512) of one file, checked
//      against its sum block as it is read: open the drive, load, check the
//      label, read the catalog, restore; against dd if=image of=file bs=1M
//      conv=fsync of the image (goal: ratio >= 0.95);
//   2. the process's peak resident memory during that restore, on tapes of
//      512 MiB and 2 GiB holding the same file (goal: < 32 MiB, whatever the tape);
//   3. CopyFileReplace of a saved copy against cp of it followed by a sync of
//      the copy (goal: ratio >= 0.95), and the same copy checked against its
//      recorded length and checksum as a folder restore makes it (goal: >= 0.9);
//   4. SelectFullBackups on catalogs of 50, 200 and 400 full backups of 40
//      files against one read of the catalog, one plain parse of it and one
//      stat per saved copy (goal: <= 1.5 x, linear in the catalog's size).
// Usage: bench_media [--runs N] [--mib M] [--tapes MiB,MiB,...] [--skip tape,memory,copy,catalog]
// (defaults 5 runs, a 512 MiB file, tapes 512,2048). Works in a temporary folder.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/support/run_stats.h"
#include "media/backup_catalog.h"
#include "media/tape_drive.h"
#include "platform/files.h"
#include "platform/profile_cache.h"
#include "zanchecksum/saved_sum.h"

namespace {

using benchsupport::Clock;
using benchsupport::Format;
using benchsupport::Ratios;
using benchsupport::RunStats;
using benchsupport::SecondsSince;
using benchsupport::ShellQuoted;
using benchsupport::Summarize;

constexpr uint32_t kBlock = 512;
constexpr uint64_t kMiB = 1 << 20;
constexpr const char* kTargetDate = "2026-1-2,3:4:5";

// The bytes of a file on the bench's tapes: a word pattern that neither
// compresses away nor repeats from block to block.
uint64_t PatternWord(uint64_t offset) { return (offset / 8 + 1) * 0x9E3779B97F4A7C15ull; }

void FillPattern(char* out, uint64_t offset, size_t count) {
    for (size_t i = 0; i < count; i += 8) {
        const uint64_t w = PatternWord(offset + i);
        std::memcpy(out + i, &w, std::min<size_t>(8, count - i));
    }
}

// Returns true when the file at path holds size bytes of the pattern.
bool HoldsPattern(const std::string& path, uint64_t size) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<char> got(kMiB), want(kMiB);
    uint64_t done = 0;
    bool same = true;
    for (ssize_t n; same && (n = read(fd, got.data(), got.size())) > 0;
         done += static_cast<uint64_t>(n)) {
        FillPattern(want.data(), done, static_cast<size_t>(n));
        same = std::memcmp(got.data(), want.data(), static_cast<size_t>(n)) == 0;
    }
    close(fd);
    return same && done == size;
}

// Writes a SIMH tape image through a large buffer.
class TapeImageFile {
  public:
    explicit TapeImageFile(const std::string& path)
        : m_fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
        m_buffer.reserve(8 * kMiB);
    }
    ~TapeImageFile() {
        if (m_fd >= 0) close(m_fd);
    }
    void Word(uint32_t w) {
        for (int i = 0; i < 4; ++i) m_buffer.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
        if (m_buffer.size() >= 8 * kMiB - 2 * kBlock) Flush();
    }
    // One block of B bytes: content, then zero bytes.
    void Block(std::string_view content) {
        Word(kBlock);
        const size_t at = m_buffer.size();
        m_buffer.resize(at + kBlock, '\0');
        std::memcpy(m_buffer.data() + at, content.data(), std::min<size_t>(content.size(), kBlock));
        Word(kBlock);
    }
    void Setmark() { Word(0x704B4D53); }
    void Filemark() { Word(0); }
    void BackupHeader(uint32_t kind, uint16_t day, uint16_t hour) {
        std::string block;
        for (uint16_t field : {uint16_t{2026}, uint16_t{1}, uint16_t{0}, day, hour, uint16_t{4},
                               uint16_t{5}, uint16_t{0}}) {
            block.push_back(static_cast<char>(field & 0xFF));
            block.push_back(static_cast<char>(field >> 8));
        }
        for (int i = 0; i < 4; ++i) block.push_back(static_cast<char>((kind >> (8 * i)) & 0xFF));
        Block(block);
    }
    // A file header block, size / B + 1 data blocks of the pattern and the
    // sum block after them, as zanbackup writes a file.
    void File(const std::string& path, uint64_t size) {
        std::string header = path + '\0';
        for (int i = 0; i < 4; ++i) header.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
        Block(header);
        char data[kBlock];
        zantir::SavedSum sum;
        for (uint64_t done = 0;; done += kBlock) {
            const size_t take = static_cast<size_t>(std::min<uint64_t>(kBlock, size - done));
            std::memset(data, 0, sizeof data);
            FillPattern(data, done, take);
            sum.Add(std::span<const char>(data, take));
            Block(std::string_view(data, kBlock));
            if (take < kBlock) break;
        }
        zantir::FormatTapeSumBlock(sum, std::span<char>(data, kBlock));
        Block(std::string_view(data, kBlock));
    }
    // Returns true when every byte reached the disk.
    bool Close() {
        Flush();
        const bool ok = m_ok && fsync(m_fd) == 0;
        close(m_fd);
        m_fd = -1;
        return ok;
    }

  private:
    void Flush() {
        if (m_fd < 0 ||
            write(m_fd, m_buffer.data(), m_buffer.size()) != static_cast<ssize_t>(m_buffer.size()))
            m_ok = false;
        m_buffer.clear();
    }
    int m_fd;
    bool m_ok = true;
    std::vector<char> m_buffer;
};

// Writes a tape of about tapeBytes: the label, full backups of other files
// filling the tape, and last a data-file backup of the file of fileBytes to
// be restored at target. Returns true when written.
bool WriteTape(const std::string& image, uint64_t tapeBytes, uint64_t fileBytes,
               const std::string& target) {
    TapeImageFile out(image);
    out.Block(std::string("ZANTIR_TAPE") + '\0');
    out.Setmark();
    const uint64_t onTape = fileBytes / kBlock * (kBlock + 8);
    uint64_t filler = tapeBytes > onTape + 2 * kMiB ? tapeBytes - onTape : 0;
    for (uint16_t day = 1; filler > 0; ++day) {
        out.BackupHeader(0, 1, day);
        for (int f = 0; f < 4 && filler > 0; ++f) {
            if (f > 0) out.Filemark();
            const uint64_t size = std::min<uint64_t>(filler / (kBlock + 8) * kBlock, 1024 * kMiB);
            out.File("/bench/elsewhere/day" + std::to_string(day) + "_" + std::to_string(f), size);
            filler -= std::min(filler, size / kBlock * (kBlock + 8) + kBlock + 8);
        }
        out.Setmark();
    }
    out.BackupHeader(1, 2, 3);
    out.File(target, fileBytes);
    out.Setmark();
    return out.Close();
}

// What a data-file restore from tape does: the selection dialog opens the
// drive, loads, checks the label and reads the catalog (scan); the restore
// then positions and restores on the drive it left open. Returns 0 or the
// failing code, with the time of each part.
uint32_t RestoreFromTape(const std::string& target, double& scanSeconds, double& restoreSeconds) {
    auto start = Clock::now();
    media::CTapeDrive drive("\\\\.\\TAPE0");
    uint32_t rc = drive.Open();
    if (rc == 0) rc = drive.Prepare();
    if (rc == 0 && !drive.HasBackupLabel()) rc = platform::kTapeInvalidData;
    if (rc == 0) rc = drive.ReadCatalog(media::kDataFileBackup, target, nullptr);
    scanSeconds = SecondsSince(start);
    start = Clock::now();
    if (rc == 0) rc = drive.RestoreBackup(media::kDataFileBackup, kTargetDate, nullptr);
    restoreSeconds = SecondsSince(start);
    return rc;
}

struct Options {
    int runs = 5;
    uint64_t mib = 512;
    std::vector<uint64_t> tapesMiB = {512, 2048};
    std::string skip;
};

bool TapeRestore(const std::string& folder, const Options& o, long& peakKiB) {
    const uint64_t size = o.mib * kMiB;
    const std::string image = folder + "/tape.tap";
    const std::string target = folder + "/restored.zan";
    const std::string ddOut = folder + "/dd.out";
    if (!WriteTape(image, size, size, target)) return false;
    setenv("ZANTIR_TAPE0", image.c_str(), 1);
    const std::string dd = "dd if=" + ShellQuoted(image) + " of=" + ShellQuoted(ddOut) +
                           " bs=1M conv=fsync status=none";
    const std::string ddRead = "dd if=" + ShellQuoted(image) + " of=/dev/null bs=1M status=none";
    std::vector<double> ddTimes, ddReadTimes, restoreTimes, scanTimes, totalTimes;
    bool ok = true;
    peakKiB = 0;
    for (int run = 0; run < o.runs; ++run) {
        ddReadTimes.push_back(benchsupport::TimeShell(ddRead, ok));
        // Which goes first alternates, so that a drift of the disk hurts neither.
        for (int turn = 0; turn < 2; ++turn) {
            if ((run + turn) % 2 == 0) {
                ddTimes.push_back(benchsupport::TimeShell(dd, ok));
                std::filesystem::remove(ddOut);
                continue;
            }
            std::filesystem::remove(target);
            malloc_trim(0);
            benchsupport::ResetPeakResident();
            double scan = 0, restore = 0;
            const uint32_t rc = RestoreFromTape(target, scan, restore);
            peakKiB = std::max(peakKiB, benchsupport::PeakResidentKiB());
            scanTimes.push_back(scan);
            restoreTimes.push_back(restore);
            totalTimes.push_back(scan + restore);
            if (rc != 0 || (run == 0 && !HoldsPattern(target, size))) {
                std::printf("  restore failed: %u\n", rc);
                ok = false;
            }
        }
    }
    std::filesystem::remove(target);
    const RunStats r = Summarize(restoreTimes), d = Summarize(ddTimes);
    const RunStats sc = Summarize(scanTimes), dr = Summarize(ddReadTimes);
    const RunStats t = Summarize(totalTimes);
    std::printf(
        "1. data-file restore of %ju MiB from a tape image, B = %u (%d runs; s, min / "
        "median / max)\n",
        static_cast<uintmax_t>(o.mib), kBlock, o.runs);
    std::printf("   baseline: dd if=image of=file bs=1M conv=fsync of the %.0f MiB image\n",
                static_cast<double>(std::filesystem::file_size(image)) / kMiB);
    std::printf("   restore (RestoreBackup on the drive the dialog left open): %s\n",
                Format(r).c_str());
    std::printf("   dd conv=fsync:                                             %s\n",
                Format(d).c_str());
    std::printf("   ratio dd / restore: %.2f of the medians; per run %s   (goal >= 0.95)%s\n",
                d.median / r.median, Format(Summarize(Ratios(ddTimes, restoreTimes)), 1, 2).c_str(),
                ok ? "" : "   FAILED");
    std::printf("   the dialog's scan before it (open, load, label, ReadCatalog): %s\n",
                Format(sc).c_str());
    std::printf("     baseline: dd if=image of=/dev/null bs=1M, %s; ratio %.2f of the medians\n",
                Format(dr).c_str(), dr.median / sc.median);
    std::printf(
        "   scan and restore together: %s; ratio dd conv=fsync / both %.2f of the medians; "
        "per run %s\n",
        Format(t).c_str(), d.median / t.median,
        Format(Summarize(Ratios(ddTimes, totalTimes)), 1, 2).c_str());
    std::filesystem::remove(image);
    return ok;
}

bool TapeMemory(const std::string& folder, const Options& o, long peakAtTiming) {
    const uint64_t size = o.mib * kMiB;
    std::printf(
        "2. peak resident memory of the restore of the %ju MiB file (the process's "
        "VmHWM, reset before)\n",
        static_cast<uintmax_t>(o.mib));
    malloc_trim(0);
    std::printf("   baseline: the process's resident memory before the restore, %.1f MiB\n",
                static_cast<double>(benchsupport::ResidentKiB()) / 1024);
    bool ok = true;
    for (uint64_t tapeMiB : o.tapesMiB) {
        long peak = 0;
        double seconds = 0;
        if (tapeMiB == o.mib && peakAtTiming > 0) {
            peak = peakAtTiming;
        } else {
            const std::string image = folder + "/tape.tap";
            const std::string target = folder + "/restored.zan";
            if (!WriteTape(image, tapeMiB * kMiB, size, target)) return false;
            setenv("ZANTIR_TAPE0", image.c_str(), 1);
            // The bench's own freed memory is handed back first, so that the
            // peak is what is resident during the restore.
            malloc_trim(0);
            benchsupport::ResetPeakResident();
            double scan = 0, restore = 0;
            const uint32_t rc = RestoreFromTape(target, scan, restore);
            seconds = scan + restore;
            peak = benchsupport::PeakResidentKiB();
            if (rc != 0 || !HoldsPattern(target, size)) {
                std::printf("   restore failed: %u\n", rc);
                ok = false;
            }
            std::filesystem::remove(target);
            std::filesystem::remove(image);
        }
        std::printf("   tape of %5ju MiB: peak %.1f MiB   (goal < 32 MiB)",
                    static_cast<uintmax_t>(tapeMiB), static_cast<double>(peak) / 1024);
        if (seconds > 0) std::printf("   scan and restore %.3f s", seconds);
        std::printf("\n");
    }
    return ok;
}

bool Copy(const std::string& folder, const Options& o) {
    const uint64_t size = o.mib * kMiB;
    const std::string source = folder + "/saved.zan";
    {
        const int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::vector<char> chunk(kMiB);
        for (uint64_t done = 0; done < size; done += kMiB) {
            FillPattern(chunk.data(), done, kMiB);
            if (write(fd, chunk.data(), kMiB) != static_cast<ssize_t>(kMiB)) break;
        }
        fsync(fd);
        close(fd);
    }
    // What zanbackup recorded for it: the pattern's length and checksum.
    zantir::SavedSum saved;
    {
        std::vector<char> chunk(kMiB);
        for (uint64_t done = 0; done < size; done += kMiB) {
            FillPattern(chunk.data(), done, kMiB);
            saved.Add(std::span<const char>(chunk.data(), kMiB));
        }
    }
    const std::string viaCp = folder + "/cp.zan";
    const std::string viaCopy = folder + "/copy.zan";
    const std::string cpSync =
        "cp " + ShellQuoted(source) + " " + ShellQuoted(viaCp) + " && sync " + ShellQuoted(viaCp);
    std::vector<double> cpTimes, copyTimes, checkedTimes;
    bool ok = true;
    for (int run = 0; run < o.runs; ++run) {
        // The three take turns in an order that moves on every run.
        for (int turn = 0; turn < 3; ++turn) {
            const int which = (run + turn) % 3;
            if (which == 0) {
                cpTimes.push_back(benchsupport::TimeShell(cpSync, ok));
                std::filesystem::remove(viaCp);
                continue;
            }
            const auto start = Clock::now();
            const int rc = which == 1 ? platform::CopyFileReplace(source, viaCopy)
                                      : platform::CopyFileReplace(source, viaCopy, {}, saved);
            (which == 1 ? copyTimes : checkedTimes).push_back(SecondsSince(start));
            if (rc != 0 || (run == 0 && !HoldsPattern(viaCopy, size))) ok = false;
            std::filesystem::remove(viaCopy);
        }
    }
    std::filesystem::remove(source);
    const RunStats c = Summarize(copyTimes), p = Summarize(cpTimes), k = Summarize(checkedTimes);
    std::printf("3. CopyFileReplace of a %ju MiB saved copy (%d runs, s, min / median / max)\n",
                static_cast<uintmax_t>(o.mib), o.runs);
    std::printf("   baseline: cp of the file, then sync of the copy\n");
    std::printf("   CopyFileReplace: %s\n   checked copy:    %s\n   cp + sync:       %s\n",
                Format(c).c_str(), Format(k).c_str(), Format(p).c_str());
    std::printf(
        "   ratio (cp + sync) / CopyFileReplace: %.2f of the medians; per run %s   "
        "(goal >= 0.95)%s\n",
        p.median / c.median, Format(Summarize(Ratios(cpTimes, copyTimes)), 1, 2).c_str(),
        ok ? "" : "   FAILED");
    std::printf(
        "   ratio (cp + sync) / checked copy (a folder restore): %.2f of the medians; per run %s"
        "   (goal >= 0.9)\n",
        p.median / k.median, Format(Summarize(Ratios(cpTimes, checkedTimes)), 1, 2).c_str());
    return ok;
}

// The least a full-backup selection must do: read the catalog, split it into
// sections and key=value lines, and test every saved copy once.
size_t CatalogBaseline(const std::string& catalogPath) {
    std::string text;
    const int fd = open(catalogPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return 0;
    text.resize(static_cast<size_t>(st.st_size));
    const ssize_t n = read(fd, text.data(), text.size());
    close(fd);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    std::vector<std::string_view> copies;
    std::string_view t(text);
    bool inBackupSection = false;
    for (size_t pos = 0; pos < t.size();) {
        size_t nl = t.find('\n', pos);
        if (nl == std::string_view::npos) nl = t.size();
        const std::string_view line = t.substr(pos, nl - pos);
        pos = nl + 1;
        if (line.empty()) continue;
        if (line.front() == '[') {
            inBackupSection = line == "[BACKUP]";
            continue;
        }
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos && !inBackupSection) copies.push_back(line.substr(eq + 1));
    }
    size_t existing = 0;
    std::string path;
    for (std::string_view copy : copies) {
        path.assign(copy);
        struct stat cst {};
        if (stat(path.c_str(), &cst) == 0 && !S_ISDIR(cst.st_mode)) ++existing;
    }
    return existing;
}

bool Catalog(const std::string& folder, const Options& o) {
    constexpr int kFiles = 40;
    const int sizes[] = {50, 200, 400};
    std::vector<std::string> dataFiles, logFiles = {"/db/log1.zan", "/db/log2.zan"},
                                        ctlFiles = {"/db/ctl1.zan", "/db/ctl2.zan"};
    for (int f = 0; f < kFiles - 4; ++f)
        dataFiles.push_back("/db/data" + std::to_string(f) + ".zan");
    std::vector<std::string> all = dataFiles;
    all.insert(all.end(), logFiles.begin(), logFiles.end());
    all.insert(all.end(), ctlFiles.begin(), ctlFiles.end());
    const std::string copiesFolder = folder + "/copies";
    std::filesystem::create_directories(copiesFolder);
    for (int b = 1; b <= sizes[2]; ++b) {
        for (size_t f = 0; f < all.size(); ++f)
            std::ofstream(copiesFolder + "/B" + std::to_string(b) + "_" + std::to_string(f))
                .put('x');
    }
    std::printf(
        "4. SelectFullBackups, N full backups x %d files (%d runs, ms, min / median / max)\n",
        kFiles, o.runs);
    std::printf(
        "   baseline: one read of the catalog, one plain parse of its lines and one stat "
        "per saved copy\n");
    bool ok = true;
    double firstPerBackup = 0;
    for (const int n : sizes) {
        const std::string catalogFolder = folder + "/catalog" + std::to_string(n);
        std::filesystem::create_directories(catalogFolder);
        std::string entries = "[BACKUP]\nNEXT=" + std::to_string(n + 1) + "\n";
        std::string sections;
        for (int b = 1; b <= n; ++b) {
            const std::string key = "BACKUP" + std::to_string(b);
            entries += key + "=FULL 2026-1-" + std::to_string(b % 28 + 1) + ",0:0:0 full backup\n";
            sections += "\n[" + key + "]\n";
            for (size_t f = 0; f < all.size(); ++f)
                sections += all[f] + "=" + copiesFolder + "/B" + std::to_string(b) + "_" +
                            std::to_string(f) + "\n";
        }
        const std::string catalogPath = catalogFolder + "/vsbackup.ini";
        std::ofstream(catalogPath) << entries << sections;
        // A file changed within the last two seconds is read afresh by every
        // look-up (its time stamps cannot yet tell a rewrite apart); a
        // catalog is older than that when a dialog reads it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        const media::CBackupCatalog catalog(catalogFolder);
        std::vector<double> selectTimes, baseTimes, warmTimes;
        for (int run = 0; run < o.runs; ++run) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((run + turn) % 2 == 0) {
                    const auto start = Clock::now();
                    const size_t existing = CatalogBaseline(catalogPath);
                    baseTimes.push_back(SecondsSince(start));
                    if (existing != static_cast<size_t>(n) * kFiles) ok = false;
                    continue;
                }
                // The selection reads and parses the catalog afresh, as the baseline does.
                platform::ProfileCache::Instance().Forget(catalog.Path());
                auto start = Clock::now();
                size_t offered = catalog.SelectFullBackups(dataFiles, logFiles, ctlFiles).size();
                selectTimes.push_back(SecondsSince(start));
                if (offered != static_cast<size_t>(n)) ok = false;
                start = Clock::now();
                offered = catalog.SelectFullBackups(dataFiles, logFiles, ctlFiles).size();
                warmTimes.push_back(SecondsSince(start));
                if (offered != static_cast<size_t>(n)) ok = false;
            }
        }
        const RunStats s = Summarize(selectTimes), b = Summarize(baseTimes);
        if (firstPerBackup == 0) firstPerBackup = s.median / n;
        std::printf("   N = %3d: SelectFullBackups %s   (parsed file reused: %s)\n", n,
                    Format(s, 1e3, 2).c_str(), Format(Summarize(warmTimes), 1e3, 2).c_str());
        std::printf("            baseline          %s\n", Format(b, 1e3, 2).c_str());
        std::printf(
            "            ratio select / baseline: %.2f of the medians; per run %s   (goal "
            "<= 1.5); time per backup %.1f us (x%.2f of N = 50)%s\n",
            s.median / b.median, Format(Summarize(Ratios(selectTimes, baseTimes)), 1, 2).c_str(),
            s.median / n * 1e6, s.median / n / firstPerBackup, ok ? "" : "   FAILED");
    }
    return ok;
}

std::vector<uint64_t> ParseList(const char* text) {
    std::vector<uint64_t> values;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        values.push_back(std::strtoull(p, &end, 10));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p) break;
    }
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--runs") {
            o.runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (flag == "--mib") {
            o.mib = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (flag == "--tapes") {
            o.tapesMiB = ParseList(argv[i + 1]);
        } else if (flag == "--skip") {
            o.skip = argv[i + 1];
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (o.mib == 0 || o.mib > 4095) {
        std::fprintf(stderr, "--mib: 1 to 4095\n");
        return 2;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_media_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = pattern;
    const auto wanted = [&](const char* part) { return o.skip.find(part) == std::string::npos; };
    bool ok = true;
    long peak = 0;
    if (wanted("tape")) ok = TapeRestore(folder, o, peak) && ok;
    if (wanted("memory")) ok = TapeMemory(folder, o, peak) && ok;
    if (wanted("copy")) ok = Copy(folder, o) && ok;
    if (wanted("catalog")) ok = Catalog(folder, o) && ok;
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
