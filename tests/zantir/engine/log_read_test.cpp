// Both ways of reading a log give the records that were written, in order,
// and stop at the same place: a torn or missing last record ends them; a bad
// record followed by a good one of the same sequence makes the log damaged.
#include <gtest/gtest.h>

#include <functional>

#include "engine_fixture.h"
#include "redo_log.h"

namespace zantir::testing {
namespace {

constexpr uint64_t kSequence = 7;

// A log file laid out by the test: a header, records, then zeros.
class LogFileBuilder {
  public:
    explicit LogFileBuilder(size_t fileBytes) : m_bytes(fileBytes, 0) {
        EncodeHeader(TestLogHeader(kSequence, fileBytes),
                     std::span<uint8_t>(m_bytes).first(kBlockSize));
    }
    // Appends rec encoded for sequence; returns false when it does not fit.
    bool Add(const RedoRecord& rec, uint64_t sequence = kSequence) {
        const std::vector<uint8_t> bytes = EncodeRecord(rec, sequence);
        if (m_nEnd + bytes.size() > m_bytes.size()) return false;
        std::copy(bytes.begin(), bytes.end(),
                  m_bytes.begin() + static_cast<std::ptrdiff_t>(m_nEnd));
        m_arrStarts.push_back(m_nEnd);
        m_nEnd += bytes.size();
        return true;
    }
    // Offset just past the last record added.
    uint64_t End() const { return m_nEnd; }
    // Offset where the last record added starts.
    uint64_t LastStart() const { return m_arrStarts.back(); }
    // Offset where record i starts.
    uint64_t Start(size_t i) const { return m_arrStarts.at(i); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

  private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_nEnd = kBlockSize;
    std::vector<uint64_t> m_arrStarts;
};

// Returns record i of a test log: one to three changes of varying length.
RedoRecord MakeRecord(uint32_t i, uint16_t length) {
    RedoRecord rec;
    rec.scn = 100 + i;
    for (uint32_t k = 0; k <= i % 3; ++k) {
        BlockChange c;
        c.file = 1 + k;
        c.block = 1 + (i * 7 + k) % 500;
        c.offset = static_cast<uint16_t>((i * 13) % (kBodySize - length));
        c.bytes.assign(length, static_cast<uint8_t>(i + k));
        rec.changes.push_back(std::move(c));
    }
    return rec;
}

bool SameChange(const BlockChange& a, const BlockChange& b) {
    return a.file == b.file && a.block == b.block && a.offset == b.offset && a.bytes == b.bytes;
}

struct LogCase {
    const char* name;
    size_t fileBytes;
    size_t recordBytes;  // redo to write before the damage
    uint16_t changeLength;
    // Damages the log after the records; returns how many records stay
    // readable (for a damaged log: how many come before the damage).
    std::function<size_t(LogFileBuilder&, size_t written)> damage;
    LogRead result = LogRead::Ok;
};

class LogReadTest : public EngineTest {
  protected:
    void Check(const LogCase& c) {
        SCOPED_TRACE(c.name);
        LogFileBuilder log(c.fileBytes);
        std::vector<RedoRecord> written;
        while (log.End() - kBlockSize < c.recordBytes) {
            RedoRecord rec = MakeRecord(static_cast<uint32_t>(written.size()), c.changeLength);
            if (!log.Add(rec)) break;
            written.push_back(std::move(rec));
        }
        const uint64_t cleanEnd = log.End();
        const size_t readable = c.damage(log, written.size());
        const std::string path = Path("log.zan");
        WriteBytes(path, std::vector<char>(log.Bytes().begin(), log.Bytes().end()));

        int error = 0;
        LogReader reader;
        ASSERT_EQ(reader.Open(path, &error), c.result);
        LogContents contents;
        ASSERT_EQ(ReadLogFile(path, &contents, &error), c.result);

        // The records as media recovery applies an archived log: each handed
        // out once it has passed, the log read once, so a log damaged in the
        // middle has shown the records before the damage, and only those.
        LogReader once;
        ASSERT_EQ(once.OpenHeader(path, &error, kLogStreamBytes), LogRead::Ok);
        std::vector<uint64_t> checked;
        const LogReader::RecordVisit visit = [&](uint64_t scn, std::span<const uint8_t> payload) {
            checked.push_back(scn);
            EXPECT_TRUE(ForEachChange(payload, [](const ChangeRef&) {}));
            return true;
        };
        ASSERT_EQ(once.CheckRecords(&error, &visit), c.result);
        ASSERT_EQ(checked.size(), readable);
        for (size_t i = 0; i < readable; ++i) ASSERT_EQ(checked[i], written[i].scn) << i;
        if (c.result != LogRead::Ok) return;
        EXPECT_EQ(once.EndOffset(), reader.EndOffset());

        // The records as recovery is handed them, a window of the file at a time.
        std::vector<uint64_t> scns;
        std::vector<std::vector<BlockChange>> streamed;
        bool parsed = true;
        ASSERT_EQ(reader.ForEachRecord([&](uint64_t scn, std::span<const uint8_t> payload) {
            scns.push_back(scn);
            streamed.emplace_back();
            parsed = parsed && ForEachChange(payload, [&](const ChangeRef& ch) {
                         streamed.back().push_back(
                             {ch.file, ch.block, ch.offset, {ch.bytes.begin(), ch.bytes.end()}});
                     });
            return true;
        }),
                  0);
        EXPECT_TRUE(parsed);
        EXPECT_EQ(reader.Header().sequence, kSequence);
        EXPECT_EQ(contents.header.sequence, kSequence);
        ASSERT_EQ(reader.Records(), readable);
        ASSERT_EQ(streamed.size(), readable);
        ASSERT_EQ(contents.records.size(), readable);
        EXPECT_EQ(reader.EndOffset(), contents.endOffset);
        if (readable == written.size()) {
            EXPECT_EQ(reader.EndOffset(), cleanEnd);
        }
        for (size_t i = 0; i < readable; ++i) {
            const RedoRecord& want = written[i];
            ASSERT_EQ(scns[i], want.scn) << i;
            ASSERT_EQ(contents.records[i].scn, want.scn) << i;
            const std::vector<BlockChange>& inPlace = streamed[i];
            ASSERT_EQ(inPlace.size(), want.changes.size()) << i;
            ASSERT_EQ(contents.records[i].changes.size(), want.changes.size()) << i;
            for (size_t k = 0; k < want.changes.size(); ++k) {
                ASSERT_TRUE(SameChange(inPlace[k], want.changes[k])) << i << "/" << k;
                ASSERT_TRUE(SameChange(contents.records[i].changes[k], want.changes[k]))
                    << i << "/" << k;
            }
        }
    }
};

TEST_F(LogReadTest, BothReadersGiveTheWrittenRecordsUpToTheFirstBadOne) {
    const auto intact = [](LogFileBuilder&, size_t n) { return n; };
    const LogCase kCases[] = {
        {"empty log", 64 * 1024, 0, 100, intact},
        {"a few records", 64 * 1024, 20 * 1024, 300, intact},
        {"a log longer than the first read", 10u << 20, 9u << 20, 4000, intact},
        {"a log filled until no record fits", 256 * 1024, 256 * 1024, 1000, intact},
        {"torn last record", 64 * 1024, 20 * 1024, 300,
         [](LogFileBuilder& log, size_t n) {
             log.Bytes()[log.End() - 1] ^= 0x5A;
             return n - 1;
         }},
        {"torn record past the first read", 10u << 20, 9u << 20, 4000,
         [](LogFileBuilder& log, size_t n) {
             log.Bytes()[log.LastStart() + kRecordHeaderBytes + 2] ^= 0x01;
             return n - 1;
         }},
        {"stale record of an older sequence after the last", 64 * 1024, 20 * 1024, 300,
         [](LogFileBuilder& log, size_t n) {
             EXPECT_TRUE(log.Add(MakeRecord(1, 300), kSequence - 1));
             return n;
         }},
        {"record length running past the file's end", 64 * 1024, 20 * 1024, 300,
         [](LogFileBuilder& log, size_t n) {
             StoreLe(log.Bytes().data() + log.LastStart(), 0x7FFFFFFF, 4);
             return n - 1;
         }},
        {"torn last record with junk of no record after it", 64 * 1024, 20 * 1024, 300,
         [](LogFileBuilder& log, size_t n) {
             log.Bytes()[log.LastStart() + 30] ^= 0x10;
             for (size_t i = log.End(); i < log.End() + 500; ++i)
                 log.Bytes()[i] = static_cast<uint8_t>(i * 7);
             return n - 1;
         }},
        {"first record damaged", 64 * 1024, 20 * 1024, 300,
         [](LogFileBuilder& log, size_t) {
             log.Bytes()[log.Start(0) + kRecordHeaderBytes + 40] ^= 0x01;
             return size_t{0};
         },
         LogRead::RecordsDamaged},
        {"a payload byte of a record in the middle", 64 * 1024, 20 * 1024, 300,
         [](LogFileBuilder& log, size_t n) {
             log.Bytes()[log.Start(n / 2) + kRecordHeaderBytes + 7] ^= 0x80;
             return n / 2;
         },
         LogRead::RecordsDamaged},
        {"the length of a record in the middle", 64 * 1024, 20 * 1024, 300,
         [](LogFileBuilder& log, size_t n) {
             log.Bytes()[log.Start(n / 2)] ^= 0x04;
             return n / 2;
         },
         LogRead::RecordsDamaged},
        {"the sequence of a record in the middle", 64 * 1024, 20 * 1024, 300,
         [](LogFileBuilder& log, size_t n) {
             log.Bytes()[log.Start(n / 2) + 8] ^= 0x01;
             return n / 2;
         },
         LogRead::RecordsDamaged},
        {"a record in the middle zeroed", 64 * 1024, 20 * 1024, 300,
         [](LogFileBuilder& log, size_t n) {
             std::fill_n(log.Bytes().begin() + static_cast<std::ptrdiff_t>(log.Start(n / 2)), 200,
                         0);
             return n / 2;
         },
         LogRead::RecordsDamaged},
        {"the last but one record, past the first read", 10u << 20, 9u << 20, 4000,
         [](LogFileBuilder& log, size_t n) {
             log.Bytes()[log.Start(n - 2) + kRecordHeaderBytes + 2] ^= 0x01;
             return n - 2;
         },
         LogRead::RecordsDamaged},
    };
    for (const LogCase& c : kCases) Check(c);
}

// A log longer than what the reader keeps is read twice: once to check it,
// then a window at a time for its records. A record larger than the window
// still comes whole, and bytes that no longer match their checksum on the
// second read stop the records there with an I/O error.
TEST_F(LogReadTest, RecordsReadAgainComeWholeAndAreCheckedAgain) {
    LogFileBuilder log(16u << 20);
    std::vector<uint64_t> scns;
    RedoRecord huge;
    huge.scn = 50;
    for (uint32_t k = 0; k < 1500; ++k)  // about 6 MiB: more than the window holds
        huge.changes.push_back({1, 1 + k % 500, 0, std::vector<uint8_t>(4000, uint8_t(k))});
    for (uint32_t i = 0; log.End() < (12u << 20); ++i) {
        RedoRecord rec = i == 300 ? huge : MakeRecord(i, 3000);
        rec.scn = 100 + i;
        ASSERT_TRUE(log.Add(rec));
        scns.push_back(rec.scn);
    }
    const std::string path = Path("log.zan");
    WriteBytes(path, std::vector<char>(log.Bytes().begin(), log.Bytes().end()));

    struct Case {
        const char* name;
        size_t damaged;  // the record changed after the check (none: past the last)
        int result;
    };
    const size_t n = scns.size();
    for (const Case& c :
         {Case{"unchanged", n, 0}, Case{"a record past the window changed", n - 5, EIO},
          Case{"the large record changed", 300, EIO}}) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, std::vector<char>(log.Bytes().begin(), log.Bytes().end()));
        int error = 0;
        LogReader reader;
        ASSERT_EQ(reader.Open(path, &error), LogRead::Ok);
        ASSERT_EQ(reader.Records(), n);
        if (c.damaged < n) {
            std::vector<uint8_t> bytes = log.Bytes();
            bytes[log.Start(c.damaged) + kRecordHeaderBytes + 100] ^= 0x01;
            WriteBytes(path, std::vector<char>(bytes.begin(), bytes.end()));
        }
        std::vector<uint64_t> got;
        size_t hugeChanges = 0;
        EXPECT_EQ(reader.ForEachRecord([&](uint64_t scn, std::span<const uint8_t> payload) {
            got.push_back(scn);
            if (scn == scns[300]) {
                EXPECT_TRUE(ForEachChange(payload, [&](const ChangeRef&) { ++hugeChanges; }));
            }
            return true;
        }),
                  c.result);
        EXPECT_EQ(got, std::vector<uint64_t>(
                           scns.begin(), scns.begin() + static_cast<std::ptrdiff_t>(c.damaged)));
        EXPECT_EQ(hugeChanges, c.damaged > 300 ? huge.changes.size() : 0u);
    }

    // A visitor that says stop gets no further records.
    WriteBytes(path, std::vector<char>(log.Bytes().begin(), log.Bytes().end()));
    int error = 0;
    LogReader reader;
    ASSERT_EQ(reader.Open(path, &error), LogRead::Ok);
    size_t seen = 0;
    EXPECT_EQ(reader.ForEachRecord([&](uint64_t, std::span<const uint8_t>) { return ++seen < 3; }),
              0);
    EXPECT_EQ(seen, 3u);
}

TEST_F(LogReadTest, AShortOrForeignFileIsDamagedAndAMissingOneMissing) {
    int error = 0;
    LogReader reader;
    EXPECT_EQ(reader.Open(Path("none.zan"), &error), LogRead::Missing);
    WriteBytes(Path("short.zan"), std::vector<char>(100, 'x'));
    EXPECT_EQ(reader.Open(Path("short.zan"), &error), LogRead::Damaged);
    WriteBytes(Path("foreign.zan"), std::vector<char>(64 * 1024, 'x'));
    EXPECT_EQ(reader.Open(Path("foreign.zan"), &error), LogRead::Damaged);
    LogContents contents;
    EXPECT_EQ(ReadLogFile(Path("foreign.zan"), &contents, &error), LogRead::Damaged);
}

}  // namespace
}  // namespace zantir::testing
