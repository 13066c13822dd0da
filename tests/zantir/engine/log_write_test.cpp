// Appends through LogWriter read back exactly: records of every size across
// sector, block and zero-ahead boundaries, after reopening in the middle of a
// sector, in every member alike, and after an append that failed everywhere.
// Past the last record a log reads as zeros.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "file_io.h"
#include "redo_log.h"
#include "tests/zantir/integration/write_room.h"

namespace zantir::testing {
namespace {

constexpr uint64_t kSequence = 5;
constexpr uint64_t kLogBytes = 2u << 20;

// Returns a record whose changes hold total bytes in pieces of at most a body.
RedoRecord RecordOf(uint32_t i, size_t total) {
    RedoRecord rec;
    rec.scn = 1000 + i;
    for (uint32_t k = 0; total > 0; ++k) {
        const size_t n = std::min<size_t>(total, kBodySize);
        BlockChange c;
        c.file = 1;
        c.block = 1 + k;
        c.bytes.assign(n, static_cast<uint8_t>(i * 31 + k + 1));
        rec.changes.push_back(std::move(c));
        total -= n;
    }
    return rec;
}

class LogWriteTest : public EngineTest {
  protected:
    // Makes a fresh log of kLogBytes, as a log switch does: its header, then holes.
    std::string MakeLog(const std::string& name) {
        const std::vector<uint8_t> head = FreshLogBlock(TestLogHeader(kSequence, kLogBytes));
        const std::string path = Path(name);
        WriteBytes(path, std::vector<char>(head.begin(), head.end()));
        fs::resize_file(path, kLogBytes);
        return path;
    }
    // Appends rec; returns whether it was taken.
    bool Append(LogWriter& w, const RedoRecord& rec) {
        std::vector<std::string> lost;
        const bool ok = w.Append(EncodeRecord(rec, kSequence), &lost).ok();
        EXPECT_TRUE(lost.empty());
        return ok;
    }
    // Checks that path holds exactly want, then only zeros; returns the bytes.
    std::vector<char> Expect(const std::string& path, const std::vector<RedoRecord>& want,
                             uint64_t end) {
        SCOPED_TRACE(path);
        LogContents log;
        int error = 0;
        EXPECT_EQ(ReadLogFile(path, &log, &error), LogRead::Ok);
        EXPECT_EQ(log.endOffset, end);
        EXPECT_EQ(log.records.size(), want.size());
        for (size_t i = 0; i < std::min(want.size(), log.records.size()); ++i) {
            EXPECT_EQ(log.records[i].scn, want[i].scn) << i;
            EXPECT_EQ(log.records[i].changes.size(), want[i].changes.size()) << i;
            for (size_t k = 0; k < std::min(want[i].changes.size(), log.records[i].changes.size());
                 ++k)
                EXPECT_EQ(log.records[i].changes[k].bytes, want[i].changes[k].bytes) << i;
        }
        std::vector<char> bytes = ReadBytes(path);
        EXPECT_EQ(bytes.size(), kLogBytes);
        if (end <= bytes.size()) {
            EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end(),
                                    [](char b) { return b == 0; }));
        }
        return bytes;
    }
    // Returns whether this folder's file system takes direct writes.
    bool DirectHere() {
        const std::string probe = MakeLog("probe.zan");
        File f;
        return f.OpenDirect(probe) == 0 && f.DirectAlignment() > 0;
    }
};

TEST_F(LogWriteTest, RecordsOfEverySizeReadBackInEveryMemberAcrossReopens) {
    const bool direct = DirectHere();
    const std::vector<std::string> members = {MakeLog("log1a.zan"), MakeLog("log1b.zan")};
    // Small records in runs that end mid-sector, one larger than a block,
    // one larger than what a direct append takes at once, and enough in all
    // to pass the zeros written ahead more than once.
    std::vector<size_t> sizes;
    for (size_t i = 0; i < 3000; ++i) sizes.push_back(40 + (i * 37) % 400);
    sizes.insert(sizes.begin() + 700, 3 * kBodySize + 100);
    sizes.insert(sizes.begin() + 900, 80 * 1024);
    std::vector<RedoRecord> written;
    LogWriter w;
    uint64_t offset = kBlockSize;
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Reopened where the last append ended, as an instance does on start.
        if (i % 500 == 0) {
            w.Close();
            ASSERT_TRUE(w.Open(members, 1, kSequence, offset, kLogBytes).ok());
            EXPECT_EQ(w.WritesDirect(), direct);
        }
        written.push_back(RecordOf(static_cast<uint32_t>(i), sizes[i]));
        ASSERT_TRUE(Append(w, written.back())) << i;
        offset = w.Offset();
    }
    w.Close();
    ASSERT_GT(offset, 3 * (256u << 10));
    const std::vector<char> first = Expect(members[0], written, offset);
    const std::vector<char> second = Expect(members[1], written, offset);
    EXPECT_TRUE(first == second);
}

TEST_F(LogWriteTest, AppendFailingEverywhereLeavesTheLogAsBefore) {
    if (!WriteRoom::Built()) GTEST_SKIP() << "the write-fault hook is not in this build";
    const std::vector<std::string> members = {MakeLog("log2a.zan"), MakeLog("log2b.zan")};
    WriteRoom room(Path("room.list"));
    LogWriter w;
    ASSERT_TRUE(w.Open(members, 1, kSequence, kBlockSize, kLogBytes).ok());
    // Two more pages each: the zeros written ahead do not fit, the records
    // go in page by page until the third page is needed.
    ASSERT_TRUE(room.Limit(members[0], 2 * kBlockSize));
    ASSERT_TRUE(room.Limit(members[1], 2 * kBlockSize));
    std::vector<RedoRecord> written;
    uint32_t i = 0;
    for (;; ++i) {
        RedoRecord rec = RecordOf(i, 150 + i % 90);
        if (!Append(w, rec)) break;
        written.push_back(std::move(rec));
        ASSERT_LT(i, 1000u);
    }
    // The first record that needed a third page failed, in both members.
    const uint64_t end = w.Offset();
    EXPECT_LE(end, 4 * kBlockSize);
    EXPECT_GT(end + EncodeRecord(RecordOf(i, 150 + i % 90), kSequence).size(), 4 * kBlockSize);
    // Room again: the next records follow the ones the log held.
    ASSERT_TRUE(room.Unlimit(members[0]));
    ASSERT_TRUE(room.Unlimit(members[1]));
    // The first one shorter than the one that failed, which left nothing.
    for (uint32_t k = 0; k < 40; ++k) {
        written.push_back(RecordOf(i + 1 + k, 20 + 5 * k));
        ASSERT_TRUE(Append(w, written.back())) << k;
        if (k == 0) Expect(members[0], written, w.Offset());
    }
    const uint64_t after = w.Offset();
    w.Close();
    const std::vector<char> first = Expect(members[0], written, after);
    const std::vector<char> second = Expect(members[1], written, after);
    EXPECT_TRUE(first == second);
}

// A log writer makes its buffers again at every log switch: in the memory it
// has, or a long run of switches fragments the heap and the process grows.
TEST(AlignedBytes, MadeAgainInTheSameMemoryAndZeroed) {
    AlignedBytes bytes;
    ASSERT_TRUE(bytes.Make(64 << 10, 512));
    const uint8_t* first = bytes.Span().data();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 512, 0u);
    std::fill(bytes.Span().begin(), bytes.Span().end(), uint8_t{0x5a});
    ASSERT_TRUE(bytes.Make(64 << 10, 512));
    EXPECT_EQ(bytes.Span().data(), first);
    EXPECT_TRUE(
        std::all_of(bytes.Span().begin(), bytes.Span().end(), [](uint8_t b) { return b == 0; }));
    ASSERT_TRUE(bytes.Make(8 << 10, 4096));
    EXPECT_EQ(bytes.Span().size(), size_t{8 << 10});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.Span().data()) % 4096, 0u);
}

}  // namespace
}  // namespace zantir::testing
