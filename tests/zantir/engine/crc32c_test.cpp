// The checksum with the processor's instruction (three lanes joined, then
// eight bytes a step, then single bytes) must equal the table-driven one for
// every length and alignment, or files written on one machine fail their
// checks on another.
#include "zanchecksum/crc32c.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace zantir::testing {
namespace {

std::span<const uint8_t> AsBytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::vector<uint8_t> RandomBytes(size_t n) {
    std::mt19937 gen(20261218);
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(gen());
    return out;
}

TEST(Crc32c, KnownValues) {
    struct Case {
        std::string_view data;
        uint32_t crc;
    };
    const Case kCases[] = {
        {"", 0},
        {"123456789", 0xE3069283u},
        {std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 32),
         0x8A9136AAu},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Crc32c(AsBytes(c.data)), c.crc) << c.data.size();
        EXPECT_EQ(Crc32cPortable(AsBytes(c.data)), c.crc) << c.data.size();
    }
}

// Returns the lengths to check: every one up to past the short lanes, then
// those around each multiple of the lane sizes up to ~20000.
std::vector<size_t> LengthsToCheck() {
    std::vector<size_t> out;
    for (size_t n = 0; n <= 1100; ++n) out.push_back(n);
    for (size_t step : {3u * 256, 3u * 1360})
        for (size_t m = 2 * step; m <= 20000; m += step)
            for (size_t n = m - 9; n <= m + 9; ++n) out.push_back(n);
    out.push_back(20011);
    return out;
}

TEST(Crc32c, HardwareEqualsPortableForEveryLengthAndOffset) {
    const std::vector<uint8_t> data = RandomBytes(20011 + 8);
    const std::span<const uint8_t> all(data);
    for (size_t n : LengthsToCheck()) {
        for (size_t offset : {0u, 1u, 3u, 7u}) {
            const auto part = all.subspan(offset, n);
            ASSERT_EQ(Crc32c(part), Crc32cPortable(part)) << "length " << n << " offset " << offset;
        }
    }
}

TEST(Crc32c, ChainedCallsEqualOneCall) {
    const std::vector<uint8_t> data = RandomBytes(9000);
    const std::span<const uint8_t> all(data);
    const uint32_t whole = Crc32cPortable(all);
    ASSERT_EQ(Crc32c(all), whole);
    for (size_t split :
         {0u, 1u, 7u, 8u, 255u, 767u, 768u, 769u, 4079u, 4080u, 4081u, 8999u, 9000u}) {
        const auto head = all.first(split);
        const auto tail = all.subspan(split);
        EXPECT_EQ(Crc32c(tail, Crc32c(head)), whole) << split;
        EXPECT_EQ(Crc32cPortable(tail, Crc32c(head)), whole) << split;
        EXPECT_EQ(Crc32c(tail, Crc32cPortable(head)), whole) << split;
    }
    // Three pieces, as a record's header and payload are checked.
    EXPECT_EQ(Crc32c(all.subspan(5000), Crc32c(all.subspan(13, 4987), Crc32c(all.first(13)))),
              whole);
}

TEST(Crc32c, PiecesSummedApartCombineToTheWhole) {
    const std::vector<uint8_t> data = RandomBytes(20011);
    const std::span<const uint8_t> all(data);
    const uint32_t whole = Crc32cPortable(all);
    for (size_t split : {0u, 1u, 7u, 8u, 9u, 511u, 4080u, 4096u, 12345u, 20010u, 20011u}) {
        const auto head = all.first(split);
        const auto tail = all.subspan(split);
        EXPECT_EQ(Crc32cCombine(Crc32c(head), Crc32c(tail), tail.size()), whole) << split;
    }
    // Many pieces of unequal length, joined left to right as workers' sums are.
    uint32_t joined = 0;
    for (size_t at = 0, piece = 1; at < all.size(); at += piece, piece = piece * 3 + 1) {
        const auto part = all.subspan(at, std::min(piece, all.size() - at));
        joined = Crc32cCombine(joined, Crc32c(part), part.size());
    }
    EXPECT_EQ(joined, whole);
}

TEST(Crc32c, CombineOverLongZeroRunsEqualsSummingThem) {
    // Lengths whose bits reach far up, beyond what a 32-bit count holds.
    const std::vector<uint8_t> head = RandomBytes(77);
    for (uint64_t zeros : {uint64_t{1} << 20, (uint64_t{1} << 24) + 13}) {
        const std::vector<uint8_t> tail(static_cast<size_t>(zeros), 0);
        EXPECT_EQ(Crc32cCombine(Crc32c(head), Crc32c(tail), zeros), Crc32c(tail, Crc32c(head)))
            << zeros;
    }
    // Moving on over 2^33 zero bytes twice the way equals once over 2^34.
    const uint32_t a = Crc32c(head);
    const uint32_t twice =
        Crc32cCombine(Crc32cCombine(a, 0, uint64_t{1} << 33), 0, uint64_t{1} << 33);
    EXPECT_EQ(twice, Crc32cCombine(a, 0, uint64_t{1} << 34));
    EXPECT_NE(twice, a);
}

TEST(Crc32c, EveryFlippedBitChangesTheValue) {
    std::vector<uint8_t> data = RandomBytes(4096);
    const uint32_t good = Crc32c(data);
    for (size_t i : {0u, 1u, 1359u, 1360u, 2720u, 4088u, 4095u}) {
        for (int bit : {0, 7}) {
            data[i] ^= static_cast<uint8_t>(1u << bit);
            EXPECT_NE(Crc32c(data), good) << i << ":" << bit;
            data[i] ^= static_cast<uint8_t>(1u << bit);
        }
    }
}

}  // namespace
}  // namespace zantir::testing
