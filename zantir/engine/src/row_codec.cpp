/*
 * Checks column lists and rows, and turns rows into bytes and back. ValidateColumns applies the
 * rules for a table's columns, and ValidateRow tests a row's values against such columns.
 * EncodeRow writes a 16-bit value count, then a presence flag for each value, followed when
 * present by a 16-bit length and the text; DecodeRow accepts exactly that layout. Neither of them
 * looks at column types, so numbers and dates are stored as the text they were given as. EncodeRow
 * checks nothing itself and counts on a row that has passed ValidateRow.
 */
#include "row_codec.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "byte_codec.h"
#include "dictionary.h"

namespace zantir {
namespace {

constexpr size_t kMaxIdentifier = 30;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Parses a NUMBER literal; on success gives the digits before the decimal
// point (without leading zeros) and the decimal exponent.
bool ParseNumber(const std::string& s, int* intDigits, long* exponent) {
    // For "-007.50e2" this gives intDigits 1 and exponent 2; the sign, the leading zeros and the
    // fraction are checked but not reported.
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t lead = 0, digits = 0;
    bool leading = true;
    for (; i < s.size() && IsDigit(s[i]); ++i, ++digits) {
        if (leading && s[i] == '0') continue;
        leading = false;
        ++lead;
    }
    size_t frac = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; i < s.size() && IsDigit(s[i]); ++i) ++frac;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, while "." and a lone
    // sign fail.
    if (digits + frac == 0) return false;
    long exp = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool neg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
        size_t start = i;
        // Digits past the cap are still consumed but no longer added, so exp stays at 999999 or
        // below and cannot overflow even a 32-bit long.
        for (; i < s.size() && IsDigit(s[i]); ++i)
            if (exp < 100000) exp = exp * 10 + (s[i] - '0');
        if (i == start) return false;
        if (neg) exp = -exp;
    }
    // Anything left over, such as a blank or a second point, makes the whole literal invalid.
    if (i != s.size()) return false;
    *intDigits = static_cast<int>(lead);
    *exponent = exp;
    return true;
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Accepts "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS" with valid fields.
bool ParseDate(const std::string& s) {
    if (s.size() != 10 && s.size() != 19) return false;
    // The short form is a prefix of the long one, so one pattern serves both. This check must
    // precede num, because std::stoi throws on text that does not start with a number.
    const char* pattern = "dddd-dd-dd dd:dd:dd";
    for (size_t i = 0; i < s.size(); ++i) {
        if (pattern[i] == 'd' ? !IsDigit(s[i]) : s[i] != pattern[i]) return false;
    }
    auto num = [&](size_t at, size_t n) { return std::stoi(s.substr(at, n)); };
    int year = num(0, 4), month = num(5, 2), day = num(8, 2);
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before the day, since it indexes kDays. February is allowed 29 days here
    // and cut back for common years below.
    if (year < 1 || !InRange(month, 1, 12) || !InRange(day, 1, kDays[month - 1])) return false;
    // 2000 and 2024 are leap years, 1900 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return false;
    if (s.size() == 19 &&
        (!InRange(num(11, 2), 0, 23) || !InRange(num(14, 2), 0, 59) || !InRange(num(17, 2), 0, 59)))
        return false;
    return true;
}

bool ValidIdentifier(const std::string& name) {
    if (name.empty() || name.size() > kMaxIdentifier) return false;
    // The cast matters: passing a negative char to isalpha is undefined behaviour.
    if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#')
            return false;
    return true;
}

}  // namespace

ErrorStack ValidateColumns(const std::vector<Column>& columns) {
    if (columns.empty())
        return MakeError(err::kInvalidIdentifier, "invalid identifier: a table needs a column");
    if (columns.size() > 254)
        return MakeError(err::kInvalidIdentifier, "invalid identifier: too many columns");
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        if (!ValidIdentifier(c.name))
            return MakeError(err::kInvalidIdentifier, "invalid identifier \"" + c.name + "\"");
        // Comparing with the earlier columns only still finds every pair, and the error names the
        // later of the two.
        for (size_t j = 0; j < i; ++j)
            if (SameName(columns[j].name, c.name))
                return MakeError(err::kInvalidIdentifier,
                                 "duplicate column name \"" + c.name + "\"");
        // Size 0 passes here, and ValidateRow then applies no length limit to the column;
        // precision 0 likewise turns off the range check of a number.
        if (c.type == ColumnType::Varchar2 && !InRange(c.size, 0, static_cast<int>(kMaxRowBytes)))
            return MakeError(err::kInvalidLength,
                             "invalid character length for \"" + c.name + "\"");
        if (c.type == ColumnType::Number &&
            (!InRange(c.precision, 0, 38) || !InRange(c.scale, -84, 127)))
            return MakeError(err::kInvalidLength,
                             "invalid numeric precision or scale for \"" + c.name + "\"");
    }
    return ErrorStack{};
}

ErrorStack ValidateRow(const std::vector<Column>& columns, const Row& row) {
    if (row.size() > columns.size()) return MakeError(err::kTooManyValues, "too many values");
    if (row.size() < columns.size()) return MakeError(err::kNotEnoughValues, "not enough values");
    // An upper bound on what EncodeRow produces: 2 bytes for the count and 3 for each value's flag
    // and length. A null is counted as 3 but stored as 1, so the row ("ab", null) counts 10 and
    // takes 8.
    size_t total = 2;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        const Value& v = row[i];
        total += 3;
        if (!v) {
            if (!c.nullable)
                return MakeError(err::kCannotInsertNull,
                                 "cannot insert NULL into (\"" + c.name + "\")");
            continue;
        }
        total += v->size();
        switch (c.type) {
            case ColumnType::Number: {
                int intDigits = 0;
                long exponent = 0;
                // Must come before strtod, which would also accept "inf", "nan" and hexadecimal
                // text.
                if (!ParseNumber(*v, &intDigits, &exponent))
                    return MakeError(err::kInvalidNumber, "invalid number");
                if (c.precision > 0) {
                    double value = std::fabs(std::strtod(v->c_str(), nullptr));
                    // Precision less scale gives the digits allowed before the point: precision 5
                    // and scale 2 give a limit of 1000, so 999.99 passes and 1000 fails. A
                    // negative scale raises the limit: precision 3 and scale -2 allow values below
                    // 100000.
                    double limit = std::pow(10.0, c.precision - c.scale);
                    if (value >= limit)
                        return MakeError(
                            err::kPrecisionExceeded,
                            "value larger than specified precision allowed for this column");
                }
                break;
            }
            case ColumnType::Varchar2:
                if (c.size > 0 && v->size() > static_cast<size_t>(c.size))
                    return MakeError(err::kValueTooLarge,
                                     "inserted value too large for column \"" + c.name + "\"");
                break;
            case ColumnType::Date:
                if (!ParseDate(*v))
                    return MakeError(err::kBadDate, "literal does not match format string");
                break;
            case ColumnType::Long:
                break;
        }
    }
    if (total > kMaxRowBytes)
        return MakeError(err::kValueTooLarge,
                         "inserted value too large for column: row exceeds a block");
    return ErrorStack{};
}

std::vector<uint8_t> EncodeRow(const Row& row) {
    size_t size = 2;
    // Must match what the loop below writes: a flag, a length and the text for a value, the flag
    // alone for a null. An empty string takes 3 bytes and so stays distinct from a null.
    for (const auto& v : row) size += v ? 3 + v->size() : 1;
    std::vector<uint8_t> out;
    out.reserve(size);
    ByteWriter w(&out);
    w.U16(static_cast<uint16_t>(row.size()));
    for (const auto& v : row) {
        w.U8(v ? 1 : 0);
        if (v) {
            w.U16(static_cast<uint16_t>(v->size()));
            w.Bytes(
                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(v->data()), v->size()));
        }
    }
    return out;
}

bool DecodeRow(std::span<const uint8_t> bytes, size_t columns, Row* row) {
    ByteReader r(bytes);
    uint16_t n = r.U16();
    // A count that differs from the table's columns fails before *row is touched; a later failure
    // leaves the values decoded so far in it.
    if (!r.ok() || n != columns) return false;
    row->clear();
    for (uint16_t i = 0; i < n && r.ok(); ++i) {
        uint8_t present = r.U8();
        if (present > 1) return false;
        if (!present) {
            row->push_back(std::nullopt);
            continue;
        }
        uint16_t len = r.U16();
        auto b = r.Bytes(len);
        if (!r.ok()) return false;
        row->push_back(std::string(b.begin(), b.end()));
    }
    // Leftover bytes are an error too, and ok() catches a reader that ran out on the last flag.
    return r.ok() && r.Remaining() == 0;
}

}  // namespace zantir
