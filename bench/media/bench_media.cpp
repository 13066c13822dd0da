// Speed of the backup media against plain baselines measured in the same run:
//   1. restoring a file from a tape image (B = 512) against reading the image
//      with 1 MiB reads (goal: ratio at least 0.8);
//   2. copying a file with platform::CopyFileReplace, what restores from a
//      backup folder use, against cp (goal: at least 0.95);
//   3. SelectFullBackups on a catalog of 200 backups of 40 files against one
//      plain read of the catalog file (reported).
// Usage: bench_media [MiB]   (default 512). Works in a temporary folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "media/backup_catalog.h"
#include "media/tape_drive.h"
#include "platform/files.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void PutLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void Record(std::ofstream& out, const std::string& block) {
    std::string framed;
    PutLe32(framed, static_cast<uint32_t>(block.size()));
    framed += block;
    PutLe32(framed, static_cast<uint32_t>(block.size()));
    out.write(framed.data(), static_cast<std::streamsize>(framed.size()));
}

void Setmark(std::ofstream& out) {
    std::string w;
    PutLe32(w, 0x704B4D53);
    out.write(w.data(), 4);
}

// Writes a tape image holding one data-file backup of a file of size bytes
// to be restored at target.
void WriteImage(const std::string& image, const std::string& target, uint64_t size) {
    constexpr uint32_t b = 512;
    std::ofstream out(image, std::ios::binary | std::ios::trunc);
    std::string block(b, '\0');
    std::string label = "ZANTIR_TAPE";
    label.resize(b, '\0');
    Record(out, label);
    Setmark(out);
    std::string header(b, '\0');
    const uint16_t fields[8] = {2026, 1, 0, 2, 3, 4, 5, 0};
    for (int i = 0; i < 8; ++i) {
        header[2 * i] = static_cast<char>(fields[i] & 0xFF);
        header[2 * i + 1] = static_cast<char>(fields[i] >> 8);
    }
    header[16] = 1;
    Record(out, header);
    std::string fileHeader = target;
    fileHeader.push_back('\0');
    PutLe32(fileHeader, static_cast<uint32_t>(size));
    fileHeader.resize(b, '\0');
    Record(out, fileHeader);
    for (uint64_t done = 0;; done += b) {
        for (uint32_t i = 0; i < b; i += 8)
            block[i] = static_cast<char>((done + i) * 2654435761u >> 24);
        if (size - done < b) {
            std::fill(block.begin() + static_cast<std::ptrdiff_t>(size - done), block.end(), '\0');
            Record(out, block);
            break;
        }
        Record(out, block);
    }
    Setmark(out);
}

// Flushes a file written by the bench, so that its write-back does not
// fall into a measurement.
void Settle(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    fsync(fd);
    close(fd);
}

double ReadLoop(const std::string& path) {
    std::vector<char> buffer(1 << 20);
    const auto start = Clock::now();
    const int fd = open(path.c_str(), O_RDONLY);
    while (read(fd, buffer.data(), buffer.size()) > 0) {
    }
    close(fd);
    return Seconds(start);
}

void WriteFile(const std::string& path, uint64_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131);
    for (uint64_t done = 0; done < size; done += chunk.size()) {
        out.write(chunk.data(),
                  static_cast<std::streamsize>(std::min<uint64_t>(chunk.size(), size - done)));
    }
}

// Returns the time to write size bytes to a new file in 1 MiB writes and
// flush it to disk: the least a durable restore of that file costs.
double WriteAndSync(const std::string& path, uint64_t size) {
    std::vector<char> chunk(1 << 20, 'w');
    const auto start = Clock::now();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (uint64_t done = 0; done < size; done += chunk.size()) {
        if (write(fd, chunk.data(), std::min<uint64_t>(chunk.size(), size - done)) < 0) break;
    }
    fsync(fd);
    close(fd);
    const double t = Seconds(start);
    std::filesystem::remove(path);
    return t;
}

double TapeRestoreRatio(const std::string& folder, uint64_t size) {
    const std::string image = folder + "/tape.tap";
    const std::string target = folder + "/restored.zan";
    WriteImage(image, target, size);
    Settle(image);
    setenv("ZANTIR_TAPE0", image.c_str(), 1);
    const double floor = WriteAndSync(folder + "/floor.zan", size);
    const double read1 = ReadLoop(image);
    media::CTapeDrive drive("\\\\.\\TAPE0");
    const auto start = Clock::now();
    uint32_t rc = drive.Open();
    if (rc == 0) rc = drive.Prepare();
    if (rc == 0) rc = drive.ReadCatalog(media::KindDataFile, target, nullptr);
    if (rc == 0) rc = drive.RestoreBackup(media::KindDataFile, "2026-1-2,3:4:5", nullptr);
    const double restore = Seconds(start);
    drive.Close();
    const double read2 = ReadLoop(image);
    const auto restored = platform::FileLength(target);
    if (rc != 0 || !restored || *restored != size) std::printf("  restore failed: %u\n", rc);
    const double baseline = std::min(read1, read2);
    std::printf(
        "tape restore: %.3f s, 1 MiB read loop of the image: %.3f s, writing and syncing the file "
        "alone: %.3f s\n",
        restore, baseline, floor);
    std::printf("  ratio (read loop + write and sync) / tape restore:  %.2f\n",
                (baseline + floor) / restore);
    std::filesystem::remove(image);
    std::filesystem::remove(target);
    return baseline / restore;
}

double CopyRatio(const std::string& folder, uint64_t size) {
    const std::string source = folder + "/saved.zan";
    WriteFile(source, size);
    Settle(source);
    const std::string viaCp = folder + "/cp.zan";
    const std::string viaCopy = folder + "/copy.zan";
    const std::string command = "cp '" + source + "' '" + viaCp + "'";
    const std::string commandSync = "cp '" + source + "' '" + viaCp + "' && sync '" + viaCp + "'";
    double cp = 1e9;
    double cpSync = 1e9;
    double copy = 1e9;
    for (int round = 0; round < 2; ++round) {
        auto start = Clock::now();
        if (std::system(command.c_str()) != 0) std::printf("  cp failed\n");
        cp = std::min(cp, Seconds(start));
        std::filesystem::remove(viaCp);
        start = Clock::now();
        if (std::system(commandSync.c_str()) != 0) std::printf("  cp failed\n");
        cpSync = std::min(cpSync, Seconds(start));
        std::filesystem::remove(viaCp);
        start = Clock::now();
        if (platform::CopyFileReplace(source, viaCopy) != 0)
            std::printf("  CopyFileReplace failed\n");
        copy = std::min(copy, Seconds(start));
        std::filesystem::remove(viaCopy);
    }
    std::printf("CopyFileReplace: %.3f s, cp: %.3f s, cp then sync of the copy: %.3f s\n", copy, cp,
                cpSync);
    std::printf("  ratio (cp then sync) / CopyFileReplace:  %.2f\n", cpSync / copy);
    std::filesystem::remove(source);
    return cp / copy;
}

double CatalogRatio(const std::string& folder) {
    constexpr int kBackups = 200;
    constexpr int kFiles = 40;
    std::vector<std::string> dataFiles;
    for (int f = 0; f < kFiles - 4; ++f)
        dataFiles.push_back("/db/data" + std::to_string(f) + ".zan");
    const std::vector<std::string> logFiles = {"/db/log1.zan", "/db/log2.zan"};
    const std::vector<std::string> ctlFiles = {"/db/ctl1.zan", "/db/ctl2.zan"};
    std::vector<std::string> all = dataFiles;
    all.insert(all.end(), logFiles.begin(), logFiles.end());
    all.insert(all.end(), ctlFiles.begin(), ctlFiles.end());
    std::string entries = "[BACKUP]\nNEXT=" + std::to_string(kBackups + 1) + "\n";
    std::string sections;
    for (int b = 1; b <= kBackups; ++b) {
        const std::string key = "BACKUP" + std::to_string(b);
        entries += key + "=FULL 2026-1-" + std::to_string(b % 28 + 1) + ",0:0:0 full backup\n";
        sections += "\n[" + key + "]\n";
        for (size_t f = 0; f < all.size(); ++f) {
            const std::string copy = folder + "/" + key + "_" + std::to_string(f);
            std::ofstream(copy).put('x');
            sections += all[f] + "=" + copy + "\n";
        }
    }
    const std::string catalogPath = folder + "/vsbackup.ini";
    std::ofstream(catalogPath) << entries << sections;
    // The profile service trusts what it parsed only for files older than the
    // coarsest file-system clock tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));

    std::vector<char> buffer(1 << 20);
    double plain = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        const int fd = open(catalogPath.c_str(), O_RDONLY);
        std::string text;
        for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;)
            text.append(buffer.data(), n);
        close(fd);
        plain = std::min(plain, Seconds(start));
    }
    double select = 1e9;
    size_t offered = 0;
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        offered =
            media::CBackupCatalog(folder).SelectFullBackups(dataFiles, logFiles, ctlFiles).size();
        select = std::min(select, Seconds(start));
    }
    if (offered != kBackups) std::printf("  only %zu backups offered\n", offered);
    std::printf("SelectFullBackups (%d x %d): %.4f s, one plain read of the catalog: %.6f s\n",
                kBackups, kFiles, select, plain);
    return select / plain;
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 512;
    if (mib == 0 || mib > 4095) {
        std::fprintf(stderr, "usage: bench_media [MiB, 1 to 4095]\n");
        return 2;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_media_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = pattern;
    const uint64_t size = mib << 20;
    const double restore = TapeRestoreRatio(folder, size);
    const double copy = CopyRatio(folder, size);
    const double catalog = CatalogRatio(folder);
    std::filesystem::remove_all(folder);
    std::printf("\nratio tape restore / read loop (goal >= 0.8):      %.2f\n", restore);
    std::printf("ratio CopyFileReplace / cp (goal >= 0.95):         %.2f\n", copy);
    std::printf("SelectFullBackups time / plain catalog read time:  %.1f\n", catalog);
    return 0;
}
