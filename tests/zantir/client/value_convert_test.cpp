/*
 * Checks how one column value is written into a caller's buffer together with its indicator,
 * length and return code. The external type picks the form: 5 is text with a closing zero, 3 an
 * integer, 4 a float and 8 raw bytes. FillBinding returns 0, or 1405 for null, 1406 for a cut
 * value and 1722 for a bad number.
 */
#include "value_convert.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zantir::client {
namespace {

struct Out {
    char buf[16];
    // Starts at 99, as do the two below, so a field that was not written shows.
    int16_t ind = 99;
    uint16_t len = 99, rc = 99;
    OutputBinding Bind(int ext, int length) { return {buf, length, ext, &ind, &len, &rc}; }
};

TEST(FillBinding, TextIsZeroTerminatedAndCutToTheBuffer) {
    Out o;
    EXPECT_EQ(FillBinding(std::string("hello"), o.Bind(5, 16)), 0);
    EXPECT_STREQ(o.buf, "hello");
    EXPECT_EQ(o.len, 5);
    EXPECT_EQ(o.ind, 0);
    // A buffer of 4 holds three characters and the zero.
    EXPECT_EQ(FillBinding(std::string("hello"), o.Bind(5, 4)), 1406);
    EXPECT_STREQ(o.buf, "hel");
    EXPECT_EQ(o.len, 3);
    // After a cut the indicator holds the full length, 5, while the length field holds the 3
    // characters stored.
    EXPECT_EQ(o.ind, 5);
    EXPECT_EQ(o.rc, 1406);
}

TEST(FillBinding, NullSetsIndicatorAndCode) {
    Out o;
    std::strcpy(o.buf, "old");
    EXPECT_EQ(FillBinding(std::nullopt, o.Bind(5, 16)), 1405);
    EXPECT_EQ(o.ind, -1);
    EXPECT_EQ(o.len, 0);
    EXPECT_STREQ(o.buf, "");
}

struct NumberCase {
    const char* text;
    int ext;
    uint16_t code;
    double value;
};

TEST(FillBinding, NumbersAsIntegerAndFloat) {
    // Integers lose their fraction towards zero, so -12.75 gives -12. 99999999999 does not fit 32
    // bits, and a trailing blank is refused.
    const NumberCase cases[] = {
        {"3", 4, 0, 3.0},      {"3", 3, 0, 3},
        {"-12.75", 3, 0, -12}, {"-12.75", 4, 0, -12.75},
        {"1e3", 3, 0, 1000},   {"abc", 3, 1722, 0},
        {"", 4, 1722, 0},      {"99999999999", 3, 1722, 0},
        {"12 ", 3, 1722, 0},
    };
    for (const auto& c : cases) {
        Out o;
        EXPECT_EQ(FillBinding(std::string(c.text), o.Bind(c.ext, 4)), c.code) << c.text;
        if (c.code != 0) continue;
        if (c.ext == 3) {
            int32_t v = 0;
            std::memcpy(&v, o.buf, 4);
            EXPECT_EQ(v, static_cast<int32_t>(c.value)) << c.text;
        } else {
            float f = 0;
            std::memcpy(&f, o.buf, 4);
            EXPECT_FLOAT_EQ(f, static_cast<float>(c.value)) << c.text;
        }
    }
}

TEST(FillBinding, LongCopiesBytesWithoutTerminator) {
    Out o;
    std::memset(o.buf, 'x', sizeof o.buf);
    EXPECT_EQ(FillBinding(std::string("abc"), o.Bind(8, 3)), 0);
    // The fourth byte is still the filler, so no zero was added.
    EXPECT_EQ(std::string(o.buf, 4), "abcx");
    EXPECT_EQ(FillBinding(std::string("abcd"), o.Bind(8, 3)), 1406);
    EXPECT_FALSE(IsSupportedExtType(2));
    EXPECT_TRUE(IsSupportedExtType(8));
}

}  // namespace
}  // namespace zantir::client
