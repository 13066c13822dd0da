#include "zanchecksum/crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace zantir {
namespace {

// Eight tables for the byte-at-a-time fallback that takes eight bytes per
// step: table k gives a byte's contribution k bytes ahead of the end.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t k = 1; k < 8; ++k) t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
    return t;
}

constexpr Tables kTables = MakeTables();

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // the host is little-endian, as the file formats are
}

// Continues the inverted state crc over data without hardware support.
uint32_t Portable(const uint8_t* p, size_t n, uint32_t crc) {
    while (n >= 8) {
        const uint32_t lo = Load32(p) ^ crc;
        const uint32_t hi = Load32(p + 4);
        crc = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
              kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
              kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n-- > 0) crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Polynomials modulo the CRC's own, bit-reflected as the CRC's state is
// (bit 31 is x^0). Returns a * b modulo the polynomial.
constexpr uint32_t MultiplyModP(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if (a & m) product ^= b;
        b = (b & 1) ? (b >> 1) ^ 0x82F63B78u : b >> 1;
    }
    return product;
}

// x^(2^k) modulo the polynomial, for k = 0..63.
using PowerTable = std::array<uint32_t, 64>;

constexpr PowerTable MakePowers() {
    PowerTable t{};
    uint32_t p = 1u << 30;  // x^1
    for (size_t k = 0; k < t.size(); ++k) {
        t[k] = p;
        p = MultiplyModP(p, p);
    }
    return t;
}

constexpr PowerTable kPowers = MakePowers();

#if defined(__x86_64__)
// The processor's CRC-32C instruction takes eight bytes a step but waits for
// the step before; three lanes of the input run side by side and are joined
// after: the CRC of a||b is that of a moved on over len(b) zero bytes,
// combined with the CRC of b begun at zero. Moving on is linear in the state,
// so four tables of 256 entries do it for a fixed length.
struct Shift {
    std::array<std::array<uint32_t, 256>, 4> table{};
    // Returns crc moved on over the table's number of zero bytes.
    uint32_t operator()(uint32_t crc) const {
        return table[0][crc & 0xFF] ^ table[1][(crc >> 8) & 0xFF] ^ table[2][(crc >> 16) & 0xFF] ^
               table[3][crc >> 24];
    }
};

__attribute__((target("sse4.2"))) uint32_t OverZeros(uint32_t crc, size_t n) {
    uint64_t c = crc;
    for (size_t i = 0; i < n; i += 8) c = _mm_crc32_u64(c, 0);
    return static_cast<uint32_t>(c);
}

// Returns the tables that move a state on over n zero bytes (n a multiple of 8).
Shift MakeShift(size_t n) {
    uint32_t bit[32];
    for (int k = 0; k < 32; ++k) bit[k] = OverZeros(1u << k, n);
    Shift s;
    for (size_t j = 0; j < 4; ++j)
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t r = 0;
            for (size_t k = 0; k < 8; ++k)
                if (v & (1u << k)) r ^= bit[j * 8 + k];
            s.table[j][v] = r;
        }
    return s;
}

constexpr size_t kLongLane = 1360;  // three of them fill a data block
constexpr size_t kShortLane = 256;

struct Lanes {
    size_t length;
    Shift shift;
};

__attribute__((target("sse4.2"))) uint64_t RunLanes(const Lanes& lanes, const uint8_t*& p,
                                                    size_t& n, uint64_t c) {
    const size_t len = lanes.length;
    while (n >= 3 * len) {
        uint64_t a = c, b = 0, d = 0;
        for (size_t i = 0; i < len; i += 8) {
            uint64_t va, vb, vd;
            std::memcpy(&va, p + i, 8);
            std::memcpy(&vb, p + len + i, 8);
            std::memcpy(&vd, p + 2 * len + i, 8);
            a = _mm_crc32_u64(a, va);
            b = _mm_crc32_u64(b, vb);
            d = _mm_crc32_u64(d, vd);
        }
        c = lanes.shift(lanes.shift(static_cast<uint32_t>(a)) ^ static_cast<uint32_t>(b)) ^
            static_cast<uint32_t>(d);
        p += 3 * len;
        n -= 3 * len;
    }
    return c;
}

// The same with the processor's CRC-32C instruction (SSE 4.2).
__attribute__((target("sse4.2"))) uint32_t Hardware(const uint8_t* p, size_t n, uint32_t crc) {
    static const Lanes kLong{kLongLane, MakeShift(kLongLane)};
    static const Lanes kShort{kShortLane, MakeShift(kShortLane)};
    uint64_t c = crc;
    c = RunLanes(kLong, p, n, c);
    c = RunLanes(kShort, p, n, c);
    while (n >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        c = _mm_crc32_u64(c, v);
        p += 8;
        n -= 8;
    }
    auto c32 = static_cast<uint32_t>(c);
    while (n-- > 0) c32 = _mm_crc32_u8(c32, *p++);
    return c32;
}

const bool kHaveHardware = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.2") != 0;
}();
#endif

}  // namespace

uint32_t Crc32c(std::span<const uint8_t> data, uint32_t crc) {
#if defined(__x86_64__)
    if (kHaveHardware) return ~Hardware(data.data(), data.size(), ~crc);
#endif
    return ~Portable(data.data(), data.size(), ~crc);
}

uint32_t Crc32cPortable(std::span<const uint8_t> data, uint32_t crc) {
    return ~Portable(data.data(), data.size(), ~crc);
}

uint32_t Crc32cCombine(uint32_t crcA, uint32_t crcB, uint64_t lengthB) {
    // crcA moved on over lengthB zero bytes: times x^(8 lengthB), built from
    // the powers x^(2^k) of the bits of 8 lengthB. The inversions before and
    // after cancel in the sum with crcB.
    uint32_t shift = 1u << 31;  // x^0
    for (size_t k = 3; lengthB != 0 && k < kPowers.size(); ++k, lengthB >>= 1)
        if (lengthB & 1) shift = MultiplyModP(kPowers[k], shift);
    return MultiplyModP(shift, crcA) ^ crcB;
}

}  // namespace zantir
