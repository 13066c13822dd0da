// A damaged newest backup in the automatic recovery: the copy it put back is
// refused at once by the next start; the program says so, names the file and
// the backup, and stops instead of restoring the same copy again and again.
// Pressing Start again with an older backup repairs the database.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

#include "platform/profile.h"
#include "recovery/run_state.h"
#include "tests/app/scenario_table.h"
#include "zanchecksum/crc32c.h"
#include "zanchecksum/saved_sum.h"

namespace scenariotest {
namespace {

// The newest copy of USERS in folder bk damaged before it was saved: its
// checksum is that of the damage, so the copy passes its check and only the
// instance can tell.
void DamageTheNewestCopyBeforeItsSum(ScenarioTest& s) {
    const std::string copy = NewestCopyOf(s.folder.File("bk"), "usr1zntr.zan");
    ASSERT_FALSE(copy.empty());
    {
        std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
        const std::string junk(64, 'X');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    std::ifstream in(copy, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    char value[40];
    std::snprintf(value, sizeof value, "CRC32C %08x %zu",
                  zantir::Crc32c(std::span<const uint8_t>(
                      reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())),
                  bytes.size());
    ASSERT_TRUE(platform::WriteProfileString(zantir::kChecksumSection,
                                             fs::path(copy).filename().string(), value,
                                             s.folder.File("bk/vsbackup.ini")));
}

const Scenario kRows[] = {
    // Rows 11 to 15 are lost by design: NOARCHIVELOG, and the newer backup is
    // damaged. The second backup is taken a second later, so that it is the newer.
    {.name = "ADamagedNewestBackupStopsTheLoopAndAnOlderOneRepairs",
     .what = "newest full backup damaged: loop stopped, older backup restored",
     .setup = {Stop(), FolderBackup("full", "bk"), Start(), Insert(11, 15), Stop(), NextSecond(),
               FolderBackup("full", "bk"), DamageTheNewestCopyBeforeItsSum, Lose("usr1zntr.zan")},
     .presses = {{.dialogs = {{ids::kDlgFullBackup, TakeNewest}},
                  .messages = {ids::kMsgRestoredCopyRefused},
                  .check =
                      [](ScenarioTest& s) {
                          ASSERT_FALSE(s.app.user.messages.empty());
                          const auto& told = s.app.user.messages[0].insertions;
                          ASSERT_EQ(told.size(), 2u);
                          EXPECT_EQ(told[0], s.DbFile("usr1zntr.zan"));
                          const auto& damaged = recovery::ProgramRunState().damagedBackups;
                          ASSERT_EQ(damaged.size(), 1u);
                          EXPECT_EQ(damaged[0].location, s.folder.File("bk"));
                          EXPECT_FALSE(damaged[0].date.empty());
                          EXPECT_EQ(told[1].rfind(damaged[0].date, 0), 0u)
                              << "the backup named by its line, date first";
                      }},
                 // Start again, the older backup chosen: repaired with its rows.
                 {.dialogs = {{ids::kDlgFullBackup,
                               [](ScenarioTest&, ui::CDialog* d) {
                                   EXPECT_TRUE(testsupport::Select(d, ids::kIdBackupList, 2));
                                   EXPECT_TRUE(testsupport::Click(d, ids::kIdOk));
                               }}},
                  .messages = {ids::kMsgAutomaticFromFullBackup},
                  .rows = 10}}},
};

INSTANTIATE_TEST_SUITE_P(RestoreLoop, Scenarios, ::testing::ValuesIn(kRows), ScenarioName());

}  // namespace
}  // namespace scenariotest
