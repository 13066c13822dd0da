// What one backup saves and when it was taken.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zantir::backup {

// The kinds of backup; the numbers are the kinds written on tape.
enum class BackupKind : uint32_t { Full = 0, DataFile = 1, ControlFile = 2 };

// Returns "FULL", "TBLS" or "CNTL", the kind as the catalog writes it.
const char* CatalogKind(BackupKind kind);
// Returns "FULLBACK", "TBLSBACK" or "CNTLBACK", the settings key of the kind.
const char* SettingsKey(BackupKind kind);

// The moment a backup is taken, as the system-time record holds it.
struct BackupMoment {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t dayOfWeek = 0;  // 0 = Sunday
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
    int64_t epochSecond = 0;  // the second since the epoch, 0 when not taken from the clock
};

// Returns the local time now.
BackupMoment CurrentMoment();
// Returns once the clock has passed the second of moment (at once for a
// moment not taken from the clock), so that the next backup's date differs.
void WaitPastSecond(const BackupMoment& moment);
// Returns the date text "%d-%d-%d,%d:%d:%d" of a moment.
std::string DateText(const BackupMoment& moment);

// One backup: its kind, the database files it saves (full paths, in order)
// and its moment.
struct BackupSet {
    BackupKind kind = BackupKind::Full;
    std::vector<std::string> files;
    BackupMoment moment;
    std::string sid;
};

}  // namespace zantir::backup
