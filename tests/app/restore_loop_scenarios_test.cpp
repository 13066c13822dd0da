// A damaged newest backup in the automatic recovery: the copy it put back is
// refused at once by the next start; the program says so, names the file and
// the backup, and stops instead of restoring the same copy again and again.
// Pressing Start again with an older backup repairs the database.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <thread>

#include "platform/profile.h"
#include "recovery/run_state.h"
#include "tests/app/scenario_test.h"
#include "zanchecksum/crc32c.h"
#include "zanchecksum/saved_sum.h"

namespace {

using namespace scenariotest;

TEST_F(ScenarioTest, ADamagedNewestBackupStopsTheLoopAndAnOlderOneRepairs) {
    recovery::ProgramRunState().damagedBackups.clear();
    Create(false, 10);
    Stop();
    Backup("full", {"--folder", folder.File("bk")});
    Tool(ZR_ZANADM, {"start", sid});
    Insert(11, 15);  // lost by design: NOARCHIVELOG, and the newer backup is damaged
    Stop();
    // Backup dates are to the second: the second backup must be the newer one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    Backup("full", {"--folder", folder.File("bk")});
    const std::string copy = NewestCopyOf(folder.File("bk"), "usr1zntr.zan");
    ASSERT_FALSE(copy.empty());
    {
        std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
        const std::string junk(64, 'X');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    // Damaged before it was saved: its checksum is that of the damage, so the
    // copy passes its check and only the instance can tell.
    {
        std::ifstream in(copy, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        char value[40];
        std::snprintf(value, sizeof value, "CRC32C %08x %zu",
                      zantir::Crc32c(std::span<const uint8_t>(
                          reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())),
                      bytes.size());
        ASSERT_TRUE(platform::WriteProfileString(zantir::kChecksumSection,
                                                 fs::path(copy).filename().string(), value,
                                                 folder.File("bk/vsbackup.ini")));
    }
    Lose("usr1zntr.zan");
    OpenProgram();
    {
        DialogScript dialogs;
        dialogs.Expect(ids::kDlgFullBackup, TakeNewest);
        PressStart();
    }
    ASSERT_EQ(Messages(), std::vector<unsigned>{ids::kMsgRestoredCopyRefused});
    ASSERT_EQ(app.user.messages[0].insertions.size(), 2u);
    EXPECT_EQ(app.user.messages[0].insertions[0], File("usr1zntr.zan"));
    const auto& damaged = recovery::ProgramRunState().damagedBackups;
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0].location, folder.File("bk"));
    EXPECT_FALSE(damaged[0].date.empty());
    EXPECT_EQ(app.user.messages[0].insertions[1].rfind(damaged[0].date, 0), 0u)
        << "the backup named by its line, date first";

    // Start again, the older backup chosen: repaired with its rows.
    app.user.messages.clear();
    double seconds = 0;
    {
        DialogScript dialogs;
        dialogs.Expect(ids::kDlgFullBackup, [](ui::CDialog* d) {
            EXPECT_TRUE(testsupport::Select(d, ids::kIdBackupList, 2));  // the older backup
            EXPECT_TRUE(testsupport::Click(d, ids::kIdOk));
        });
        seconds = PressStart();
    }
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgAutomaticFromFullBackup});
    const long after = CountRows();
    EXPECT_EQ(after, 10);
    Report("newest full backup damaged: loop stopped, older backup restored", 10, after, seconds);
    recovery::ProgramRunState().damagedBackups.clear();
}

}  // namespace
