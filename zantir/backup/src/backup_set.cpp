/*
 * Supplies the names of a backup kind and the time of a backup. CurrentMoment reads the clock once
 * into a BackupMoment, DateText prints it to the second, and WaitPastSecond holds the caller until
 * that second is over, so that a later backup gets a different text.
 */
#include "zanbackup/backup_set.h"

#include <sys/time.h>

#include <ctime>

namespace zantir::backup {

const char* CatalogKind(BackupKind kind) {
    switch (kind) {
        case BackupKind::Full:
            return "FULL";
        case BackupKind::DataFile:
            return "TBLS";
        case BackupKind::ControlFile:
            return "CNTL";
    }
    // Reached only for a value outside the enumeration, which then counts as a full backup.
    return "FULL";
}

const char* SettingsKey(BackupKind kind) {
    switch (kind) {
        case BackupKind::Full:
            return "FULLBACK";
        case BackupKind::DataFile:
            return "TBLSBACK";
        case BackupKind::ControlFile:
            return "CNTLBACK";
    }
    return "FULLBACK";
}

BackupMoment CurrentMoment() {
    // A single reading supplies both the calendar fields and the milliseconds, so they belong to
    // the same instant.
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    BackupMoment m;
    m.year = static_cast<uint16_t>(local.tm_year + 1900);
    m.month = static_cast<uint16_t>(local.tm_mon + 1);
    m.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    m.day = static_cast<uint16_t>(local.tm_mday);
    m.hour = static_cast<uint16_t>(local.tm_hour);
    m.minute = static_cast<uint16_t>(local.tm_min);
    m.second = static_cast<uint16_t>(local.tm_sec);
    m.milliseconds = static_cast<uint16_t>(now.tv_usec / 1000);
    m.epochSecond = static_cast<int64_t>(now.tv_sec);
    return m;
}

void WaitPastSecond(const BackupMoment& moment) {
    // A moment with epochSecond 0 was not filled from the clock and needs no wait.
    if (moment.epochSecond == 0) return;
    // A signal can end the pause early, so the clock decides.
    for (;;) {
        timeval now{};
        gettimeofday(&now, nullptr);
        if (static_cast<int64_t>(now.tv_sec) > moment.epochSecond) return;
        const timespec pause{0, static_cast<long>(1000000 - now.tv_usec) * 1000};
        nanosleep(&pause, nullptr);
    }
}

std::string DateText(const BackupMoment& m) {
    // Numbers are not padded: 7 March 2024, 09:05:02 gives "2024-3-7,9:5:2".
    return std::to_string(m.year) + "-" + std::to_string(m.month) + "-" + std::to_string(m.day) +
           "," + std::to_string(m.hour) + ":" + std::to_string(m.minute) + ":" +
           std::to_string(m.second);
}

}  // namespace zantir::backup
