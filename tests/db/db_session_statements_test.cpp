// Execute, the column description and the fetching of rows, against the
// scripted library's answers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "db/db_error_codes.h"
#include "db/db_session.h"
#include "tests/db/scripted_client.h"
#include "tests/support/scripted_user.h"

namespace {

using dbtest::Cell;
using dbtest::ScriptColumn;
using dbtest::ScriptedClient;
using dbtest::ScriptQuery;

// Sends statements through a session whose client library is scripted, then checks what Execute
// returns, how described columns turn into value types and buffer lengths, and which values reach
// the row set. The fixture logs on before each case. Queries go through Run, which stores a
// scripted answer under the text below and then executes statement 50, so the text must match what
// the session sends. A case can plant error codes in the client beforehand and afterwards count
// the logged calls to see how far Execute got.
constexpr const char* kQuery = "SELECT log_mode from v$database";  // statement 50

class StatementTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(session.LogOn("internal", "", "", 0), 0); }

    // Runs statement 50 answered by query.
    int Run(ScriptQuery query) {
        // Overwrites any earlier answer, so a case may call Run repeatedly with different columns
        // and rows.
        client.queries[kQuery] = std::move(query);
        return session.Execute(&rows, 50);
    }

    testsupport::ScriptedApp app;
    ScriptedClient client;
    // Declared after the client and so destroyed before it: the session's destructor still logs
    // off through the library.
    db::CDbSession session{ScriptedClient::Table()};
    db::CDbRowSet rows;
};

// Text and Number make cells that hold a value; a bare Cell{} is the NULL cell.
Cell Text(std::string s) { return Cell{std::move(s)}; }
Cell Number(double d) { return Cell{d}; }

TEST_F(StatementTest, NonQueryRunsParseAndExecuteOnAnOpenedCursor) {
    ASSERT_EQ(session.Execute(nullptr, 1, {"zantir"}), 0);
    // The empty second argument still fills its place in the statement, which is why the expected
    // text ends in a blank after OPEN.
    ASSERT_EQ(session.Execute(nullptr, 2, {"zantir", ""}), 0);
    EXPECT_EQ(client.statements, (std::vector<std::string>{"ALTER DATABASE zantir MOUNT",
                                                           "ALTER DATABASE zantir OPEN "}));
    EXPECT_EQ(client.CountCalls("open"), 1);  // the cursor stays open between statements
    EXPECT_EQ(client.CountCalls("describe"), 0);
    EXPECT_EQ(client.CountCalls("fetch"), 0);
}

TEST_F(StatementTest, LibraryFailuresEndExecuteWithTheirCode) {
    // The key has to be the exact text sent for statement 58. This failure comes from the parse,
    // the next one from the execute step, and both codes come back unchanged.
    client.parseErrors["SELECT name FROM v$database"] = 900;
    EXPECT_EQ(session.Execute(&rows, 58), 900);
    client.executeErrors["ALTER DATABASE zantir MOUNT"] = 1100;
    EXPECT_EQ(session.Execute(nullptr, 1, {"zantir"}), 1100);
}

TEST_F(StatementTest, OnlyALostChannelMarksTheLogonLostUntilTheNextLogon) {
    // Set by hand so that the later change to -1 can be seen; the ordinary error 1100 must leave
    // it at 1.
    session.m_nInstanceUp = 1;
    client.executeErrors["ALTER DATABASE zantir MOUNT"] = 1100;
    EXPECT_EQ(session.Execute(nullptr, 1, {"zantir"}), 1100);
    EXPECT_FALSE(session.ChannelLost());
    EXPECT_EQ(session.m_nInstanceUp, 1);
    client.executeErrors["ALTER DATABASE zantir MOUNT"] = db::kZanLostChannel;
    EXPECT_EQ(session.Execute(nullptr, 1, {"zantir"}), db::kZanLostChannel);
    EXPECT_TRUE(session.ChannelLost());
    EXPECT_EQ(session.m_nInstanceUp, -1) << "whether an instance runs is to be asked afresh";
    EXPECT_TRUE(session.IsLoggedOn());  // the error text is still read through it
    // A fresh log-on clears the lost mark, even though the session still counted as logged on.
    ASSERT_EQ(session.LogOn("internal", "", "", 0), 0);
    EXPECT_FALSE(session.ChannelLost());
}

TEST_F(StatementTest, OverlongStatementIsRefusedAndNothingSent) {
    // With "ALTER DATABASE " and " MOUNT" around it the statement has 15 + 2100 + 6 = 2121
    // characters. The length is checked before a cursor is opened, hence no open call either.
    const std::string name(2100, 'n');
    EXPECT_EQ(session.Execute(nullptr, 1, {name}), db::kDbErrStatementTooLong);
    EXPECT_EQ(client.CountCalls("parse"), 0);
    EXPECT_EQ(client.CountCalls("open"), 0);
}

// Running out of rows at the first fetch is success, not an error, and the column description
// remains available.
TEST_F(StatementTest, QueryWithNoRowsGivesAnEmptySet) {
    EXPECT_EQ(Run({{{1, 12}}, {}}), 0);
    EXPECT_EQ(rows.GetSize(), 0);
    EXPECT_EQ(session.ColumnCount(), 1);
}

TEST_F(StatementTest, ExecuteEmptiesTheSetFirst) {
    ASSERT_EQ(Run({{{1, 12}}, {{Text("ARCHIVELOG")}, {Text("x")}}}), 0);
    ASSERT_EQ(rows.GetSize(), 2);
    // A parse failure comes before any fetch, so an empty set afterwards shows that the two old
    // rows were removed at the start and not by the fetching.
    client.parseErrors[kQuery] = 900;
    EXPECT_EQ(session.Execute(&rows, 50), 900);
    EXPECT_EQ(rows.GetSize(), 0);
}

TEST_F(StatementTest, ColumnAdjustmentsGiveTypesSizesAndBufferLengths) {
    struct Case {
        ScriptColumn column;
        int16_t type;
        int32_t size;
        int bufferLength;
        int externalType;
    };
    // Each column gives type, length, precision and scale. A number becomes an integer (3) only
    // with a precision and scale 0, otherwise a float (4). Text up to 255 gets one byte more than
    // its size, so 30 gives 31, while 300 keeps its size but gets a buffer of 255. Dates and row
    // identifiers are first widened to their text form: 7 becomes 9 and then 10, 6 becomes 18 and
    // then 19.
    const Case cases[] = {
        {{2, 22, 10, 0}, 3, 8, 4, ZAN_EXT_INTEGER},  // NUMBER(10): integer
        {{2, 22, 10, 2}, 4, 8, 4, ZAN_EXT_FLOAT},    // NUMBER(10,2): float
        {{2, 22, 0, 0}, 4, 8, 4, ZAN_EXT_FLOAT},     // unconstrained NUMBER: float
        {{1, 300, 0, 0}, 1, 300, 255, ZAN_EXT_STRING},
        {{1, 255, 0, 0}, 1, 255, 256, ZAN_EXT_STRING},
        {{1, 30, 0, 0}, 1, 30, 31, ZAN_EXT_STRING},
        {{12, 7, 0, 0}, 12, 9, 10, ZAN_EXT_STRING},   // DATE
        {{11, 6, 0, 0}, 11, 18, 19, ZAN_EXT_STRING},  // row identifier
        {{8, 65535, 0, 0}, 8, 65535, 255, ZAN_EXT_LONG},
    };
    for (const Case& c : cases) {
        // The client appends to both lists, so without clearing them the second pass would compare
        // two entries with one.
        client.defineLengths.clear();
        client.defineTypes.clear();
        ASSERT_EQ(Run({{c.column}, {{Text("1")}}}), 0);
        SCOPED_TRACE(c.column.type);
        EXPECT_EQ(client.defineLengths, std::vector<int>{c.bufferLength});
        EXPECT_EQ(client.defineTypes, std::vector<int>{c.externalType});
        ASSERT_EQ(rows.GetSize(), 1);
        EXPECT_EQ(rows.GetAt(0).GetAt(0).m_nType, c.type);
        EXPECT_EQ(rows.GetAt(0).GetAt(0).m_nSize, c.size);
    }
}

// The buffer for this column has 255 bytes and one goes to the terminator, leaving 254 characters.
TEST_F(StatementTest, TextColumnOf300CharactersDeliversAtMost254) {
    ASSERT_EQ(Run({{{1, 300}}, {{Text(std::string(300, 'a'))}}}), 0);
    EXPECT_EQ(rows.GetAt(0).GetAt(0).m_strText, std::string(254, 'a'));
}

TEST_F(StatementTest, NumbersAreFetchedAsIntegersOrTruncatedFloats) {
    ASSERT_EQ(Run({{{2, 22, 0, 0}, {2, 22, 0, 0}, {2, 22, 5, 0}, {2, 22, 0, 0}},
                   {{Number(3), Number(-2.75), Number(42), Number(1e12)}}}),
              0);
    const db::CDbRow& row = rows.GetAt(0);
    // A float column fills both fields: m_fValue keeps the number and m_nValue its whole part.
    EXPECT_EQ(row.GetAt(0).m_nValue, 3);
    EXPECT_FLOAT_EQ(row.GetAt(0).m_fValue, 3.0f);
    EXPECT_EQ(row.GetAt(1).m_nValue, -2);  // toward zero, not down
    EXPECT_EQ(row.GetAt(2).m_nValue, 42);
    EXPECT_EQ(row.GetAt(2).m_nType, 3);
    EXPECT_EQ(row.GetAt(3).m_nValue, 2147483647);  // out of range: held at the limit
    EXPECT_TRUE(row.GetAt(0).m_strText.empty());
}

// The first row is NULL in a text, a float, an integer and a long column; the second has values,
// to show that the fetch went on.
TEST_F(StatementTest, NullValuesAreEmptyOrZeroWithIndicatorMinusOne) {
    ASSERT_EQ(
        Run({{{1, 30}, {2, 22, 0, 0}, {2, 22, 4, 0}, {8, 65535}},
             {{Cell{}, Cell{}, Cell{}, Cell{}}, {Text("b"), Number(1), Number(2), Text("L")}}}),
        0);
    ASSERT_EQ(rows.GetSize(), 2);  // 1405 on a row with NULLs keeps fetching
    for (int i = 0; i < 4; ++i) {
        const db::CDbValue& v = rows.GetAt(0).GetAt(i);
        EXPECT_EQ(v.m_nIndicator, -1) << i;
        EXPECT_TRUE(v.m_strText.empty()) << i;
        EXPECT_EQ(v.m_nValue, 0) << i;
    }
    EXPECT_EQ(client.CountCalls("flng"), 1);  // only the non-NULL long value is read
    EXPECT_EQ(rows.GetAt(1).GetAt(3).m_strText, "L");
}

TEST_F(StatementTest, MoreThanFifteenColumnsGiveFifteenValues) {
    for (int columns : {15, 16, 20}) {
        // The describe calls are counted for each pass, so the log must start empty.
        client.calls.clear();
        ScriptQuery query;
        query.columns.assign(static_cast<std::size_t>(columns), ScriptColumn{1, 10});
        query.rows.push_back(std::vector<Cell>(static_cast<std::size_t>(columns), Text("v")));
        ASSERT_EQ(Run(query), 0);
        EXPECT_EQ(session.ColumnCount(), 15);
        EXPECT_EQ(rows.GetAt(0).GetSize(), 15);
        EXPECT_EQ(client.CountCalls("describe"), 15) << columns;  // position 16 is never asked for
    }
}

TEST_F(StatementTest, NoSuchColumnEndsTheDescription) {
    ASSERT_EQ(Run({{{1, 10}, {1, 10}, {1, 10}}, {{Text("a"), Text("b"), Text("c")}}}), 0);
    EXPECT_EQ(session.ColumnCount(), 3);
    // Three columns take four calls: the fourth is answered with "no such column", which ends the
    // loop without becoming Execute's result.
    EXPECT_EQ(client.CountCalls("describe"), 4);
    EXPECT_EQ(rows.GetAt(0).GetSize(), 3);
}

TEST_F(StatementTest, DescribeFailureOtherThanNoSuchColumnIsReturned) {
    // The second column fails after the first was described. The count still goes back to 0, and
    // since columns are described before the statement is executed, no exec call follows.
    client.describeErrors[2] = 3113;
    EXPECT_EQ(Run({{{1, 10}, {1, 10}}, {{Text("a"), Text("b")}}}), 3113);
    EXPECT_EQ(session.ColumnCount(), 0);
    EXPECT_EQ(client.CountCalls("exec"), 0);
}

TEST_F(StatementTest, LongValuesAreReadInPiecesOf100) {
    struct Case {
        std::size_t length;
        std::vector<std::string> reads;
    };
    // Each logged read names the column and the offset. A piece shorter than 100 ends the value:
    // 250 is read as 100, 100 and 50, while a full piece always calls for another read.
    const Case cases[] = {
        {0, {"flng 1 0"}},
        {99, {"flng 1 0"}},
        {100, {"flng 1 0", "flng 1 100"}},  // exactly 100 needs a second, empty answer
        {250, {"flng 1 0", "flng 1 100", "flng 1 200"}},
    };
    for (const Case& c : cases) {
        client.calls.clear();
        std::string value;
        // The letters repeat every 26 characters, which does not divide 100, so a piece lost or
        // put at the wrong offset would change the text.
        for (std::size_t i = 0; i < c.length; ++i) value += static_cast<char>('a' + i % 26);
        ASSERT_EQ(Run({{{8, 65535}}, {{Text(value)}}}), 0);
        std::vector<std::string> reads;
        for (const auto& call : client.calls)
            if (call.rfind("flng", 0) == 0) reads.push_back(call);
        EXPECT_EQ(reads, c.reads) << c.length;
        EXPECT_EQ(rows.GetAt(0).GetAt(0).m_strText, value);
    }
}

TEST_F(StatementTest, LongValueOf100KeepsItsBytesWhenTheSecondReadFails) {
    // The fields are row from 0, column from 1, offset and code. The first 100 bytes are already
    // read when offset 100 fails; Execute still returns 0 and goes on to the next row.
    client.longFailure = dbtest::LongFailure{0, 1, 100, 3113};
    ASSERT_EQ(Run({{{8, 65535}}, {{Text(std::string(100, 'z'))}, {Text("next")}}}), 0);
    ASSERT_EQ(rows.GetSize(), 2);
    EXPECT_EQ(rows.GetAt(0).GetAt(0).m_strText, std::string(100, 'z'));
    EXPECT_EQ(rows.GetAt(1).GetAt(0).m_strText, "next");
}

TEST_F(StatementTest, NullInTheMiddleOfALongValueEndsTheFetch) {
    // Code 1405 is tolerated when it comes from the fetch of a row, but here it comes from the
    // second piece of a long value and becomes Execute's result. The third row is never fetched.
    client.longFailure = dbtest::LongFailure{1, 2, 100, 1405};
    const std::string longText(150, 'q');
    EXPECT_EQ(
        Run({{{1, 10}, {8, 65535}},
             {{Text("r0"), Text("short")}, {Text("r1"), Text(longText)}, {Text("r2"), Text("x")}}}),
        1405);
    ASSERT_EQ(rows.GetSize(), 1);  // the row being read is dropped, the earlier ones stay
    EXPECT_EQ(rows.GetAt(0).GetAt(0).m_strText, "r0");
    EXPECT_EQ(client.CountCalls("fetch"), 2);
}

TEST_F(StatementTest, FetchErrorEmptiesTheSet) {
    ScriptQuery query{{{1, 10}}, {{Text("a")}, {Text("b")}, {Text("c")}}};
    // At least one row has been fetched before the error, yet none stays. This differs from a
    // failed long read, which keeps the earlier rows.
    query.fetchErrorAtRow = 2;
    query.fetchError = 3113;
    EXPECT_EQ(Run(query), 3113);
    EXPECT_EQ(rows.GetSize(), 0);
}

TEST_F(StatementTest, RowsArriveInTheOrderFetched) {
    ASSERT_EQ(Run({{{1, 10}, {2, 22, 3, 0}}, {{Text("a"), Number(1)}, {Text("b"), Number(2)}}}), 0);
    ASSERT_EQ(rows.GetSize(), 2);
    EXPECT_EQ(rows.GetAt(0).GetAt(0).m_strText, "a");
    EXPECT_EQ(rows.GetAt(1).GetAt(1).m_nValue, 2);
}

}  // namespace
