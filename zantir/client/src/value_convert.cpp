/*
 * Converts a fetched value, which arrives as text or as NULL, into the form a binding asks for.
 * FillBinding picks the path by external type: numbers go through ParseNumber and a range check,
 * text and raw bytes are copied as far as the buffer allows. Its outcomes are reported through
 * Set, so indicator, returned length and column code agree with the code returned.
 */
#include "value_convert.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "zancommon/error_stack.h"

namespace zantir::client {
namespace {

using err::kInvalidNumber;
using err::kNullValue;
using err::kTruncated;

// from_chars takes neither leading blanks nor a plus sign, so both are skipped first. The whole
// text must be used up: " +12" parses, "12x" does not. It also accepts "inf" and "nan", which the
// isfinite test rejects.
bool ParseNumber(const std::string& text, double* out) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first < last && *first == ' ') ++first;
    if (first < last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, *out);
    return ec == std::errc() && ptr == last && std::isfinite(*out);
}

void Set(const OutputBinding& out, int16_t indicator, uint16_t length, uint16_t code) {
    if (out.indicator) *out.indicator = indicator;
    if (out.returnedLength) *out.returnedLength = length;
    if (out.columnCode) *out.columnCode = code;
}

}  // namespace

// FillBinding copies types other than 3 and 4 as bytes, so a type added here needs its own branch
// there.
bool IsSupportedExtType(int ext) { return ext == 3 || ext == 4 || ext == 5 || ext == 8; }

uint16_t FillBinding(const common::WireValue& value, const OutputBinding& out) {
    if (!value) {
        if (out.extType == 5 && out.buffer && out.length > 0)
            static_cast<char*>(out.buffer)[0] = '\0';
        Set(out, -1, 0, kNullValue);
        return kNullValue;
    }
    const std::string& text = *value;
    if (out.extType == 3 || out.extType == 4) {
        double d = 0;
        if (!ParseNumber(text, &d) || out.buffer == nullptr || out.length < 4) {
            Set(out, 0, 0, kInvalidNumber);
            return kInvalidNumber;
        }
        if (out.extType == 3) {
            // Drops the fraction towards zero, so "-2.7" gives -2. The range is tested before the
            // cast, which is undefined for a value that does not fit.
            double t = std::trunc(d);
            if (t < std::numeric_limits<int32_t>::min() ||
                t > std::numeric_limits<int32_t>::max()) {
                Set(out, 0, 0, kInvalidNumber);
                return kInvalidNumber;
            }
            int32_t v = static_cast<int32_t>(t);
            // Copied bytewise, as the caller's buffer need not be aligned.
            std::memcpy(out.buffer, &v, sizeof v);
        } else {
            float f = static_cast<float>(d);
            std::memcpy(out.buffer, &f, sizeof f);
        }
        Set(out, 0, 4, 0);
        return 0;
    }
    // Text (5, zero-terminated) or long (8, bytes as they are).
    size_t room = 0;
    // Type 5 gives up one byte for the terminator. With length 5 and "ABCDEFG", type 5 stores
    // "ABCD" and a zero, type 8 stores "ABCDE"; both report 7 in the indicator. Without a buffer
    // room stays 0, and a non-empty value counts as cut.
    if (out.buffer && out.length > 0)
        room = static_cast<size_t>(out.length) - (out.extType == 5 ? 1 : 0);
    size_t n = std::min(room, text.size());
    if (out.buffer && out.length > 0) {
        std::memcpy(out.buffer, text.data(), n);
        if (out.extType == 5) static_cast<char*>(out.buffer)[n] = '\0';
    }
    if (n < text.size()) {
        // As elsewhere, a cut value reports its full length in the indicator.
        int16_t full = static_cast<int16_t>(
            std::min<size_t>(text.size(), std::numeric_limits<int16_t>::max()));
        Set(out, full, static_cast<uint16_t>(n), kTruncated);
        return kTruncated;
    }
    Set(out, 0, static_cast<uint16_t>(n), 0);
    return 0;
}

}  // namespace zantir::client
