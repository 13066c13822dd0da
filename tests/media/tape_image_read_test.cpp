// Reading a tape image: every record comes back whole whatever its length
// and wherever the read cache ends, the image is read from the disk about
// once however it is passed, and the index of block offsets stays bounded
// however long the tape.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/tape_device.h"
#include "platform/tape_image_index.h"
#include "tape_image_builder.h"
#include "tape_image_fixture.h"

namespace {

using mediatest::TapeImageBuilder;
using namespace platform;

// Returns the bytes this process has read through read calls so far, or -1.
long long BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);)
        if (line.rfind("rchar:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}

// A record's content that tells records and offsets apart.
std::string RecordContent(size_t index, size_t length) {
    std::string content(length, '\0');
    for (size_t i = 0; i < length; ++i)
        content[i] = static_cast<char>((index * 131 + i * 7 + (i >> 9)) & 0xFF);
    return content;
}

using TapeImageReadTest = mediatest::TapeImageFixture;

TEST_F(TapeImageReadTest, RecordsOfEveryLengthComeBackWholeAcrossTheCacheEnd) {
    // Lengths around the block sizes, odd ones (with their pad byte), one that
    // fills the 1 MiB cache exactly with its length words, and ones larger
    // than the cache; repeated so that records end and cross the cache's end
    // at many offsets.
    const std::vector<size_t> lengths = {1,     2,       511,    512,     513,     4095,
                                         65536, 131071,  600001, 1048568, 1048569, 3 << 20,
                                         77777, 1048575, 9,      524288,  2 << 20, 333333};
    TapeImageBuilder builder;
    std::vector<size_t> order;
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < lengths.size(); ++i) {
            const size_t index = order.size();
            order.push_back(lengths[(i + static_cast<size_t>(round) * 5) % lengths.size()]);
            builder.Record(RecordContent(index, order.back()));
            if (index % 7 == 6) builder.Filemark();
        }
    }
    auto device = OpenImage(builder.Image(), "block_size=0\n");
    ASSERT_NE(device, nullptr);
    std::vector<char> buffer(4 << 20);
    uint64_t expectedPosition = 0;
    for (size_t index = 0; index < order.size(); ++index) {
        SCOPED_TRACE(testing::Message()
                     << "record " << index << " of " << order[index] << " bytes");
        uint32_t n = 0;
        ASSERT_EQ(device->Read(buffer, n), 0u);
        ASSERT_EQ(n, order[index]);
        EXPECT_TRUE(std::string_view(buffer.data(), n) == RecordContent(index, n));
        if (index % 7 == 6) {
            EXPECT_EQ(device->Read(buffer, n), kTapeFilemarkDetected);
            ++expectedPosition;
        }
        uint64_t position = 0;
        ASSERT_EQ(device->GetPosition(position), 0u);
        EXPECT_EQ(position, ++expectedPosition);
    }
    uint32_t n = 0;
    EXPECT_EQ(device->Read(buffer, n), kTapeNoDataDetected);

    // A read into a smaller buffer than a record that lies in the cache.
    ASSERT_EQ(device->SetPosition(TapePositionMethod::kAbsoluteBlock, 0, 2, false), 0u);
    std::vector<char> small(100);
    EXPECT_EQ(device->Read(small, n), kTapeMoreData);
    EXPECT_EQ(n, 100u);
    EXPECT_TRUE(std::string_view(small.data(), 100) == RecordContent(2, order[2]).substr(0, 100));
}

TEST_F(TapeImageReadTest, ReadingTakesTheImageOnceAndSpacingPassesItsDataUnread) {
    // 8 MiB of 512-byte blocks, as a backup's data lie on tape: each block
    // crosses the cache's end somewhere, one in about two thousand.
    TapeImageBuilder builder;
    builder.Block("label").Setmark();
    constexpr size_t kBlocks = 16 * 1024;
    for (size_t b = 0; b < kBlocks; ++b) builder.Block(RecordContent(b, 512));
    builder.Setmark();
    auto device = OpenImage(builder.Image());
    ASSERT_NE(device, nullptr);
    const long long before = BytesReadSoFar();
    if (before < 0) GTEST_SKIP() << "this system does not count the bytes a process reads";
    const auto size = static_cast<long long>(builder.Size());

    struct Pass {
        const char* what;
        std::function<void()> run;
        long long least, most;  // the bytes it may read
    };
    const std::vector<Pass> passes = {
        // Once, give or take the cache refills that start at a record crossing
        // its end (and the first 1 MiB, which may still be in the cache).
        {"read block by block",
         [&] {
             std::vector<char> block(512);
             uint32_t n = 0, rc = 0;
             while ((rc = device->Read(block, n)) == 0 || rc == kTapeSetmarkDetected) {
             }
             EXPECT_EQ(rc, kTapeNoDataDetected);
         },
         size - (1 << 20), size + size / 50},
        // The run of equal blocks is passed by their length words alone: a few
        // words of it, and the cache's refills at its ends.
        {"spaced over setmarks",
         [&] {
             EXPECT_EQ(device->SetPosition(TapePositionMethod::kSpaceSetmarks, 0, 2, false), 0u);
         },
         0, 3 << 20},
    };
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.what);
        ASSERT_EQ(device->SetPosition(TapePositionMethod::kRewind, 0, 0, false), 0u);
        const long long start = BytesReadSoFar();
        pass.run();
        const long long read = BytesReadSoFar() - start;
        EXPECT_GE(read, pass.least);
        EXPECT_LE(read, pass.most) << read << " bytes read for an image of " << size;
    }
}

TEST(TapeImageOffsetIndex, StaysBoundedAndKeepsEveryAddressWithinOneStride) {
    struct Case {
        uint64_t stride;
        size_t capacity;
        uint64_t blocks;  // addresses noted in order, 0 to blocks
    };
    const Case cases[] = {
        {4, 8, 3}, {4, 8, 31}, {4, 8, 32}, {4, 8, 1000}, {1, 2, 777}, {1024, 1 << 16, 5000},
    };
    // Address 0 is the start of the image.
    const auto offsetOf = [](uint64_t position) { return position * 520; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stride << " / " << c.capacity << " / " << c.blocks);
        TapeImageOffsetIndex index(c.stride, c.capacity);
        for (uint64_t p = 1; p <= c.blocks; ++p) index.Note(p, offsetOf(p));
        EXPECT_LE(index.Size(), c.capacity);
        EXPECT_GE(index.Stride(), c.stride);
        // The stride doubled no more often than it had to.
        if (index.Stride() > c.stride) {
            EXPECT_GT(c.blocks / (index.Stride() / 2) + 1, c.capacity);
        }
        for (uint64_t block = 0; block <= c.blocks + 10; ++block) {
            const TapeImageOffsetIndex::Entry e = index.Nearest(block);
            ASSERT_LE(e.position, std::min(block, c.blocks)) << block;
            ASSERT_LT(std::min(block, c.blocks) - e.position, index.Stride()) << block;
            ASSERT_EQ(e.offset, offsetOf(e.position)) << block;
        }
    }

    // Addresses seen again after a seek back, and ones beyond the next entry's, change nothing.
    TapeImageOffsetIndex index(4, 8);
    for (uint64_t p = 1; p <= 40; ++p) index.Note(p, offsetOf(p));
    const size_t size = index.Size();
    for (uint64_t p : {0u, 8u, 16u, 40u, 56u, 64u, 1024u}) index.Note(p, 1);
    EXPECT_EQ(index.Size(), size);
    for (uint64_t block : {0u, 8u, 16u, 40u, 64u, 1024u})
        EXPECT_EQ(index.Nearest(block).offset, offsetOf(index.Nearest(block).position)) << block;
}

}  // namespace
