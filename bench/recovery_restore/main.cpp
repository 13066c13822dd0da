// Speed of the full restore against the same job done at its physical limit,
// measured in the same run, min / median / max of 5 interleaved runs:
//   1. RestoreFullBackup from a backup folder of 4 data files of 128 MiB, 2 log
//      files of 16 MiB and 2 control files of 64 KiB, with a progress window
//      that computes its figures, against cp of the same files followed by a
//      sync of the copies (goal: ratio at least 0.9);
//   2. RestoreFullBackup of the same backup from a tape image at B = 512, on
//      the drive the selection dialog leaves open with its catalog read,
//      against dd bs=1M conv=fsync of the image into one file (goal: at least
//      0.9), and the process's peak resident memory during the tape restore
//      (goal: below 32 MiB); and the selection dialog's scan of the tape (open,
//      load, ReadCatalog) with the restore, against the same dd (goal: at
//      least 1.0).
// Usage: bench_recovery_restore [folder [data MiB]]   (default: the temporary
// folder, 128). Works in a new folder inside it, removed at the end.
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/run_stats.h"
#include "platform/profile.h"
#include "recovery/recovery_db.h"
#include "tests/support/scripted_recovery_ports.h"
#include "tests/support/scripted_user.h"

namespace {

using benchsupport::Clock;
using benchsupport::Format;
using benchsupport::Ratios;
using benchsupport::RunStats;
using benchsupport::Summarize;

constexpr int kRuns = 5;
constexpr uint32_t kBlock = 512;

double Seconds(Clock::time_point start) { return benchsupport::SecondsSince(start); }

// The database's files and their sizes.
struct BenchFile {
    std::string name;
    uint64_t size;
};

std::vector<BenchFile> Layout(uint64_t dataMiB) {
    std::vector<BenchFile> files;
    for (int i = 1; i <= 4; ++i)
        files.push_back({"data" + std::to_string(i) + ".zan", dataMiB << 20});
    for (int i = 1; i <= 2; ++i) files.push_back({"log" + std::to_string(i) + ".zan", 16u << 20});
    for (int i = 1; i <= 2; ++i) files.push_back({"ctl" + std::to_string(i) + ".zan", 64u << 10});
    return files;
}

// Writes size bytes of a pattern that neither compresses away nor repeats by block.
void WritePattern(const std::string& path, uint64_t size, unsigned seed) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> chunk(1 << 20);
    for (uint64_t done = 0; done < size; done += chunk.size()) {
        for (size_t i = 0; i < chunk.size(); i += 8)
            chunk[i] = static_cast<char>(((done + i) * 2654435761u + seed) >> 24);
        out.write(chunk.data(),
                  static_cast<std::streamsize>(std::min<uint64_t>(chunk.size(), size - done)));
    }
}

void PutLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Writes tape image records.
class ImageWriter {
  public:
    explicit ImageWriter(const std::string& path)
        : m_out(path, std::ios::binary | std::ios::trunc) {}
    void Block(std::string block) {
        block.resize(kBlock, '\0');
        std::string framed;
        PutLe32(framed, kBlock);
        framed += block;
        PutLe32(framed, kBlock);
        m_out.write(framed.data(), static_cast<std::streamsize>(framed.size()));
    }
    void Mark(uint32_t word) {
        std::string w;
        PutLe32(w, word);
        m_out.write(w.data(), 4);
    }

  private:
    std::ofstream m_out;
};

// Writes a tape with the label and one full backup of the saved copies, to
// be restored to targets.
void WriteTape(const std::string& image, const std::vector<std::string>& copies,
               const std::vector<std::string>& targets) {
    constexpr uint32_t kFilemark = 0;
    constexpr uint32_t kSetmark = 0x704B4D53;
    ImageWriter out(image);
    out.Block(std::string("ZANTIR_TAPE") + '\0');
    out.Mark(kSetmark);
    std::string header;
    const uint16_t kFields[] = {2026, 1, 0, 2, 3, 4, 5, 0};
    for (const uint16_t field : kFields) {
        header.push_back(static_cast<char>(field & 0xFF));
        header.push_back(static_cast<char>(field >> 8));
    }
    PutLe32(header, 0);  // a full backup
    out.Block(header);
    std::vector<char> data(kBlock);
    for (size_t f = 0; f < copies.size(); ++f) {
        if (f > 0) out.Mark(kFilemark);
        std::ifstream in(copies[f], std::ios::binary);
        const uint64_t size = std::filesystem::file_size(copies[f]);
        std::string fileHeader = targets[f] + '\0';
        PutLe32(fileHeader, static_cast<uint32_t>(size));
        out.Block(fileHeader);
        for (uint64_t done = 0;; done += kBlock) {
            const size_t take = static_cast<size_t>(std::min<uint64_t>(kBlock, size - done));
            std::fill(data.begin(), data.end(), '\0');
            in.read(data.data(), static_cast<std::streamsize>(take));
            out.Block(std::string(data.data(), kBlock));
            if (take < kBlock) break;
        }
    }
    out.Mark(kSetmark);
}

void Settle(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

std::string Quoted(const std::string& path) { return benchsupport::ShellQuoted(path); }

double RunCommand(const std::string& command) {
    bool ok = true;
    return benchsupport::TimeShell(command, ok);
}

void RemoveAll(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) std::filesystem::remove(p);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string base = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const uint64_t dataMiB = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 128;
    std::string pattern = base + "/zrbench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string work = pattern;
    const std::string bk = work + "/bk";
    const std::string dbf = work + "/db";
    const std::string cpf = work + "/cp";
    std::filesystem::create_directories(bk);
    std::filesystem::create_directories(dbf);
    std::filesystem::create_directories(cpf);

    // The backup folder with its catalog, and the settings that name it.
    const std::vector<BenchFile> layout = Layout(dataMiB);
    std::vector<std::string> copies, targets, cpTargets;
    std::string catalog = "[BACKUP]\nNEXT=2\nBACKUP1=FULL 2026-1-2,3:4:5 bench\n[BACKUP1]\n";
    uint64_t total = 0;
    for (size_t i = 0; i < layout.size(); ++i) {
        copies.push_back(bk + "/BACKUP1_" + layout[i].name);
        targets.push_back(dbf + "/" + layout[i].name);
        cpTargets.push_back(cpf + "/" + layout[i].name);
        WritePattern(copies.back(), layout[i].size, static_cast<unsigned>(i));
        Settle(copies.back());
        catalog += targets.back() + "=" + copies.back() + "\n";
        total += layout[i].size;
    }
    std::ofstream(bk + "/vsbackup.ini") << catalog;
    const std::string image = work + "/tape.tap";
    WriteTape(image, copies, targets);
    Settle(image);
    const std::string ddTarget = work + "/dd.out";
    setenv("ZANTIR_TAPE0", image.c_str(), 1);

    testsupport::ScriptedApp app;
    app.settingsFile = work + "/qmtl.ini";
    if (!platform::WriteProfileString("BACKUP", "FULLBACK", bk, app.settingsFile)) {
        std::fprintf(stderr, "cannot write %s\n", app.settingsFile.c_str());
        return 1;
    }
    recovery::RunState state;
    testsupport::ScriptedRecoveryPorts ports(state);
    recovery::CRecoveryDb rdb(app.user, ports, nullptr, "", db::DefaultClientLibrary(), &state);
    rdb.m_arrDataFiles.assign(targets.begin(), targets.begin() + 4);
    rdb.m_arrLogFiles.assign(targets.begin() + 4, targets.begin() + 6);
    rdb.m_arrLogGroups = {1, 2};
    rdb.m_arrCtlFiles.assign(targets.begin() + 6, targets.end());

    std::printf("backup: %zu files, %.0f MiB; tape image %.0f MiB at B = %u\n", layout.size(),
                static_cast<double>(total) / (1 << 20),
                static_cast<double>(std::filesystem::file_size(image)) / (1 << 20), kBlock);

    // 1. From the folder, against cp of each file then sync of the copies.
    std::string cpCommand;
    std::string syncCommand = "sync";
    for (size_t i = 0; i < copies.size(); ++i) {
        cpCommand += (i ? " && cp " : "cp ") + Quoted(copies[i]) + " " + Quoted(cpTargets[i]);
        syncCommand += " " + Quoted(cpTargets[i]);
    }
    cpCommand += " && " + syncCommand;
    ports.fullBackup = [&](recovery::FullBackupChoice& c) {
        c.m_source = recovery::BackupSource::kFolder;
        c.m_arrDataSrc.assign(copies.begin(), copies.begin() + 4);
        c.m_arrLogSrc.assign(copies.begin() + 4, copies.begin() + 6);
        c.m_arrCtlSrc.assign(copies.begin() + 6, copies.end());
        return true;
    };
    std::vector<double> folderTimes, cpTimes;
    bool folderOk = true;
    for (int run = 0; run < kRuns; ++run) {
        // The baseline goes first in even runs, last in odd ones, so that a
        // drift of the disk hurts neither.
        if (run % 2 == 0) {
            RemoveAll(cpTargets);
            cpTimes.push_back(RunCommand(cpCommand));
        }
        RemoveAll(targets);
        ports.steps.clear();
        const auto start = Clock::now();
        folderOk = rdb.RestoreFullBackup() && folderOk;
        folderTimes.push_back(Seconds(start));
        const bool figures = ports.steps.size() == layout.size() + 1 && ports.steps[0].percent >= 0;
        folderOk = folderOk && figures;
        if (run % 2 == 1) {
            RemoveAll(cpTargets);
            cpTimes.push_back(RunCommand(cpCommand));
        }
    }
    RemoveAll(cpTargets);
    const RunStats folderTime = Summarize(folderTimes);
    const RunStats cpTime = Summarize(cpTimes);
    std::printf("1. full restore from a folder (%d runs; s, min / median / max)\n", kRuns);
    std::printf("   baseline: cp of each saved copy to its place, then sync of the copies\n");
    std::printf("   RestoreFullBackup: %s (%.0f MiB/s at the median)\n", Format(folderTime).c_str(),
                static_cast<double>(total) / (1 << 20) / folderTime.median);
    std::printf("   cp + sync:         %s\n", Format(cpTime).c_str());
    std::printf(
        "   ratio (cp + sync) / restore: %.2f of the medians; per run %s   (goal >= 0.9)%s\n",
        cpTime.median / folderTime.median,
        Format(Summarize(Ratios(cpTimes, folderTimes)), 1, 2).c_str(),
        folderOk ? "" : "   RESTORE FAILED");

    // 2. From tape, against dd of the image into one file with fsync.
    const std::string ddCommand =
        "dd if=" + Quoted(image) + " of=" + Quoted(ddTarget) + " bs=1M conv=fsync status=none";
    std::vector<double> tapeTimes, ddTimes, scanTimes, bothTimes;
    long peakKiB = 0;
    long residentKiB = 0;
    bool tapeOk = true;
    const bool peakReset = benchsupport::ResetPeakResident();
    for (int run = 0; run < kRuns; ++run) {
        if (run % 2 == 0) {
            ddTimes.push_back(RunCommand(ddCommand));
            std::filesystem::remove(ddTarget);
        }
        RemoveAll(targets);
        // What the dialog leaves: the drive open and its catalog read.
        const auto scanStart = Clock::now();
        auto drive = std::make_unique<media::CTapeDrive>("\\\\.\\TAPE0");
        std::string date = "2026-1-2,3:4:5";
        const bool scanned = drive->Open() == 0 && drive->Prepare() == 0 &&
                             drive->ReadCatalog(media::kFullBackup, "", nullptr) == 0;
        scanTimes.push_back(Seconds(scanStart));
        if (!scanned) {
            std::printf("  the tape cannot be read\n");
            tapeOk = false;
            break;
        }
        ports.fullBackup = [&](recovery::FullBackupChoice& c) {
            c.m_source = recovery::BackupSource::kTape;
            c.m_strFolder = date;
            c.m_tape = std::move(drive);
            return true;
        };
        // The bench's own freed memory is handed back first, so that the peak
        // is what is resident during the restore.
        malloc_trim(0);
        benchsupport::ResetPeakResident();
        const long residentBefore = benchsupport::ResidentKiB();
        const auto start = Clock::now();
        tapeOk = rdb.RestoreFullBackup() && tapeOk;
        tapeTimes.push_back(Seconds(start));
        bothTimes.push_back(scanTimes.back() + tapeTimes.back());
        peakKiB = std::max(peakKiB, benchsupport::PeakResidentKiB());
        residentKiB = std::max(residentKiB, residentBefore);
        if (run % 2 == 1) {
            ddTimes.push_back(RunCommand(ddCommand));
            std::filesystem::remove(ddTarget);
        }
    }
    std::filesystem::remove(ddTarget);
    const RunStats tapeTime = Summarize(tapeTimes);
    const RunStats ddTime = Summarize(ddTimes);
    std::printf("2. full restore from a tape image at B = %u (%d runs; s, min / median / max)\n",
                kBlock, kRuns);
    std::printf("   baseline: dd if=image of=file bs=1M conv=fsync of the whole image\n");
    std::printf("   RestoreFullBackup: %s (%.0f MiB/s at the median)\n", Format(tapeTime).c_str(),
                static_cast<double>(total) / (1 << 20) / tapeTime.median);
    std::printf("   dd conv=fsync:     %s\n", Format(ddTime).c_str());
    std::printf("   ratio dd / restore: %.2f of the medians; per run %s   (goal >= 0.9)%s\n",
                ddTime.median / tapeTime.median,
                Format(Summarize(Ratios(ddTimes, tapeTimes)), 1, 2).c_str(),
                tapeOk ? "" : "   RESTORE FAILED");
    const RunStats scanTime = Summarize(scanTimes);
    const RunStats bothTime = Summarize(bothTimes);
    std::printf("   the dialog's scan before it (open, load, ReadCatalog): %s\n",
                Format(scanTime).c_str());
    std::printf(
        "   scan and restore together: %s; ratio dd / both %.2f of the medians; per run %s   "
        "(goal >= 1.0)\n",
        Format(bothTime).c_str(), ddTime.median / bothTime.median,
        Format(Summarize(Ratios(ddTimes, bothTimes)), 1, 2).c_str());
    std::printf(
        "   peak resident memory during the tape restore: %.1f MiB, with %.1f MiB resident "
        "before it   (goal < 32 MiB)%s\n",
        static_cast<double>(peakKiB) / 1024, static_cast<double>(residentKiB) / 1024,
        peakReset ? "" : "   (peak not reset: since the start of the process)");

    std::filesystem::remove_all(work);
    return folderOk && tapeOk ? 0 : 1;
}
