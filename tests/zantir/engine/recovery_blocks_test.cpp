// The blocks media recovery applies its redo to, in their on-disk form: the
// files they leave are the ones the instance's cache leaves after the same
// changes, however often they are written out on the way, and redo applied
// again changes nothing.
#include "recovery_blocks.h"

#include <random>
#include <string>
#include <vector>

#include "data_file_set.h"
#include "engine_fixture.h"
#include "file_header.h"
#include "file_io.h"

namespace zantir::testing {
namespace {

// The number of the USERS file, counted from 1, so its options are at index 2.
constexpr uint32_t kUserFile = 3;

// One change as redo holds it, with the SCN of its record.
struct Change {
    uint64_t scn;
    uint32_t block;
    uint16_t offset;
    std::vector<uint8_t> bytes;
};

class RecoveryBlocksTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Create();
        // Blocks 1-40 hold committed images at SCN 500 before the redo.
        DataFileSet files;
        ASSERT_NO_FATAL_FAILURE(AddUserFile(Path("usr1zntr.zan"), &files));
        // Sized once and never grown, because refs keeps pointers to its elements.
        std::vector<BlockImage> images(40);
        std::vector<const BlockImage*> refs;
        for (size_t i = 0; i < images.size(); ++i) {
            // MakeChanges stamps change i with 100 + i / 3, so changes before number 1200 are
            // older than these images and later ones are not. The redo therefore meets blocks that
            // are already ahead of it as well as blocks that are behind.
            images[i].scn = 500;
            for (size_t k = 0; k < kBodySize; ++k)
                images[i].body[k] = static_cast<uint8_t>(i * 7 + k);
            refs.push_back(&images[i]);
        }
        // Starts at block 1 because block 0 is the file header.
        ASSERT_TRUE(files.WriteBlocks(kUserFile, 1, refs).ok());
        ASSERT_TRUE(files.SyncAll().ok());
        // The count includes the header, so the blocks that can be changed are 1 to m_nBlocks - 1.
        m_nBlocks = m_options.dataFiles[kUserFile - 1].sizeBlocks;
    }

    // Reads the header from block 0, because the set wants it along with the open file, and then
    // gives the file away to the set. It returns void so that it can use ASSERT, and callers wrap
    // it to stop when it fails.
    void AddUserFile(const std::string& path, DataFileSet* files) {
        File f;
        ASSERT_EQ(f.Open(path, true), 0);
        std::vector<uint8_t> head(kBlockSize);
        ASSERT_EQ(f.ReadAt(0, head), 0);
        FileHeader h;
        ASSERT_TRUE(DecodeHeader(head, &h));
        files->Add(DataFileEntry{kUserFile, path, "USERS", h.sizeBlocks, h.checkpointScn, 0}, h,
                   std::move(f));
    }

    // Returns count changes of records stamped from 100 on, about one in
    // wholeEvery a whole body, over blocks 1..blocks.
    static std::vector<Change> MakeChanges(unsigned seed, size_t count, uint32_t blocks,
                                           unsigned wholeEvery) {
        // A fixed seed gives the same changes on each run, so a failing case can be repeated.
        std::mt19937 random(seed);
        std::vector<Change> out;
        for (size_t i = 0; i < count; ++i) {
            Change c;
            // Changes 0, 1 and 2 get SCN 100, the next three 101, so several changes with one SCN
            // can hit the same block and must all take effect.
            c.scn = 100 + i / 3;  // a record of up to three changes
            c.block = 1 + static_cast<uint32_t>(random() % blocks);
            const bool whole = random() % wholeEvery == 0;
            const size_t length = whole ? kBodySize : 1 + random() % 300;
            // The largest offset is kBodySize - length, so a change may end exactly at the end of
            // the body but never past it.
            c.offset = static_cast<uint16_t>(whole ? 0 : random() % (kBodySize - length + 1));
            c.bytes.resize(length);
            for (auto& b : c.bytes) b = static_cast<uint8_t>(random());
            out.push_back(std::move(c));
        }
        return out;
    }

    static ChangeRef Ref(const Change& c) { return {kUserFile, c.block, c.offset, c.bytes}; }

    uint32_t m_nBlocks = 0;
};

// Runs the same redo through RecoveryBlocks and through BufferCache on two copies of one file,
// then compares the copies block by block. The cache side serves as the reference.
TEST_F(RecoveryBlocksTest, LeavesTheFilesTheCacheLeavesAfterTheSameRedo) {
    struct Case {
        const char* name;
        unsigned seed;
        size_t changes;
        uint32_t blocks;      // changed: 1..blocks (1-40 hold images at SCN 500)
        unsigned wholeEvery;  // about one change in this many is a whole body
        size_t writeEvery;    // written out and forgotten after this many changes (0: never)
        int passes;           // the same redo applied this many times
    };
    const Case kCases[] = {
        {"partial changes to blocks on disk and new ones", 1, 3000, 100, 1000000, 0, 1},
        {"whole bodies and partial changes", 2, 3000, 100, 4, 0, 1},
        {"written out and forgotten often", 3, 3000, 100, 4, 7, 1},
        {"applied again after it was written out", 4, 2000, 60, 3, 50, 2},
        {"applied three times, held throughout", 5, 2000, 60, 5, 0, 3},
        {"more blocks than one write takes", 6, 4000, 120, 2, 1000, 1},
    };
    const std::string original = Path("usr1zntr.zan");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.blocks, m_nBlocks);
        const std::string mine = Path("mine.zan");
        const std::string theirs = Path("theirs.zan");
        // Both copies are made anew for each case, so nothing carries over from the one before.
        fs::copy_file(original, mine, fs::copy_options::overwrite_existing);
        fs::copy_file(original, theirs, fs::copy_options::overwrite_existing);
        DataFileSet mineFiles, theirFiles;
        ASSERT_NO_FATAL_FAILURE(AddUserFile(mine, &mineFiles));
        ASSERT_NO_FATAL_FAILURE(AddUserFile(theirs, &theirFiles));
        RecoveryBlocks blocks(&mineFiles);
        BufferCache cache(&theirFiles);
        const std::vector<Change> redo = MakeChanges(c.seed, c.changes, c.blocks, c.wholeEvery);
        // The reference takes the redo once, whatever the number of passes, so a second pass that
        // changed anything on the other side would show up as a difference.
        for (const Change& ch : redo) ASSERT_TRUE(ApplyChange(&cache, ch.scn, Ref(ch)).ok());
        size_t applied = 0;
        for (int pass = 0; pass < c.passes; ++pass) {
            for (const Change& ch : redo) {
                ASSERT_TRUE(blocks.Apply(ch.scn, Ref(ch)).ok());
                // The test for zero comes first, which keeps the remainder from dividing by zero
                // in the cases that never write. The counter runs on across passes; with
                // writeEvery 7, the 3000 changes lead to 428 writes.
                if (c.writeEvery > 0 && ++applied % c.writeEvery == 0) {
                    ASSERT_TRUE(blocks.WriteOut().ok());
                    EXPECT_FALSE(blocks.HasDirty());
                    // Writing out leaves the blocks held, so they are dropped here to make the
                    // next change to each of them start from what is on disk.
                    blocks.Clear();
                    EXPECT_EQ(blocks.Cached(), 0u);
                }
            }
        }
        EXPECT_LE(blocks.Cached(), c.blocks);
        // Writes the changes made since the last write out; without both flushes the files could
        // not be compared.
        ASSERT_TRUE(blocks.Flush().ok());
        ASSERT_TRUE(cache.Flush().ok());
        const std::vector<char> got = ReadBytes(mine);
        const std::vector<char> want = ReadBytes(theirs);
        ASSERT_EQ(got.size(), want.size());
        // Starts at 1 because the header is not part of the promise; only the data blocks have to
        // agree.
        for (uint32_t b = 1; b < m_nBlocks; ++b)
            ASSERT_TRUE(std::equal(got.begin() + b * kBlockSize, got.begin() + (b + 1) * kBlockSize,
                                   want.begin() + b * kBlockSize))
                << "block " << b;
        // Rules out a match that comes from neither side having written anything.
        EXPECT_NE(got, ReadBytes(original));
    }
}

TEST_F(RecoveryBlocksTest, RedoOutsideTheFilesOrOntoADamagedBlockIsRefused) {
    const std::string path = Path("usr1zntr.zan");
    // Damages the block on disk before the file joins the set, at a place inside block 9.
    Smear(path, 9 * kBlockSize + 100, 8, '\x5A');  // block 9 no longer matches its checksum
    DataFileSet files;
    ASSERT_NO_FATAL_FAILURE(AddUserFile(path, &files));
    RecoveryBlocks blocks(&files);
    const std::vector<uint8_t> few(16, 1);
    const std::vector<uint8_t> body(kBodySize, 2);
    struct Case {
        const char* name;
        ChangeRef change;
        bool refused;
        bool namesFile;  // the refusal names the data file
    };
    // A change to part of a block needs the old content, so a damaged block refuses it. A whole
    // body needs nothing from the old one and is taken. The order counts, since the partial change
    // must meet block 9 before the whole body has replaced it.
    const Case kCases[] = {
        {"a file not under recovery", {7, 3, 0, few}, true, false},
        {"block 0, the header", {kUserFile, 0, 0, few}, true, false},
        {"the block past the end", {kUserFile, m_nBlocks, 0, few}, true, false},
        {"part of a damaged block", {kUserFile, 9, 40, few}, true, true},
        {"all of a damaged block", {kUserFile, 9, 0, body}, false, false},
        {"the last block", {kUserFile, m_nBlocks - 1, 4000, few}, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const size_t before = blocks.Cached();
        ErrorStack s = blocks.Apply(1000, c.change);
        EXPECT_EQ(s.code, c.refused ? err::kBlockCorrupted : 0);
        bool named = false;
        for (const auto& line : s.lines) named = named || line.find("ZAN-01110: data file 3:") == 0;
        EXPECT_EQ(named, c.namesFile);
        // A refused change leaves no block behind. The two accepted ones touch different blocks,
        // so each adds exactly one.
        EXPECT_EQ(blocks.Cached(), before + (c.refused ? 0 : 1));
    }
    ASSERT_TRUE(blocks.Flush().ok());
    BlockImage image;
    // The read succeeds again, so writing the block out also gave it a matching checksum.
    ASSERT_TRUE(files.ReadBlock(kUserFile, 9, &image).ok());
    EXPECT_EQ(image.body, body);
    EXPECT_EQ(image.scn, 1000u);
}

// Recovered blocks go out gathered from where they lie: every part lands in
// order, empty ones and more than one call takes included.
TEST(GatheredWriteTest, EveryPartLandsInOrder) {
    testsupport::TempFolder folder;
    const std::string path = (fs::path(folder.Path()) / "gathered.dat").string();
    struct Case {
        const char* name;
        std::vector<size_t> sizes;
        uint64_t offset;
    };
    const Case kCases[] = {
        {"one part", {4096}, 0},
        {"empty parts among others", {0, 10, 0, 0, 3000, 0}, 7},
        {"more parts than one call takes", std::vector<size_t>(150, 4096), 8192},
        {"parts of every size", {1, 2, 3, 4095, 4097, 65536, 17}, 1},
        {"nothing", {}, 100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        File f;
        ASSERT_EQ(f.CreateNew(path), 0);
        std::vector<std::vector<uint8_t>> parts;
        // The bytes before the offset were never written and read back as zeros: for offset 7 with
        // parts of 10 and 3000 bytes, 3017 bytes are expected.
        std::vector<uint8_t> want(c.offset, 0);
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            parts.emplace_back(c.sizes[i]);
            // Each part starts its pattern 13 higher than the one before, so parts that land in
            // the wrong order are noticed.
            for (size_t k = 0; k < c.sizes[i]; ++k)
                parts.back()[k] = static_cast<uint8_t>(i * 13 + k);
            want.insert(want.end(), parts.back().begin(), parts.back().end());
        }
        // Made only after the last part is added, so that growth of the outer vector cannot leave
        // a span pointing at a part's old place.
        std::vector<std::span<const uint8_t>> spans(parts.begin(), parts.end());
        ASSERT_EQ(f.WriteGatheredAt(c.offset, spans), 0);
        f.Close();
        const std::vector<char> got = ReadBytes(path);
        // Without this the empty case would expect 100 zeros, although a write of no bytes does
        // not extend the file.
        if (want.size() == c.offset) want.clear();  // nothing written: the file stays empty
        EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), want);
    }
}

}  // namespace
}  // namespace zantir::testing
