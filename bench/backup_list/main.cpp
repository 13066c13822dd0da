// What the full-backup selection dialog does when it opens on a backup
// folder: select the complete full backups of the catalog, then place each in
// the date-ordered list (and its key beside it), against the selection alone,
// at N backups, runs interleaved. The list must cost no more than the
// selection does, and grow as it does: linearly.
//   bench_backup_list [runs]
#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/run_stats.h"
#include "dialogs/backup_combo.h"
#include "media/backup_catalog.h"
#include "platform/profile_cache.h"

namespace {

using benchsupport::Clock;
using benchsupport::Format;
using benchsupport::Ratios;
using benchsupport::SecondsSince;
using benchsupport::Summarize;

constexpr int kFiles = 12;

// Writes a catalog of n full backups of files into folder, their saved copies
// in copies; many share a date, as backups taken the same second do.
void WriteCatalog(const std::string& folder, const std::string& copies, int n,
                  const std::vector<std::string>& files) {
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(copies);
    std::string entries = "[BACKUP]\nNEXT=" + std::to_string(n + 1) + "\n";
    std::string sections;
    for (int b = 1; b <= n; ++b) {
        const std::string key = "BACKUP" + std::to_string(b);
        const int day = (b * 7919) % 600;
        entries += key + "=FULL " + std::to_string(2020 + day / 300) + "-" +
                   std::to_string(1 + day % 12) + "-" + std::to_string(1 + day % 28) + "," +
                   std::to_string(day % 24) + ":0:0 full backup " + std::to_string(b) + "\n";
        sections += "\n[" + key + "]\n";
        for (size_t f = 0; f < files.size(); ++f) {
            const std::string copy = copies + "/B" + std::to_string(b) + "_" + std::to_string(f);
            std::ofstream(copy).put('x');
            sections += files[f] + "=" + copy + "\n";
        }
    }
    std::ofstream(folder + "/vsbackup.ini") << entries << sections;
}

// The files of the backups: data files, one log and one control file.
struct Files {
    std::vector<std::string> data, logs = {"/db/log1.zan"}, ctls = {"/db/ctl1.zan"};
    // Returns every file, data files first.
    std::vector<std::string> All() const {
        std::vector<std::string> all = data;
        all.insert(all.end(), logs.begin(), logs.end());
        all.insert(all.end(), ctls.begin(), ctls.end());
        return all;
    }
};

Files MakeFiles() {
    Files files;
    for (int f = 0; f < kFiles - 2; ++f)
        files.data.push_back("/db/data" + std::to_string(f) + ".zan");
    return files;
}

// Fills box as the dialog fills its list: each line placed by its date, its
// backup's key kept at the same index. Returns true when every line and key is there.
bool FillList(QComboBox& box, std::vector<media::CBackupEntry> entries) {
    dialogs::CBackupCombo combo(&box);
    combo.ResetContent();
    std::vector<std::string> keys;
    keys.insert(keys.begin(), std::string());
    (void)combo.AddDateSorted("<latest backup>");  // line 0, never compared
    for (media::CBackupEntry& e : entries) {
        const int at = combo.AddDateSorted(QString::fromStdString(e.m_strDescription));
        if (at >= 0) keys.insert(keys.begin() + at, std::move(e.m_strKey));
    }
    combo.SetCurSel(0);
    return box.count() == static_cast<int>(entries.size()) + 1 && keys.size() == entries.size() + 1;
}

// The seconds of each run: the list opened, and the selection alone.
struct Times {
    std::vector<double> open, select;
};

// Measures runs of each, interleaved, on catalog; returns false when a list or a
// selection came out short.
bool Measure(const media::CBackupCatalog& catalog, const Files& files, int runs, Times& times) {
    bool ok = true;
    QComboBox box;
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            platform::ProfileCache::Instance().Forget(catalog.Path());
            const bool open = (run + turn) % 2 == 0;
            const auto start = Clock::now();
            std::vector<media::CBackupEntry> entries =
                catalog.SelectFullBackups(files.data, files.logs, files.ctls);
            if (!open) {
                times.select.push_back(SecondsSince(start));
                ok = ok && entries.size() > 0;
                continue;
            }
            ok = FillList(box, std::move(entries)) && ok;
            times.open.push_back(SecondsSince(start));
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string base = (std::filesystem::temp_directory_path() / "zanlist-XXXXXX").string();
    if (::mkdtemp(base.data()) == nullptr) return 1;
    const Files files = MakeFiles();

    std::printf("full-backup list of N backups x %d files (%d runs, ms, min / median / max)\n",
                kFiles, runs);
    std::printf("baseline: SelectFullBackups of the catalog, read afresh\n");
    bool ok = true;
    double firstPerBackup = 0;
    for (const int n : {50, 500, 2000}) {
        const std::string folder = base + "/catalog" + std::to_string(n);
        WriteCatalog(folder, base + "/copies" + std::to_string(n), n, files.All());
        // A catalog changed within two seconds is read afresh by every look-up.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        const media::CBackupCatalog catalog(folder);
        Times times;
        ok = Measure(catalog, files, runs, times) && ok;
        // The catalog's section of backups is read into a buffer of its own
        // size: of a long one the first lines are offered.
        const size_t offered = catalog.SelectFullBackups(files.data, files.logs, files.ctls).size();
        const auto o = Summarize(times.open), s = Summarize(times.select);
        if (firstPerBackup == 0) firstPerBackup = o.median / n;
        std::printf("  N = %4d (%zu lines): open %s   selection %s\n", n, offered,
                    Format(o, 1e3, 2).c_str(), Format(s, 1e3, 2).c_str());
        std::printf(
            "            ratio open / selection per run %s   (goal <= 2); per backup %.1f us "
            "(x%.2f of N = 50)\n",
            Format(Summarize(Ratios(times.open, times.select)), 1, 2).c_str(), o.median / n * 1e6,
            o.median / n / firstPerBackup);
    }
    std::filesystem::remove_all(base);
    if (!ok) std::printf("FAILED: a list or a selection came out short\n");
    return ok ? 0 : 1;
}
