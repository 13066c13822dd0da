// The instance's buffer cache: bounded by db_block_buffers, letting clean
// blocks go and writing dirty ones out before a checkpoint when it must.
#include "buffer_cache.h"

#include <string>
#include <vector>

#include "data_file_set.h"
#include "engine_fixture.h"
#include "file_header.h"
#include "file_io.h"

namespace zantir::testing {
namespace {

// A cache over the USERS file of a fresh database, outside any instance.
class BufferCacheTest : public EngineTest {
  protected:
    static constexpr uint32_t kUserFile = 3;

    void SetUp() override {
        EngineTest::SetUp();
        Create();
        const std::string path = Path("usr1zntr.zan");
        File f;
        ASSERT_EQ(f.Open(path, true), 0);
        std::vector<uint8_t> head(kBlockSize);
        ASSERT_EQ(f.ReadAt(0, head), 0);
        FileHeader h;
        ASSERT_TRUE(DecodeHeader(head, &h));
        m_files.Add(DataFileEntry{kUserFile, path, "USERS", h.sizeBlocks, h.checkpointScn, 0}, h,
                    std::move(f));
    }

    // An image whose body tells its block and version apart from any other.
    static BlockImage Image(uint32_t block, int version) {
        BlockImage image;
        image.scn = static_cast<uint64_t>(version);
        for (size_t i = 0; i < image.body.size(); ++i)
            image.body[i] = static_cast<uint8_t>(block * 31 + static_cast<uint32_t>(version) + i);
        return image;
    }

    DataFileSet m_files;
};

TEST_F(BufferCacheTest, HoldsNoMoreThanItsCapacityAndLosesNoChange) {
    struct Case {
        size_t capacity;
        uint32_t blocks;
    };
    for (const Case& c : {Case{8, 100}, Case{32, 120}, Case{0, 60}}) {
        SCOPED_TRACE(c.capacity);
        BufferCache cache(&m_files, c.capacity);
        // Committed images of every block, more than the cache holds, then
        // every one changed once more through the cache.
        for (uint32_t b = 1; b <= c.blocks; ++b) {
            ASSERT_TRUE(cache.Reserve(1).ok());
            cache.Install({kUserFile, b}, Image(b, 1));
            const BlockImage* image = nullptr;
            ASSERT_TRUE(cache.Get({kUserFile, b}, &image).ok());
            if (c.capacity > 0) {
                EXPECT_LE(cache.Cached(), c.capacity);
            }
        }
        for (uint32_t b = 1; b <= c.blocks; ++b) {
            BlockImage* image = nullptr;
            ASSERT_TRUE(cache.GetForChange({kUserFile, b}, &image).ok()) << b;
            ASSERT_EQ(image->body, Image(b, 1).body) << "block " << b << " came back as written";
            image->body[0] ^= 0xFF;
            if (c.capacity > 0) {
                EXPECT_LE(cache.Cached(), c.capacity);
            }
        }
        if (c.capacity == 0) {
            EXPECT_EQ(cache.Cached(), c.blocks);
        }
        ASSERT_TRUE(cache.Flush().ok());
        cache.Clear();
        for (uint32_t b = 1; b <= c.blocks; ++b) {
            const BlockImage* image = nullptr;
            ASSERT_TRUE(cache.Get({kUserFile, b}, &image).ok());
            BlockImage expected = Image(b, 1);
            expected.body[0] ^= 0xFF;
            EXPECT_EQ(image->body, expected.body) << "block " << b;
        }
    }
}

TEST_F(BufferCacheTest, TheBlockLeastRecentlyUsedGoesFirst) {
    BufferCache cache(&m_files, 8);
    ASSERT_TRUE(cache.Reserve(8).ok());
    for (uint32_t b = 1; b <= 8; ++b) cache.Install({kUserFile, b}, Image(b, 1));
    ASSERT_TRUE(cache.WriteOut().ok());
    const BlockImage* image = nullptr;
    for (uint32_t b = 9; b <= 40; ++b) {
        // Block 1 is read between every two others: it stays.
        ASSERT_TRUE(cache.Get({kUserFile, 1}, &image).ok());
        ASSERT_TRUE(cache.Get({kUserFile, b}, &image).ok());
        EXPECT_NE(cache.Peek({kUserFile, 1}), nullptr) << b;
    }
    EXPECT_EQ(cache.Peek({kUserFile, 2}), nullptr);
    EXPECT_NE(cache.Peek({kUserFile, 40}), nullptr);
}

TEST_F(BufferCacheTest, OverwritingMakesRoomToo) {
    BufferCache cache(&m_files, 8);
    for (uint32_t b = 1; b <= 50; ++b) {
        const BlockImage image = Image(b, 2);
        ASSERT_TRUE(cache.Overwrite({kUserFile, b}, image.body, image.scn).ok());
        EXPECT_LE(cache.Cached(), 8u);
    }
    ASSERT_TRUE(cache.Flush().ok());
    cache.Clear();
    const BlockImage* image = nullptr;
    ASSERT_TRUE(cache.Get({kUserFile, 7}, &image).ok());
    EXPECT_EQ(image->body, Image(7, 2).body);
}

TEST_F(BufferCacheTest, TheSizeOfAWholeRedoIsCountedAsEncodingWouldMakeIt) {
    BufferCache cache(&m_files, 8);
    for (uint32_t b = 1; b <= 3; ++b) cache.Install({kUserFile, b}, Image(b, 1));
    struct Case {
        const char* what;
        std::vector<uint32_t> changed, readOnly, fresh;
    };
    const Case cases[] = {{"nothing changed", {}, {1, 2}, {}},
                          {"one changed block", {1}, {}, {}},
                          {"changed, unchanged and fresh blocks", {1, 3}, {2}, {20, 21}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transaction tx(&cache);
        BlockImage* image = nullptr;
        for (uint32_t b : c.changed) {
            ASSERT_TRUE(tx.Write({kUserFile, b}, &image).ok());
            image->body[100] ^= 1;
        }
        for (uint32_t b : c.readOnly) ASSERT_TRUE(tx.Write({kUserFile, b}, &image).ok());
        for (uint32_t b : c.fresh) tx.WriteFresh({kUserFile, b})->body[0] = 7;
        EXPECT_EQ(tx.WholeRedoBytes(), EncodeRecord(tx.BuildRedo(9, {}), 1).size());
    }
}

TEST(CacheBlocks, DbBlockBuffersWithinItsBounds) {
    struct Case {
        const char* value;  // nullptr: not set
        size_t blocks;
    };
    const Case cases[] = {{nullptr, kDefaultCacheBlocks},
                          {"200", 200},
                          {"1000", 1000},
                          {"5", kMinCacheBlocks},
                          {"0", kDefaultCacheBlocks},
                          {"-3", kDefaultCacheBlocks},
                          {"12x", kDefaultCacheBlocks},
                          {"", kDefaultCacheBlocks},
                          {"99999999999", kMaxCacheBlocks}};
    for (const Case& c : cases) {
        Parameters p;
        if (c.value) p.Set("DB_BLOCK_BUFFERS", c.value);
        EXPECT_EQ(CacheBlocks(p), c.blocks) << (c.value ? c.value : "(not set)");
    }
}

// An instance whose cache is far smaller than its table.
class SmallCacheTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Logs large enough that no switch (no checkpoint) comes between the commits.
        m_options.logGroups = {{1, {Path("log1zntr.zan")}, 4u << 20},
                               {2, {Path("log2zntr.zan")}, 4u << 20}};
        Create();
    }
    ErrorStack Open() {
        Parameters p = Params();
        p.Set("db_block_buffers", std::to_string(kMinCacheBlocks));
        m_instance = std::make_unique<Instance>(p);
        ErrorStack s = m_instance->Mount("zantir");
        return s.ok() ? m_instance->Open(false) : s;
    }
    // Commits rows [from, to) in commits of 50 rows of 40 characters.
    void AddWideRows(int from, int to) {
        for (int i = from; i < to;) {
            std::vector<Insert> batch;
            for (int j = 0; j < 50 && i < to; ++j, ++i)
                batch.push_back(
                    {"T", {std::to_string(i), std::string(40, static_cast<char>('a' + i % 26))}});
            ErrorStack s = m_instance->Commit(batch);
            ASSERT_EQ(s.code, 0) << (s.lines.empty() ? "" : s.lines[0]);
        }
    }
    // Returns the rows of T in order, checking each against what was committed.
    void ExpectRows(int count) {
        std::vector<Row> rows;
        ASSERT_EQ(m_instance->Scan("T", &rows).code, 0);
        ASSERT_EQ(rows.size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(rows[static_cast<size_t>(i)][0], std::to_string(i));
            ASSERT_EQ(rows[static_cast<size_t>(i)][1],
                      std::string(40, static_cast<char>('a' + i % 26)))
                << i;
        }
    }
    // Returns the data blocks of the USERS file that hold table rows on disk.
    std::vector<uint32_t> BlocksOnDisk() {
        std::vector<char> bytes = ReadBytes(Path("usr1zntr.zan"));
        std::vector<uint32_t> used;
        for (size_t b = 1; (b + 1) * kBlockSize <= bytes.size(); ++b) {
            bool zero = true;
            for (size_t i = b * kBlockSize; i < (b + 1) * kBlockSize && zero; ++i)
                zero = bytes[i] == 0;
            if (!zero) used.push_back(static_cast<uint32_t>(b));
        }
        return used;
    }
};

TEST_F(SmallCacheTest, ATableManyTimesTheCacheCommitsScansAndSurvives) {
    ASSERT_EQ(Open().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    AddWideRows(0, 4000);  // about 60 blocks
    ExpectRows(4000);
    m_instance->Abort();
    // Crash recovery replays every block through the small cache.
    ASSERT_EQ(Open().code, 0);
    ExpectRows(4000);
    AddWideRows(4000, 4500);
    ASSERT_EQ(m_instance->Close().code, 0);
    ASSERT_EQ(m_instance->Dismount().code, 0);
    ASSERT_EQ(Open().code, 0);
    ExpectRows(4500);
}

TEST_F(SmallCacheTest, ABlockWrittenOutBeforeTheCheckpointAndTornIsRebuiltByCrashRecovery) {
    ASSERT_EQ(Open().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    const std::vector<uint32_t> before = BlocksOnDisk();
    AddWideRows(0, 4000);
    const std::vector<uint32_t> after = BlocksOnDisk();
    // The cache could not hold the table: blocks reached the file with no checkpoint.
    ASSERT_GT(after.size(), before.size() + 20);
    m_instance->Abort();
    // A write that tore: the first half of a written block is garbage.
    const uint32_t torn = after[after.size() / 2];
    Smear(Path("usr1zntr.zan"), static_cast<size_t>(torn) * kBlockSize, kBlockSize / 2, '\x5a');
    ASSERT_EQ(Open().code, 0);
    ExpectRows(4000);
}

}  // namespace
}  // namespace zantir::testing
