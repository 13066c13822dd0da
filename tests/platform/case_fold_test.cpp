// Case folding at speed: the ASCII shortcuts, the comparison and the hash
// give exactly what folding one character at a time gives, whatever mix of
// scripts, lengths and bytes that are not UTF-8 a text holds and wherever
// its eight-byte words begin.
#include "platform/case_fold.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Spellings of one thing that fold alike: the first is the folded form.
// Some change length when folded; the last ones are not UTF-8 and stay as they are.
const std::vector<std::vector<std::string>> kGroups = {
    {"a", "A"},
    {"z", "Z"},
    {"/"},
    {"0"},
    {"=", "="},
    {"\xc3\xa9", "\xc3\x89"},                  // é É
    {"\xcf\x83", "\xce\xa3", "\xcf\x82"},      // σ Σ ς
    {"k", "K", "\xe2\x84\xaa"},                // k K and the Kelvin sign
    {"s", "S", "\xc5\xbf"},                    // s S and the long s
    {"\xc3\x9f", "\xe1\xba\x9e"},              // ß ẞ
    {"\xe2\xb1\xa5", "\xc8\xba"},              // ⱥ Ⱥ: two bytes fold to three
    {"\xd0\xbf", "\xd0\x9f"},                  // п П
    {"\xf0\x90\x90\xa8", "\xf0\x90\x90\x80"},  // Deseret, four bytes
    {"\xff"},                                  // never UTF-8
    {"\xc1\x81"},                              // an overlong 'A'
    {"\xed\xa0\x80"},                          // a surrogate
    {"\x80"},                                  // a lone continuation byte
};

struct Spelled {
    std::string text;    // one spelling of every piece
    std::string folded;  // the folded pieces
};

// Returns a random text of up to maxPieces pieces, each in a random spelling.
Spelled RandomText(std::mt19937& rng, size_t maxPieces) {
    Spelled s;
    const size_t pieces = rng() % (maxPieces + 1);
    for (size_t i = 0; i < pieces; ++i) {
        // Runs of ASCII, so that whole eight-byte words occur at every offset.
        const auto& group = kGroups[rng() % 3 == 0 ? rng() % kGroups.size() : rng() % 5];
        s.text += group[rng() % group.size()];
        s.folded += group[0];
    }
    return s;
}

// Returns the same pieces in other random spellings.
std::string Respelled(std::mt19937& rng, const std::string& folded) {
    std::string out;
    for (size_t at = 0; at < folded.size();) {
        bool matched = false;
        for (const auto& group : kGroups) {
            if (folded.compare(at, group[0].size(), group[0]) == 0) {
                out += group[rng() % group.size()];
                at += group[0].size();
                matched = true;
                break;
            }
        }
        EXPECT_TRUE(matched);
        if (!matched) break;
    }
    return out;
}

TEST(CaseFoldSpeed, FoldingComparisonAndHashAgreeWithFoldingPieceByPiece) {
    std::mt19937 rng(20261218);
    for (int round = 0; round < 5000; ++round) {
        const Spelled a = RandomText(rng, 40);
        SCOPED_TRACE(testing::PrintToString(a.text));
        ASSERT_EQ(platform::CaseFold(a.text), a.folded);

        const std::string b = Respelled(rng, a.folded);
        EXPECT_TRUE(platform::EqualsNoCase(a.text, b)) << testing::PrintToString(b);
        EXPECT_EQ(platform::CaseFoldHash(a.text), platform::CaseFoldHash(b));

        // Another text is equal exactly when its folding is.
        const Spelled c = RandomText(rng, 6);
        const std::string other = (rng() % 2) ? a.text + c.text : c.text + a.text;
        const bool same = platform::CaseFold(other) == a.folded;
        EXPECT_EQ(platform::EqualsNoCase(a.text, other), same) << testing::PrintToString(other);
        EXPECT_EQ(platform::EqualsNoCase(other, a.text), same);
        if (same) {
            EXPECT_EQ(platform::CaseFoldHash(other), platform::CaseFoldHash(a.text));
        }
    }
}

TEST(CaseFoldSpeed, DifferentFoldingsHashApart) {
    // Texts that differ in one byte, in their length only, or in where a
    // character stands, at every offset of an eight-byte word.
    std::set<std::string> foldings;
    const std::string base = "/zannt/database/File12.zan";
    for (size_t n = 0; n <= base.size(); ++n) {
        foldings.insert(base.substr(0, n));
        foldings.insert(base.substr(0, n) + std::string(1, '\0'));
        foldings.insert(base.substr(0, n) + "\xc3\xa9" + base.substr(n));
        foldings.insert(base.substr(0, n) + "x" + base.substr(n));
    }
    std::set<uint64_t> hashes;
    for (const std::string& f : foldings) hashes.insert(platform::CaseFoldHash(f));
    EXPECT_EQ(hashes.size(), foldings.size());
}

}  // namespace
