#include "config/name_compare.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace config {
namespace {

// The case tables of the UTF-8 C locale, independent of the user's locale.
// Null when the C library has none; ASCII letters are then still folded.
locale_t CaseLocale() {
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return loc;
}

// Decodes one UTF-8 character at text[pos], advancing pos. A byte that does not
// start a well-formed sequence stands for itself, mapped outside Unicode so it
// never equals a real character.
char32_t NextChar(std::string_view text, size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    }
    if (length != 0 && pos + length <= text.size()) {
        bool ok = true;
        for (size_t i = 1; i < length && ok; ++i) {
            const auto cont = static_cast<unsigned char>(text[pos + i]);
            ok = (cont & 0xC0) == 0x80;
            value = (value << 6) | (cont & 0x3F);
        }
        const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
        const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
        if (ok && !overlong && !surrogate && value <= 0x10FFFF) {
            pos += length;
            return value;
        }
    }
    ++pos;
    return 0x110000 + lead;
}

char32_t Fold(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    const locale_t loc = CaseLocale();
    if (c > 0x10FFFF || loc == locale_t{}) return c;
    const wint_t upper = towupper_l(static_cast<wint_t>(c), loc);
    return static_cast<char32_t>(towlower_l(upper, loc));
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (Fold(NextChar(a, i)) != Fold(NextChar(b, j))) return false;
    }
    return i == a.size() && j == b.size();
}

}  // namespace config
