/*
 * Checks what Commit accepts for each column type and what comes back from Scan, on a table V made
 * anew for each test. A row is judged before anything is written, so a refused commit leaves
 * neither rows nor redo. Rows that pass must read back unchanged, also after a restart.
 */
#include "engine_fixture.h"

namespace zantir::testing {
namespace {

class ValuesTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Create();
        ASSERT_EQ(StartOpen().code, 0);
        // N takes five digits with two after the point, which leaves three before it: 999.99 fits
        // and 1000 does not. It is also the column that refuses null.
        std::vector<Column> cols = {{"N", ColumnType::Number, 22, 5, 2, false},
                                    {"S", ColumnType::Varchar2, 4},
                                    {"D", ColumnType::Date},
                                    {"L", ColumnType::Long},
                                    {"F", ColumnType::Number}};
        ASSERT_EQ(m_instance->CreateTable("V", cols).code, 0);
    }
};

TEST_F(ValuesTest, EachValueIsCheckedAgainstItsColumn) {
    struct Case {
        Row row;
        uint16_t code;
    } cases[] = {
        {{"1.5", "abcd", "2024-02-29", "long", "-1e10"}, 0},
        {{"-999.99", std::nullopt, "1999-12-31 23:59:59", std::nullopt, ".5"}, 0},
        {{"+12", "", std::nullopt, std::string(3000, 'l'), "0"}, 0},
        {{std::nullopt, "a", std::nullopt, std::nullopt, "1"}, err::kCannotInsertNull},
        {{"abc", "a", std::nullopt, std::nullopt, "1"}, err::kInvalidNumber},
        {{"1..2", "a", std::nullopt, std::nullopt, "1"}, err::kInvalidNumber},
        {{"1e", "a", std::nullopt, std::nullopt, "1"}, err::kInvalidNumber},
        {{"", "a", std::nullopt, std::nullopt, "1"}, err::kInvalidNumber},
        {{"1000", "a", std::nullopt, std::nullopt, "1"}, err::kPrecisionExceeded},
        {{"1e3", "a", std::nullopt, std::nullopt, "1"}, err::kPrecisionExceeded},
        {{"1", "abcde", std::nullopt, std::nullopt, "1"}, err::kValueTooLarge},
        {{"1", "a", "2023-02-29", std::nullopt, "1"}, err::kBadDate},
        {{"1", "a", "2023-13-01", std::nullopt, "1"}, err::kBadDate},
        {{"1", "a", "01-JAN-23", std::nullopt, "1"}, err::kBadDate},
        {{"1", "a", "2023-01-01 24:00:00", std::nullopt, "1"}, err::kBadDate},
        {{"1", "a", std::nullopt, std::string(kMaxRowBytes, 'l'), "1"}, err::kValueTooLarge},
        {{"1", "a", std::nullopt, std::nullopt}, err::kNotEnoughValues},
        {{"1", "a", std::nullopt, std::nullopt, "1", "x"}, err::kTooManyValues},
    };
    long good = 0;
    for (const auto& c : cases) {
        // Each row is a commit of its own, so a refused one cannot take a good one with it. An
        // empty string is an invalid number for N but is accepted for S.
        ErrorStack s = m_instance->Commit({{"V", c.row}});
        EXPECT_EQ(s.code, c.code) << (c.row[0] ? *c.row[0] : "NULL") << " / "
                                  << (s.lines.empty() ? "" : s.lines[0]);
        if (c.code == 0) ++good;
    }
    std::vector<Row> rows;
    ASSERT_TRUE(m_instance->Scan("V", &rows).ok());
    EXPECT_EQ(static_cast<long>(rows.size()), good);
    // Index 2 is the third accepted row, so this also relies on Scan returning rows in the order
    // they were committed.
    EXPECT_EQ(rows[2][3], std::string(3000, 'l'));
}

TEST_F(ValuesTest, ABatchWithOneBadRowWritesNothing) {
    uint64_t before = m_instance->RedoBytesWritten();
    // The bad row stands last, so a commit that wrote rows as it checked them would already have
    // written two. The unchanged redo count shows that the whole batch is checked first.
    ErrorStack s = m_instance->Commit({{"V", {"1", "a", std::nullopt, std::nullopt, "1"}},
                                       {"V", {"2", "b", std::nullopt, std::nullopt, "2"}},
                                       {"V", {"x", "c", std::nullopt, std::nullopt, "3"}}});
    EXPECT_EQ(s.code, err::kInvalidNumber);
    EXPECT_EQ(m_instance->RedoBytesWritten(), before);
    std::vector<Row> rows;
    ASSERT_TRUE(m_instance->Scan("V", &rows).ok());
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(m_instance->Commit({{"NOPE", {"1"}}}).code, err::kNoSuchTable);
    EXPECT_EQ(m_instance->Scan("NOPE", &rows).code, err::kNoSuchTable);
    std::vector<Column> cols;
    EXPECT_EQ(m_instance->TableColumns("NOPE", &cols).code, err::kNoSuchTable);
}

TEST_F(ValuesTest, BinaryTextRoundTrips) {
    std::string bytes;
    // Covers all 256 byte values, including zero, which would cut the text short if it were
    // handled as a C string.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    ASSERT_EQ(m_instance->Commit({{"V", {"0", std::nullopt, std::nullopt, bytes, "1"}}}).code, 0);
    // The restart makes the value come back from the files and not from memory.
    Shutdown();
    ASSERT_EQ(StartOpen().code, 0);
    std::vector<Row> rows;
    ASSERT_TRUE(m_instance->Scan("V", &rows).ok());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][3], bytes);
}

}  // namespace
}  // namespace zantir::testing
