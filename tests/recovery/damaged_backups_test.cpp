// The run's record of damaged backups: which backups it takes as the same
// (place and date), and that a backup is recorded once.
#include "recovery/damaged_backups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using recovery::BackupRef;

// The one list of three backups is held against every row, so a row can miss by place, by date or
// by both. Two texts that open with a date match by the moment they name: "1997-05-28,14:03:00"
// finds the entry "1997-5-28,14:3:0 full backup of ORCL" although the label is gone.
TEST(DamagedBackupsTest, ABackupIsKnownByItsPlaceAndDate) {
    const std::vector<BackupRef> damaged = {
        {"/srv/backups", "1997-5-28,14:3:0 full backup of ORCL"},
        {"TAPE0", "1998-1-1,0:0:0"},
        {"/srv/undated", "nightly"},
    };
    struct Case {
        const char* location;
        const char* date;
        bool damaged;
    };
    // Trailing spaces are ignored but a trailing slash is not, and one second more makes another
    // backup.
    const Case cases[] = {
        {"/srv/backups", "1997-5-28,14:3:0 full backup of ORCL", true},
        {"/srv/backups  ", "1997-5-28,14:3:0 full backup of ORCL", true},  // the edit's spaces
        {"/srv/backups", "1997-05-28,14:03:00", true},                     // the same moment
        {"/srv/backups", "1997-5-28,14:3:1 full backup of ORCL", false},
        {"/srv/backups/", "1997-5-28,14:3:0 full backup of ORCL", false},
        {"/SRV/BACKUPS", "1997-5-28,14:3:0 full backup of ORCL", false},  // folders keep case
        {"TAPE0", "1998-1-1,0:0:0", true},
        {"tape0", "1998-1-1,0:0:0", true},  // a drive name in any case
        {"TAPE1", "1998-1-1,0:0:0", false},
        {"TAPE0", "1997-5-28,14:3:0", false},
        {"/srv/undated", "nightly", true},
        {"/srv/undated", "weekly", false},  // undated texts only by their text
        {"", "1998-1-1,0:0:0", false},
        {"TAPE0", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.location) + " | " + c.date);
        EXPECT_EQ(recovery::IsDamagedBackup(damaged, c.location, c.date), c.damaged);
    }
    // The table has just found this pair damaged, so only the empty list can make the answer
    // false.
    EXPECT_FALSE(recovery::IsDamagedBackup({}, "TAPE0", "1998-1-1,0:0:0"));
}

// PresetBackup answers with an index into dates, which run from newest to oldest. With the 1999
// and 1998 backups damaged it gives 2; with all three damaged it falls back to 0.
TEST(DamagedBackupsTest, ThePresetIsTheNewestBackupThatIsNotDamaged) {
    const std::vector<std::string> dates = {"1999-1-1,0:0:0", "1998-1-1,0:0:0", "1997-1-1,0:0:0"};
    struct Case {
        std::vector<BackupRef> damaged;
        std::size_t preset;
    };
    const Case cases[] = {
        {{}, 0},
        {{{"TAPE0", "1999-1-1,0:0:0"}}, 1},
        {{{"TAPE0", "1999-1-1,0:0:0"}, {"TAPE0", "1998-1-1,0:0:0"}}, 2},
        {{{"TAPE0", "1998-1-1,0:0:0"}}, 0},  // an older one damaged: the newest stays
        {{{"TAPE1", "1999-1-1,0:0:0"}}, 0},  // another drive's
        {{{"TAPE0", "1999-1-1,0:0:0"}, {"TAPE0", "1998-1-1,0:0:0"}, {"TAPE0", "1997-1-1,0:0:0"}},
         0},  // every one damaged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged.size());
        EXPECT_EQ(recovery::PresetBackup(c.damaged, "TAPE0", dates), c.preset);
    }
    // Without dates the answer is still 0, which then points at no element.
    EXPECT_EQ(recovery::PresetBackup({{"TAPE0", "1999-1-1,0:0:0"}}, "TAPE0", {}), 0u);
}

// Four calls leave two entries: the second names the first's moment with added zeros, the fourth
// the third's drive in lower case.
TEST(DamagedBackupsTest, ABackupIsRecordedOnceWithoutTheEditsSpaces) {
    recovery::RunState state;
    recovery::RecordDamagedBackup(state, {"/srv/backups  ", "1998-1-1,0:0:0 full backup"});
    recovery::RecordDamagedBackup(state, {"/srv/backups", "1998-01-01,00:00:00 full backup"});
    recovery::RecordDamagedBackup(state, {"TAPE0", "1998-1-1,0:0:0"});
    recovery::RecordDamagedBackup(state, {"tape0", "1998-1-1,0:0:0"});
    ASSERT_EQ(state.damagedBackups.size(), 2u);
    EXPECT_EQ(state.damagedBackups[0].location, "/srv/backups");
    // The first call's text stays as it was written; the zeros of the later duplicate do not
    // replace it.
    EXPECT_EQ(state.damagedBackups[0].date, "1998-1-1,0:0:0 full backup");
    EXPECT_EQ(state.damagedBackups[1].location, "TAPE0");
}

}  // namespace
