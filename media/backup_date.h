// The date at the start of a backup's description or tape date text,
// written "%d-%d-%d,%d:%d:%d" (year-month-day,hour:minute:second).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace media {

// The six numbers read from the start of a date text; count says how many
// were read before the text stopped following the pattern.
struct BackupDateFields {
    std::array<int64_t, 6> values{};
    int count = 0;
};

// Returns the fields of text read with the pattern "%d-%d-%d,%d:%d:%d".
BackupDateFields ReadBackupDate(std::string_view text);

// A date text read once for comparing: its fields in order, those that could
// not be read below any number. Keys compare as the texts' dates do.
using BackupDateKey = std::array<int64_t, 6>;

// Returns the key of the date at the start of text.
BackupDateKey BackupDateKeyOf(std::string_view text);

// Returns 1 when a is newer than b, -1 when older, 0 when equal: year, month,
// day, hour, minute and second compared in turn. A field that could not be
// read counts as older than any number, so undated texts sort last.
int CompareBackupDates(std::string_view a, std::string_view b);

// Returns the date text of a moment: plain decimal numbers, no leading zeros.
std::string FormatBackupDate(unsigned year, unsigned month, unsigned day, unsigned hour,
                             unsigned minute, unsigned second);

}  // namespace media
