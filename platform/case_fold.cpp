#include "platform/case_fold.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace platform {
namespace {

struct FoldPair {
    char32_t from;
    char32_t to;
};

constexpr FoldPair kFoldTable[] = {
#include "platform/case_fold_table.inc"
};

char32_t FoldCodePoint(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + ('a' - 'A') : cp;
    auto it = std::lower_bound(std::begin(kFoldTable), std::end(kFoldTable), cp,
                               [](const FoldPair& p, char32_t c) { return p.from < c; });
    return (it != std::end(kFoldTable) && it->from == cp) ? it->to : cp;
}

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when invalid.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    size_t len;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Writes the UTF-8 encoding of cp to out; returns its length.
size_t EncodeUtf8(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Returns eight bytes of text from p, the first in the lowest bits.
uint64_t Load8(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

void Store8(char* p, uint64_t w) {
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    std::memcpy(p, &w, 8);
}

unsigned char LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Returns the eight bytes of w with ASCII capitals made small; every other
// byte, those of 0x80 and above included, stays as it is.
uint64_t LowerAscii8(uint64_t w) {
    const uint64_t low7 = w & ~kHighBits;
    const uint64_t atLeastA = low7 + kOnes * (0x80 - 'A');
    const uint64_t aboveZ = low7 + kOnes * (0x80 - 'Z' - 1);
    const uint64_t capitals = (atLeastA ^ aboveZ) & ~w & kHighBits;
    return w | (capitals >> 2);
}

// Returns true when every byte of text is ASCII.
bool IsAscii(std::string_view text) {
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) high |= Load8(text.data() + i);
    for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
    return (high & kHighBits) == 0;
}

// Yields the bytes of a text's case folding, eight ASCII bytes at a time
// where it can, without building the folded text.
class FoldCursor {
  public:
    explicit FoldCursor(std::string_view text) : m_text(text) {}

    // Returns true when the next eight bytes of the folding are eight ASCII
    // bytes of the text, which TakeWord then gives.
    bool WordAhead() const {
        return m_pendingAt == m_pendingEnd && m_at + 8 <= m_text.size() &&
               (Load8(m_text.data() + m_at) & kHighBits) == 0;
    }
    // Returns the next eight bytes of the folding; only after WordAhead.
    uint64_t TakeWord() {
        const uint64_t w = LowerAscii8(Load8(m_text.data() + m_at));
        m_at += 8;
        return w;
    }
    // Returns true when the rest of the folding is the text's last one to
    // seven bytes, all ASCII, which TakeTail then gives.
    bool TailAhead() const {
        if (m_pendingAt != m_pendingEnd || m_at == m_text.size() || m_at + 8 <= m_text.size())
            return false;
        for (size_t i = m_at; i < m_text.size(); ++i)
            if (static_cast<unsigned char>(m_text[i]) >= 0x80) return false;
        return true;
    }
    // Returns the rest of the folding, the first byte lowest, and its length;
    // only after TailAhead.
    uint64_t TakeTail(unsigned& count) {
        char bytes[8] = {};
        count = static_cast<unsigned>(m_text.size() - m_at);
        std::memcpy(bytes, m_text.data() + m_at, count);
        m_at = m_text.size();
        return LowerAscii8(Load8(bytes));
    }
    // Returns the next byte of the folding, or -1 at its end.
    int Next() {
        if (m_pendingAt < m_pendingEnd) return static_cast<unsigned char>(m_pending[m_pendingAt++]);
        if (m_at == m_text.size()) return -1;
        const auto b = static_cast<unsigned char>(m_text[m_at]);
        char32_t cp;
        const size_t len = b < 0x80 ? 1 : DecodeUtf8(m_text, m_at, cp);
        if (len <= 1) {  // ASCII, or a byte that is not UTF-8 and stays as it is
            ++m_at;
            return LowerAscii(b);
        }
        m_at += len;
        m_pendingEnd = static_cast<unsigned char>(EncodeUtf8(FoldCodePoint(cp), m_pending));
        m_pendingAt = 1;
        return static_cast<unsigned char>(m_pending[0]);
    }

  private:
    std::string_view m_text;
    size_t m_at = 0;
    char m_pending[4] = {};
    unsigned char m_pendingAt = 0;
    unsigned char m_pendingEnd = 0;
};

void AppendUtf8(std::string& out, char32_t cp) {
    char bytes[4];
    out.append(bytes, EncodeUtf8(cp, bytes));
}

}  // namespace

std::string CaseFold(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        // A run of ASCII is copied whole, then made small eight bytes at a time.
        size_t end = i;
        while (end + 8 <= utf8.size() && (Load8(utf8.data() + end) & kHighBits) == 0) end += 8;
        while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80) ++end;
        if (end > i) {
            const size_t at = out.size();
            out.append(utf8, i, end - i);
            char* p = out.data() + at;
            size_t k = 0;
            for (; k + 8 <= end - i; k += 8) Store8(p + k, LowerAscii8(Load8(p + k)));
            for (; k < end - i; ++k)
                p[k] = static_cast<char>(LowerAscii(static_cast<unsigned char>(p[k])));
            i = end;
            continue;
        }
        char32_t cp;
        const size_t len = DecodeUtf8(utf8, i, cp);
        if (len == 0) {  // not UTF-8: keep the byte as it is
            out.push_back(utf8[i]);
            ++i;
            continue;
        }
        AppendUtf8(out, FoldCodePoint(cp));
        i += len;
    }
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
    FoldCursor x(a), y(b);
    for (;;) {
        if (x.WordAhead() && y.WordAhead()) {
            if (x.TakeWord() != y.TakeWord()) return false;
            continue;
        }
        const int cx = x.Next();
        if (cx != y.Next()) return false;
        if (cx < 0) return true;
    }
}

uint64_t CaseFoldHash(std::string_view utf8) {
    // Words of eight folded bytes (the last one short, filled with zero bytes
    // above), each mixed into the hash, then the folded length.
    uint64_t h = 0x243F6A8885A308D3ull;
    const auto mix = [&h](uint64_t w) { h = (std::rotl(h, 23) ^ w) * 0x9E3779B97F4A7C15ull; };
    const auto finished = [&h, &mix](uint64_t length) {
        mix(length);
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93ull;
        return h ^ (h >> 32);
    };
    if (IsAscii(utf8)) {
        // The folding is the text itself with small letters, word by word.
        size_t i = 0;
        for (; i + 8 <= utf8.size(); i += 8) mix(LowerAscii8(Load8(utf8.data() + i)));
        if (i < utf8.size()) {
            char tail[8] = {};
            std::memcpy(tail, utf8.data() + i, utf8.size() - i);
            mix(LowerAscii8(Load8(tail)));
        }
        return finished(utf8.size());
    }
    FoldCursor cursor(utf8);
    uint64_t length = 0;
    uint64_t word = 0;
    unsigned filled = 0;
    for (;;) {
        if (filled == 0 && cursor.WordAhead()) {
            mix(cursor.TakeWord());
            length += 8;
            continue;
        }
        if (filled == 0 && cursor.TailAhead()) {  // as the bytes one by one would fill it
            word = cursor.TakeTail(filled);
            length += filled;
            break;
        }
        const int c = cursor.Next();
        if (c < 0) break;
        word |= static_cast<uint64_t>(c) << (8 * filled);
        ++length;
        if (++filled == 8) {
            mix(word);
            word = 0;
            filled = 0;
        }
    }
    if (filled != 0) mix(word);
    return finished(length);
}

}  // namespace platform
