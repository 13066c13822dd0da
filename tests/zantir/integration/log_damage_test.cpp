// A damaged record before the end of the only member of the current log:
// the server refuses to open (and to recover) naming the member, instead of
// opening with the commits after the damage missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "log_records.h"
#include "test_installation.h"
#include "test_session.h"

namespace zantir::testing {
namespace {

constexpr int kRows = 20;
void Replace(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class LogDamageTest : public ::testing::Test {
  protected:
    // Table t and kRows single-row commits, then a kill: the rows live only in
    // the redo of log 1.
    void SetUp() override {
        ASSERT_TRUE(m_inst.ok()) << m_inst.CreateResult().err;
        TestSession s;
        ASSERT_EQ(s.Start(m_inst.StartupText(), 2), 0);
        ASSERT_EQ(s.Exec("CREATE TABLE t (n NUMBER)"), 0);
        for (int i = 1; i <= kRows; ++i) {
            ASSERT_EQ(s.Exec("INSERT INTO t VALUES (" + std::to_string(i) + ")"), 0);
            ASSERT_EQ(s.Exec("COMMIT"), 0);
        }
        m_inst.KillServer(SIGKILL);
        m_saved = FileBytes(Log());
        m_starts = RecordStarts(m_saved);
        ASSERT_EQ(m_starts.size(), static_cast<size_t>(kRows + 1))
            << "one record for the table, one per row";
    }
    std::string Log() const { return m_inst.DbFile("log1zntr.zan"); }

    TestInstallation m_inst;
    std::vector<char> m_saved;
    std::vector<size_t> m_starts;
};

TEST_F(LogDamageTest, OnlyATornLastRecordEndsCrashRecoveryQuietly) {
    struct Case {
        const char* name;
        size_t record;  // record 0 creates the table, record i adds row i
        size_t offset;  // of the byte flipped in it; kTorn: its second half is zeroed
        long rows;      // after the open; -1: refused
    };
    constexpr size_t kTorn = ~size_t{0};
    const Case kCases[] = {
        {"a byte of the first record", 0, 60, -1},
        {"a byte of the eleventh record", 10, 30, -1},
        {"the length of the eleventh record", 10, 0, -1},
        {"the torn last record", kRows, kTorn, kRows - 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<char> bytes = m_saved;
        const size_t start = m_starts[c.record];
        if (c.offset == kTorn) {
            const size_t length = kRecordHeaderBytes + RecordLength(bytes, start);
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(start + length / 2),
                      bytes.begin() + static_cast<std::ptrdiff_t>(start + length), 0);
        } else {
            bytes[start + c.offset] ^= 0x10;
        }
        Replace(Log(), bytes);
        TestSession s;
        const int rc = s.Start(m_inst.StartupText(), 2);
        const std::string text = s.ErrorText(rc);
        if (c.rows < 0) {
            EXPECT_EQ(rc, 313) << text;
            EXPECT_NE(text.find("ZAN-00312: online log 1 thread 1: '"), std::string::npos) << text;
            EXPECT_EQ(FirstQuoted(text), Log()) << text;
        } else {
            ASSERT_EQ(rc, 0) << text;
            std::vector<TextRow> rows;
            ASSERT_EQ(s.Query("SELECT COUNT(*) FROM t", &rows), 0);
            EXPECT_EQ(rows.at(0).at(0), std::to_string(c.rows));
        }
        m_inst.KillServer(SIGKILL);
    }
}

TEST_F(LogDamageTest, RecoverRefusesTheDamagedLogToo) {
    std::vector<char> bytes = m_saved;
    bytes[m_starts[10] + 30] ^= 0x10;
    Replace(Log(), bytes);
    TestSession s;
    ASSERT_EQ(s.Start(m_inst.StartupText(), 1), 0);
    const int rc = s.Exec("ALTER DATABASE zantir RECOVER AUTOMATIC");
    const std::string text = s.ErrorText(rc);
    EXPECT_EQ(rc, 283) << text;
    EXPECT_NE(text.find("ZAN-00312: online log 1 thread 1: '" + Log() + "'"), std::string::npos)
        << text;
    EXPECT_EQ(s.Exec("ALTER DATABASE zantir OPEN "), 313);
}

}  // namespace
}  // namespace zantir::testing
