// Speed of the full restore against plain baselines measured in the same run,
// medians of 5 interleaved runs:
//   1. RestoreFullBackup from a backup folder of 4 data files of 128 MiB, 2 log
//      files of 16 MiB and 2 control files of 64 KiB, with a progress window
//      that computes its figures, against cp of the same files followed by a
//      sync of the copies (goal: ratio at least 0.9);
//   2. RestoreFullBackup of the same backup from a tape image at B = 512,
//      against dd bs=1M conv=fsync of the image into one file (goal: at least
//      0.9), and the process's peak resident memory during the tape restore
//      (goal: below 32 MiB).
// Usage: bench_recovery_restore [folder [data MiB]]   (default: the temporary
// folder, 128). Works in a new folder inside it, removed at the end.
#include <fcntl.h>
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

#include "platform/profile.h"
#include "recovery/recovery_db.h"
#include "tests/support/scripted_recovery_ports.h"
#include "tests/support/scripted_user.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr uint32_t kBlock = 512;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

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
    for (uint16_t field : {2026, 1, 0, 2, 3, 4, 5, 0}) {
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

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

double RunCommand(const std::string& command) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) std::printf("  failed: %s\n", command.c_str());
    return Seconds(start);
}

// Returns the process's peak resident memory in KiB since the last reset.
long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Starts a new peak of the resident memory; returns false where the system cannot.
bool ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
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
    platform::WriteProfileString("BACKUP", "FULLBACK", bk, app.settingsFile);
    recovery::RunState state;
    testsupport::ScriptedRecoveryPorts ports(state);
    recovery::CRecoveryDb rdb(db::DefaultClientLibrary(), &state);
    rdb.m_pPorts = &ports;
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
        c.m_nSource = recovery::SourceFolder;
        c.m_arrDataSrc.assign(copies.begin(), copies.begin() + 4);
        c.m_arrLogSrc.assign(copies.begin() + 4, copies.begin() + 6);
        c.m_arrCtlSrc.assign(copies.begin() + 6, copies.end());
        return true;
    };
    std::vector<double> folderTimes, cpTimes;
    bool folderOk = true;
    for (int run = 0; run < kRuns; ++run) {
        RemoveAll(cpTargets);
        cpTimes.push_back(RunCommand(cpCommand));
        RemoveAll(targets);
        ports.steps.clear();
        const auto start = Clock::now();
        folderOk = rdb.RestoreFullBackup() && folderOk;
        folderTimes.push_back(Seconds(start));
        const bool figures = ports.steps.size() == layout.size() + 1 && ports.steps[0].percent >= 0;
        folderOk = folderOk && figures;
    }
    RemoveAll(cpTargets);
    const double folderTime = Median(folderTimes);
    const double cpTime = Median(cpTimes);
    std::printf(
        "full restore from a folder: %.3f s (%.0f MiB/s); cp of the files then sync of "
        "the copies: %.3f s\n",
        folderTime, static_cast<double>(total) / (1 << 20) / folderTime, cpTime);
    std::printf("  ratio (cp + sync) / restore:  %.2f   (goal >= 0.9)%s\n", cpTime / folderTime,
                folderOk ? "" : "   RESTORE FAILED");

    // 2. From tape, against dd of the image into one file with fsync.
    const std::string ddCommand =
        "dd if=" + Quoted(image) + " of=" + Quoted(ddTarget) + " bs=1M conv=fsync status=none";
    std::vector<double> tapeTimes, ddTimes;
    long peakKiB = 0;
    bool tapeOk = true;
    const bool peakReset = ResetPeakResident();
    for (int run = 0; run < kRuns; ++run) {
        std::filesystem::remove(ddTarget);
        ddTimes.push_back(RunCommand(ddCommand));
        std::filesystem::remove(ddTarget);
        RemoveAll(targets);
        // What the dialog leaves: the drive open and its catalog read.
        auto drive = std::make_unique<media::CTapeDrive>("\\\\.\\TAPE0");
        std::string date = "2026-1-2,3:4:5";
        if (drive->Open() != 0 || drive->Prepare() != 0 ||
            drive->ReadCatalog(media::KindFull, "", nullptr) != 0) {
            std::printf("  the tape cannot be read\n");
            tapeOk = false;
            break;
        }
        ports.fullBackup = [&](recovery::FullBackupChoice& c) {
            c.m_nSource = recovery::SourceTape;
            c.m_strFolder = date;
            c.m_tape = std::move(drive);
            return true;
        };
        ResetPeakResident();
        const auto start = Clock::now();
        tapeOk = rdb.RestoreFullBackup() && tapeOk;
        tapeTimes.push_back(Seconds(start));
        peakKiB = std::max(peakKiB, PeakResidentKiB());
    }
    std::filesystem::remove(ddTarget);
    const double tapeTime = Median(tapeTimes);
    const double ddTime = Median(ddTimes);
    std::printf(
        "full restore from tape: %.3f s (%.0f MiB/s); dd bs=1M conv=fsync of the image "
        "into one file: %.3f s\n",
        tapeTime, static_cast<double>(total) / (1 << 20) / tapeTime, ddTime);
    std::printf("  ratio dd / restore:  %.2f   (goal >= 0.9)%s\n", ddTime / tapeTime,
                tapeOk ? "" : "   RESTORE FAILED");
    std::printf("  peak resident memory during the tape restore: %.1f MiB   (goal < 32 MiB)%s\n",
                static_cast<double>(peakKiB) / 1024,
                peakReset ? "" : "   (peak not reset: since the start of the process)");

    std::filesystem::remove_all(work);
    return folderOk && tapeOk ? 0 : 1;
}
