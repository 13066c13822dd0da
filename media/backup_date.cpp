#include "media/backup_date.h"

#include <compare>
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

BackupDateKey BackupDateKeyOf(std::string_view text) {
    const BackupDateFields fields = ReadBackupDate(text);
    BackupDateKey key = fields.values;
    // Numbers are held within the 32-bit range: this is below all of them,
    // and two texts that both stop at a field compare equal from there on.
    for (size_t i = static_cast<size_t>(fields.count); i < key.size(); ++i) key[i] = INT64_MIN;
    return key;
}

int CompareBackupDates(std::string_view a, std::string_view b) {
    const auto order = BackupDateKeyOf(a) <=> BackupDateKeyOf(b);
    return order > 0 ? 1 : order < 0 ? -1 : 0;
}

std::string FormatBackupDate(unsigned year, unsigned month, unsigned day, unsigned hour,
                             unsigned minute, unsigned second) {
    return std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) + "," +
           std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second);
}

}  // namespace media
