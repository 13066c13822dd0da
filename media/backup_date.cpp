#include "media/backup_date.h"

#include <cstdint>

namespace media {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads one "%d" at pos the way the pattern does: blanks skipped, an optional
// sign, at least one digit. Values beyond the 32-bit range are held at its
// bounds so that hostile texts still compare.
bool ReadNumber(std::string_view text, size_t& pos, int64_t& value) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const size_t first = pos;
    int64_t magnitude = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (magnitude <= INT32_MAX) magnitude = magnitude * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == first) return false;
    if (magnitude > INT32_MAX)
        magnitude = negative ? static_cast<int64_t>(INT32_MAX) + 1 : INT32_MAX;
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

BackupDateFields ReadBackupDate(std::string_view text) {
    static constexpr char kSeparators[5] = {'-', '-', ',', ':', ':'};
    BackupDateFields fields;
    size_t pos = 0;
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != kSeparators[i - 1]) break;
            ++pos;
        }
        if (!ReadNumber(text, pos, fields.values[static_cast<size_t>(i)])) break;
        fields.count = i + 1;
    }
    return fields;
}

int CompareBackupDates(std::string_view a, std::string_view b) {
    const BackupDateFields fa = ReadBackupDate(a);
    const BackupDateFields fb = ReadBackupDate(b);
    for (int i = 0; i < 6; ++i) {
        const bool hasA = i < fa.count;
        const bool hasB = i < fb.count;
        if (!hasA || !hasB) {
            if (hasA != hasB) return hasA ? 1 : -1;
            return 0;
        }
        const int64_t va = fa.values[static_cast<size_t>(i)];
        const int64_t vb = fb.values[static_cast<size_t>(i)];
        if (va != vb) return va > vb ? 1 : -1;
    }
    return 0;
}

std::string FormatBackupDate(unsigned year, unsigned month, unsigned day, unsigned hour,
                             unsigned minute, unsigned second) {
    return std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) + "," +
           std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second);
}

}  // namespace media
