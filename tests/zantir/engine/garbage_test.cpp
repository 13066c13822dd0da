/*
 * Damages the files of a crashed database, or hands bad bytes straight to the decoders, and checks
 * that the engine refuses them or keeps only what is valid. The fixture saves the bytes of the
 * database's files once; each round then restores them, spoils one file and tries a mount, an open
 * and a scan. The decoder tests need no database. The generators have fixed seeds, so a failing
 * round comes back on the next run.
 */
#include <random>
#include <set>

#include "control_file.h"
#include "engine_fixture.h"
#include "file_header.h"
#include "redo_log.h"
#include "row_codec.h"

namespace zantir::testing {
namespace {

class GarbageTest : public EngineTest {
  protected:
    // Commits ten rows after the checkpoint and ends with Abort, so the saved files are those of a
    // crash and not of an orderly close. It appends to m_saved, so call it once per test.
    void Prepare() {
        Create();
        ASSERT_EQ(StartOpen().code, 0);
        ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
        AddRows(0, 20);
        ASSERT_EQ(m_instance->Checkpoint().code, 0);
        AddRows(20, 30);
        m_instance->Abort();
        m_instance.reset();
        for (const auto& p : AllFiles()) m_saved.emplace_back(p, ReadBytes(p));
    }
    std::vector<std::string> AllFiles() const {
        std::vector<std::string> files = m_options.controlFiles;
        for (const auto& f : m_options.dataFiles) files.push_back(f.path);
        for (const auto& g : m_options.logGroups) files.push_back(g.members[0]);
        return files;
    }
    void RestoreAll() {
        for (const auto& [p, bytes] : m_saved) WriteBytes(p, bytes);
    }
    // Mounts, opens and scans; returns the first failing code, 0 when all went.
    uint16_t Attempt() {
        Start();
        ErrorStack s = m_instance->Mount("zantir");
        if (s.ok()) s = m_instance->Open(false);
        if (s.ok()) {
            std::vector<Row> rows;
            s = m_instance->Scan("T", &rows);
        }
        m_instance->Abort();
        return s.code;
    }
    std::vector<std::pair<std::string, std::vector<char>>> m_saved;
};

TEST_F(GarbageTest, RandomFileContentsAreRefused) {
    Prepare();
    std::mt19937 rng(12345);
    const size_t sizes[] = {0, 7, 300, kBlockSize, 3 * kBlockSize + 5};
    for (const auto& path : AllFiles()) {
        for (size_t size : sizes) {
            // Puts back all the files, not just the last one spoiled, since an attempt that got as
            // far as opening may have written to others.
            RestoreAll();
            std::vector<char> junk(size);
            for (auto& b : junk) b = static_cast<char>(rng());
            WriteBytes(path, junk);
            EXPECT_NE(Attempt(), 0) << path << " with " << size << " random bytes";
        }
    }
    // The undamaged set must still open, which shows that the refusals above came from the junk
    // and not from the saving or restoring.
    RestoreAll();
    EXPECT_EQ(Attempt(), 0);
}

TEST_F(GarbageTest, FlippedBytesGiveACodeOrTheRows) {
    Prepare();
    // 0 belongs here because a flip can land where nothing reads it. A refusal that reports a code
    // outside this set fails the test.
    const std::set<uint16_t> allowed = {0, 205, 214, 313, 1113, 1122, 1157, 1578};
    std::mt19937 rng(777);
    for (const auto& [path, original] : m_saved) {
        for (int round = 0; round < 12; ++round) {
            RestoreAll();
            std::vector<char> bytes = original;
            // Hit the header block half the time, anywhere otherwise.
            size_t span =
                (round % 2 == 0) ? std::min<size_t>(bytes.size(), kBlockSize) : bytes.size();
            // Flips one to four bytes: round 0 changes one in the header block, round 3 four
            // anywhere. The XOR mask runs from 1 to 255, never 0, so each flip really changes its
            // byte.
            for (int k = 0; k < 1 + round % 4; ++k)
                bytes[rng() % span] ^= static_cast<char>(1 + rng() % 255);
            WriteBytes(path, bytes);
            uint16_t code = Attempt();
            EXPECT_TRUE(allowed.contains(code)) << path << " round " << round << " gave " << code;
        }
    }
}

TEST(DecoderFuzz, ArbitraryBytesNeverReadOutOfBounds) {
    std::mt19937 rng(99);
    const testsupport::TempFolder folder;
    const std::string log = folder.File("log");
    ASSERT_FALSE(log.empty());
    int accepted = 0;
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> bytes(rng() % (3 * kBlockSize));
        // Over a quarter of the bytes are zero, so zero lengths and counts turn up far more often
        // than in plain random data.
        for (auto& b : bytes) b = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
        ControlData cd;
        FileHeader h;
        Row row;
        // Each decoder that takes the junk as valid adds to the count, which must stay 0. A read
        // out of bounds would show as a crash or a sanitizer report instead.
        accepted +=
            DecodeControlFile(bytes, &cd) + DecodeHeader(bytes, &h) + DecodeRow(bytes, 3, &row);
        WriteBytes(log, std::vector<char>(bytes.begin(), bytes.end()));
        LogContents contents;
        int error = 0;
        accepted += ReadLogFile(log, &contents, &error) == LogRead::Ok;
    }
    EXPECT_EQ(accepted, 0);
}

TEST(DecoderFuzz, AValidLogWithATailOfJunkKeepsItsRecords) {
    const testsupport::TempFolder folder;
    const std::string log = folder.File("log");
    ASSERT_FALSE(log.empty());
    FileHeader h;
    h.kind = FileKind::Log;
    h.dbName = "zantir";
    h.sequence = 5;
    std::vector<uint8_t> bytes = FreshLogBlock(h);
    // Records start right after the header block, so the buffer must be exactly one block long
    // before they are appended.
    bytes.resize(kBlockSize);
    for (uint64_t scn : {10u, 11u}) {
        RedoRecord rec{scn, {{3, 1, 100, {1, 2, 3}}}};
        auto r = EncodeRecord(rec, 5);
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    // Its scn 12 would follow 11 in order, so it is sequence 4 against the header's 5 that must
    // end the records.
    RedoRecord stale{12, {{3, 1, 0, {9}}}};
    auto r = EncodeRecord(stale, 4);  // an older sequence left in the file
    bytes.insert(bytes.end(), r.begin(), r.end());
    WriteBytes(log, std::vector<char>(bytes.begin(), bytes.end()));
    LogContents contents;
    int error = 0;
    ASSERT_EQ(ReadLogFile(log, &contents, &error), LogRead::Ok);
    ASSERT_EQ(contents.records.size(), 2u);
    EXPECT_EQ(contents.records[1].scn, 11u);
    EXPECT_EQ(contents.records[1].changes[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace zantir::testing
