// A file summed in pieces on several threads must give the sum of one pass
// over it for every length around the pieces' edges, tell its progress in
// order up to the whole length, and report what cannot be read; a file mostly
// on the disk (not cached) is summed as one stream, to the same sum.
#include "parallel_sum.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "zanchecksum/crc32c.h"

namespace {

using testsupport::TempFolder;
using zantir::backup::kSumPieceSize;
using zantir::backup::SumFileInPieces;

std::string RandomText(size_t n, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(gen());
    return out;
}

// Drops the file's pages from the page cache, so that it is summed as a file
// on the disk is: as one stream (where the folder is on tmpfs it stays cached).
void Evict(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fdatasync(fd), 0);
    EXPECT_EQ(posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
    close(fd);
}

uint32_t OnePass(const std::string& text) {
    return zantir::Crc32c(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(SumFileInPieces, EqualsOnePassForLengthsAroundThePieces) {
    TempFolder dir;
    const uint64_t kCases[] = {
        0, 1, 4095, kSumPieceSize - 1, kSumPieceSize, kSumPieceSize + 1, 3 * kSumPieceSize + 12345};
    for (const bool evicted : {false, true})
        for (const uint64_t length : kCases) {
            const std::string text =
                RandomText(static_cast<size_t>(length), static_cast<unsigned>(length));
            const std::string path = dir.Write("copy.zan", text);
            if (evicted) Evict(path);
            std::vector<uint64_t> told;
            zantir::SavedSum sum;
            ASSERT_EQ(SumFileInPieces(path, sum,
                                      [&](uint64_t done, uint64_t whole) {
                                          EXPECT_EQ(whole, length);
                                          told.push_back(done);
                                      }),
                      0)
                << length << (evicted ? " evicted" : "");
            EXPECT_EQ(sum.length, length);
            EXPECT_EQ(sum.crc32c, OnePass(text)) << length << (evicted ? " evicted" : "");
            EXPECT_TRUE(std::is_sorted(told.begin(), told.end())) << length;
            if (length > 0) {
                ASSERT_FALSE(told.empty());
                EXPECT_EQ(told.back(), length);
            }
        }
}

TEST(SumFileInPieces, AFlippedByteInAnyPieceChangesTheSum) {
    TempFolder dir;
    std::string text = RandomText(static_cast<size_t>(2 * kSumPieceSize + 777), 7);
    const std::string path = dir.Write("copy.zan", text);
    zantir::SavedSum good;
    ASSERT_EQ(SumFileInPieces(path, good), 0);
    for (const uint64_t at :
         {uint64_t{0}, kSumPieceSize - 1, kSumPieceSize, 2 * kSumPieceSize + 776}) {
        text[static_cast<size_t>(at)] ^= 0x10;
        dir.Write("copy.zan", text);
        zantir::SavedSum sum;
        ASSERT_EQ(SumFileInPieces(path, sum), 0);
        EXPECT_EQ(sum.length, good.length);
        EXPECT_NE(sum.crc32c, good.crc32c) << at;
        EXPECT_EQ(sum.crc32c, OnePass(text)) << at;
        text[static_cast<size_t>(at)] ^= 0x10;
    }
}

TEST(SumFileInPieces, WhatCannotBeReadIsReported) {
    TempFolder dir;
    zantir::SavedSum sum;
    EXPECT_EQ(SumFileInPieces(dir.Path() + "/missing.zan", sum), ENOENT);
    EXPECT_EQ(SumFileInPieces(dir.Path(), sum), EINVAL);
}

}  // namespace
