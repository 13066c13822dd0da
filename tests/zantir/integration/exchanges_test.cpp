// What crosses the socket: one exchange for each call that needs the server,
// and one parse of each statement text.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "test_installation.h"
#include "test_session.h"

namespace zantir::testing {
namespace {

// GoogleTest builds a new fixture for each test, so each one has its own server and starts with an
// empty t; the absolute row counts below depend on that. The exchange tests take a Read before and
// after the work and compare only the differences, since SetUp has already added calls and parses
// of its own.
class ExchangesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_inst.ok()) << m_inst.CreateResult().err;
        ASSERT_EQ(m_s.Start(m_inst.StartupText(), 2), 0);
        ASSERT_EQ(m_s.Exec("CREATE TABLE t (id NUMBER(10), txt VARCHAR2(20))"), 0);
    }
    // The server's counts of calls answered and texts parsed; the query that
    // reads them takes two calls (describe, execute) of its own.
    struct Counts {
        // -1 stays when the view has no row of that name, which the callers' check for at least 0
        // catches.
        long calls = -1, parses = -1;
    };
    // The two calls of the query fall into the difference of two Reads exactly once, whether or
    // not the view already counts the call that reads it. That is the + 2 in each expected number
    // of calls.
    Counts Read() {
        std::vector<TextRow> rows;
        Counts c;
        EXPECT_EQ(m_s.Query("SELECT name, value FROM v$sysstat", &rows), 0);
        for (const auto& r : rows) {
            if (r[0] == "user calls") c.calls = std::stol(*r[1]);
            if (r[0] == "parse count (hard)") c.parses = std::stol(*r[1]);
        }
        return c;
    }
    // Reads the statement kind out of the raw cursor area. memcpy is used because a pointer into a
    // byte array need not be aligned for a uint16_t.
    static uint16_t KindOf(const unsigned char* cda) {
        uint16_t kind = 0;
        std::memcpy(&kind, cda + ZAN_KIND_OFFSET, 2);
        return kind;
    }
    // Parses sql deferred and runs it with zan_exec_commit; returns the code.
    int ExecCommit(const std::string& sql) {
        // A failed parse skips the execute, so the code read from the cursor belongs to the step
        // that failed. With the parse deferred, an error only the server can find comes back from
        // zan_exec_commit instead.
        if (zan_parse(m_s.Cda(), sql.c_str(), -1, 1, 1) != 0 || zan_exec_commit(m_s.Cda()) != 0)
            return TestSession::CodeOf(m_s.Cda());
        return 0;
    }
    // Returns COUNT(*) of t as a session of its own sees it: the committed rows.
    std::string CommittedRows() {
        TestSession other;
        std::vector<TextRow> rows;
        // Any failure gives a text that equals no number, so the caller's comparison fails and
        // shows it. The logon and query here are traffic too, so a call of this helper belongs
        // outside the span between two Reads.
        if (other.LogOn("internal", "", 0) != 0 ||
            other.Query("SELECT COUNT(*) FROM t", &rows) != 0 || rows.empty())
            return "no answer";
        return rows[0][0].value_or("NULL");
    }
    TestInstallation m_inst;
    TestSession m_s;
};

TEST_F(ExchangesTest, AnExecuteWithCommitTakesOneExchangeAndIsDurableWhenItReturns) {
    ASSERT_EQ(ExecCommit("INSERT INTO t VALUES (0, 'warm')"), 0);
    const Counts before = Read();
    ASSERT_GE(before.calls, 0);
    constexpr int kRows = 20;
    for (int i = 1; i <= kRows; ++i)
        ASSERT_EQ(ExecCommit("INSERT INTO t VALUES (" + std::to_string(i) + ", 'x')"), 0);
    const Counts after = Read();
    // 20 rows must add 22 calls: one for each row and two for the counting query. A parse or
    // commit sent separately would add at least 20 more.
    EXPECT_EQ(after.calls - before.calls, kRows + 2);
    EXPECT_EQ(CommittedRows(), std::to_string(kRows + 1));
    // Committed means in the log: a kill right after the last call loses none.
    m_inst.KillServer(SIGKILL);
    TestSession again;
    ASSERT_EQ(again.Start(m_inst.StartupText(), 2), 0)
        << again.ErrorText(TestSession::CodeOf(again.Lda()));
    std::vector<TextRow> rows;
    ASSERT_EQ(again.Query("SELECT COUNT(*) FROM t", &rows), 0);
    EXPECT_EQ(rows, (std::vector<TextRow>{{std::to_string(kRows + 1)}}));
}

TEST_F(ExchangesTest, AFailingExecuteWithCommitLeavesTheOpenTransactionAsItWas) {
    struct Case {
        const char* sql;
        int code;
    };
    const Case failing[] = {
        {"INSERT INTO t VALUES (9, 'far too long for twenty')",
         1401},  // found by the commit's checks
        {"INSERT INTO t VALUES ('nine', 'x')", 1722},
        {"INSERT INTO t VALUES (9)", 947},
        {"INSERT INTO no_such_table VALUES (9)", 942},
        {"INSERT INTO t VALUES (9, 'x'", 900},  // the text itself
    };
    int pending = 0;
    for (size_t i = 0; i < std::size(failing); ++i) {
        SCOPED_TRACE(failing[i].sql);
        // One more row of the open transaction before each failing statement.
        ASSERT_EQ(m_s.Exec("INSERT INTO t VALUES (" + std::to_string(i) + ", 'pending')"), 0);
        ++pending;
        // In round i the session holds i + 1 uncommitted rows. The failing statement must neither
        // commit them (another session still counts 0) nor roll them back (this session still
        // counts i + 1), so the third round expects 0 and 3.
        EXPECT_EQ(ExecCommit(failing[i].sql), failing[i].code);
        EXPECT_EQ(CommittedRows(), "0") << "nothing was committed";
        std::vector<TextRow> rows;
        ASSERT_EQ(m_s.Query("SELECT COUNT(*) FROM t", &rows), 0);
        EXPECT_EQ(rows, (std::vector<TextRow>{{std::to_string(pending)}}))
            << "the session's own rows are still there";
    }
    // The next one that succeeds commits the transaction with its own row.
    ASSERT_EQ(ExecCommit("INSERT INTO t VALUES (100, 'last')"), 0);
    // Five pending rows, one from each failing case, and the last row make 6.
    EXPECT_EQ(CommittedRows(), std::to_string(pending + 1));
}

TEST_F(ExchangesTest, AnInsertAndItsCommitTakeOneExchangeEach) {
    ASSERT_EQ(m_s.Exec("INSERT INTO t VALUES (0, 'warm')"), 0);
    ASSERT_EQ(m_s.Exec("COMMIT"), 0);
    const Counts before = Read();
    ASSERT_GE(before.calls, 0);
    constexpr int kRows = 20;
    for (int i = 1; i <= kRows; ++i) {
        ASSERT_EQ(
            zan_parse(m_s.Cda(), ("INSERT INTO t VALUES (" + std::to_string(i) + ", 'x')").c_str(),
                      -1, 1, 1),
            0);
        EXPECT_EQ(KindOf(m_s.Cda()), 2) << "known before the server sees it";
        ASSERT_EQ(zan_exec(m_s.Cda()), 0);
        ASSERT_EQ(m_s.Exec("COMMIT"), 0);
    }
    const Counts after = Read();
    // 20 inserts and 20 commits make 40, and the counting query brings it to 42. The deferred
    // zan_parse therefore has to travel with zan_exec.
    EXPECT_EQ(after.calls - before.calls, 2 * kRows + 2);
    // Every insert text is new; COMMIT stays parsed; the counting query was
    // let go among the inserts and is parsed once more, by its describe.
    EXPECT_EQ(after.parses - before.parses, kRows + 1);
    std::vector<TextRow> rows;
    ASSERT_EQ(m_s.Query("SELECT COUNT(*) FROM t", &rows), 0);
    EXPECT_EQ(rows, (std::vector<TextRow>{{std::to_string(kRows + 1)}}));
}

TEST_F(ExchangesTest, AQueryIsParsedOnceWhetherItsParseIsDeferredOrNot) {
    struct Case {
        int defer;
        long calls;  // describe, execute; a parse made at once carries the describe
    };
    for (const Case& c : {Case{1, 2}, Case{0, 2}}) {
        SCOPED_TRACE(c.defer);
        // The defer value is part of the text so that the second case is a new statement; with the
        // same text it could reuse the first case's parse and the count would not rise by 1. The
        // condition also matches no row, which makes the fetch below end with 1403.
        const std::string sql =
            "SELECT name FROM v$database WHERE name = 'defer " + std::to_string(c.defer) + "'";
        const Counts before = Read();
        ASSERT_EQ(zan_parse(m_s.Cda(), sql.c_str(), -1, c.defer, 1), 0);
        EXPECT_EQ(KindOf(m_s.Cda()), ZAN_KIND_QUERY);
        char name[64];
        int16_t ind = 0;
        uint16_t len = 0, rc = 0;
        for (int pos = 1; pos <= 2; ++pos) {
            int32_t size = 0, nameLen = 255, display = 0;
            int16_t type = 0, precision = 0, scale = 0, nullable = 0;
            char colName[256];
            const int r = zan_describe(m_s.Cda(), pos, &size, &type, colName, &nameLen, &display,
                                       &precision, &scale, &nullable);
            // The select list has one column, so position 2 is past its end and gives 1007. The
            // code is read from the cursor only when the call fails.
            EXPECT_EQ(r == 0 ? 0 : TestSession::CodeOf(m_s.Cda()), pos == 1 ? 0 : 1007);
        }
        ASSERT_EQ(zan_define(m_s.Cda(), 1, name, 64, ZAN_EXT_STRING, -1, &ind, nullptr, -1, -1,
                             &len, &rc),
                  0);
        ASSERT_EQ(zan_exec(m_s.Cda()), 0);
        EXPECT_NE(zan_fetch(m_s.Cda()), 0);
        EXPECT_EQ(TestSession::CodeOf(m_s.Cda()), 1403);
        const Counts after = Read();
        // Both cases expect 2 + 2 = 4. Deferred, the first describe and the execute each take a
        // call; otherwise the parse and the execute do. That leaves none for the second describe,
        // the define or the fetch.
        EXPECT_EQ(after.calls - before.calls, c.calls + 2);
        EXPECT_EQ(after.parses - before.parses, 1) << "the execute used the describe's parse";
    }
}

TEST_F(ExchangesTest, ADescribeTheServerRefusesIsAskedOnce) {
    const Counts before = Read();
    // The deferred parse returns 0 although the table does not exist; the first describe is what
    // brings back 942.
    ASSERT_EQ(zan_parse(m_s.Cda(), "SELECT id FROM no_such_table", -1, 1, 1), 0);
    for (int pos = 1; pos <= 3; ++pos) {
        int32_t size = 0, nameLen = 255, display = 0;
        int16_t type = 0, precision = 0, scale = 0, nullable = 0;
        char name[256];
        EXPECT_NE(zan_describe(m_s.Cda(), pos, &size, &type, name, &nameLen, &display, &precision,
                               &scale, &nullable),
                  0);
        EXPECT_EQ(TestSession::CodeOf(m_s.Cda()), 942) << pos;
    }
    EXPECT_NE(zan_exec(m_s.Cda()), 0);
    EXPECT_EQ(TestSession::CodeOf(m_s.Cda()), 942);
    EXPECT_EQ(m_s.ErrorText(942).substr(0, 10), "ZAN-00942:");
    const Counts after = Read();
    // Three describes and one execute add only two calls, so the second and third describe must
    // repeat the first one's 942 without asking the server. The execute does ask again.
    EXPECT_EQ(after.calls - before.calls, 2 + 2) << "one describe, one execute";
}

TEST_F(ExchangesTest, AStatementThatIsNoQueryIsNotDescribed) {
    const Counts before = Read();
    ASSERT_EQ(zan_parse(m_s.Cda(), "ALTER SYSTEM CHECKPOINT", -1, 1, 1), 0);
    EXPECT_EQ(KindOf(m_s.Cda()), 49);
    int32_t size = 0, nameLen = 255, display = 0;
    int16_t type = 0, precision = 0, scale = 0, nullable = 0;
    char name[256];
    EXPECT_NE(zan_describe(m_s.Cda(), 1, &size, &type, name, &nameLen, &display, &precision, &scale,
                           &nullable),
              0);
    EXPECT_EQ(TestSession::CodeOf(m_s.Cda()), 1007);
    ASSERT_EQ(zan_exec(m_s.Cda()), 0);
    const Counts after = Read();
    // Only the execute reaches the server. The describe gets its 1007 on the client side, from the
    // kind that is known once zan_parse returns; sending it would make the difference 4 instead of
    // 3.
    EXPECT_EQ(after.calls - before.calls, 1 + 2);
}

}  // namespace
}  // namespace zantir::testing
