// The date order of backup descriptions and tape dates.
#include "media/backup_date.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using media::CompareBackupDates;

struct DateCase {
    const char* a;
    const char* b;
    int expected;
};

TEST(BackupDate, ComparesFieldByField) {
    const std::vector<DateCase> cases = {
        {"1998-1-1,0:0:0", "1997-12-31,23:59:59", 1},
        {"1997-5-28,14:3:0", "1997-05-28,14:03:00", 0},
        {"1997-5-28,14:3:0 full backup", "1997-5-28,14:3:0 other text", 0},
        {"1997-5-28,14:3:1", "1997-5-28,14:3:0", 1},
        {"1997-5-28,14:2:59", "1997-5-28,14:3:0", -1},
        {"1997-5-28,13:59:59", "1997-5-28,14:0:0", -1},
        {"1997-6-1,0:0:0", "1997-5-31,23:59:59", 1},
        {"1997-5-28, 14:3:0", "1997-5-28,14:3:0", 0},  // blanks before a number are skipped
        {"2000-10-2,0:0:0", "2000-9-30,0:0:0", 1},     // numbers, not texts
        // Texts that do not follow the pattern: a missing field is older.
        {"not a date", "1997-5-28,14:3:0", -1},
        {"1997-5-28", "1997-5-28,0:0:0", -1},
        {"1997-5-28 14:3:0", "1997-5-28,14:3:0", -1},
        {"", "", 0},
        {"garbage", "other garbage", 0},
        {"99999999999999999999-1-1,0:0:0", "2147483647-1-1,0:0:0", 0},  // held at the range
        {"-5-1-1,0:0:0", "0-1-1,0:0:0", -1},
    };
    for (const DateCase& c : cases) {
        EXPECT_EQ(CompareBackupDates(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareBackupDates(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(BackupDate, FormatsWithoutLeadingZeros) {
    EXPECT_EQ(media::FormatBackupDate(1997, 5, 28, 14, 3, 0), "1997-5-28,14:3:0");
    EXPECT_EQ(media::FormatBackupDate(65535, 12, 31, 23, 59, 59), "65535-12-31,23:59:59");
}

}  // namespace
