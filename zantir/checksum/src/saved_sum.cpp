/*
 * Carries a length and CRC-32C pair to and from two written forms, a line of catalog text and a
 * binary tape block. Data goes through Add piece by piece, then one of the Format functions writes
 * the finished sum. The matching Parse function gives it back, or nullopt if the form does not
 * hold, so a caller can compare it with a sum taken afresh.
 */
#include "zanchecksum/saved_sum.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "zanchecksum/crc32c.h"

namespace zantir {
namespace {

uint32_t CrcOf(std::span<const char> bytes, uint32_t crc = 0) {
    return Crc32c(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        crc);
}

// Bytes 34 12 at width 2 give 0x1234. Each byte goes through unsigned char first, since a negative
// char would set all the higher bits.
uint64_t GetLe(std::span<const char> bytes, size_t at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

void PutLe(std::span<char> bytes, size_t at, size_t width, uint64_t v) {
    for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Returns the next word of text (up to a space), moving text past it and the spaces around.
std::string_view NextWord(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // With no space left, find gives npos, and min turns that into the rest of the text.
    const size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return word;
}

// Returns true when the whole of word reads as a number of base into value.
template <class T>
bool ReadWhole(std::string_view word, T& value, int base) {
    if (word.empty()) return false;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    // from_chars stops quietly at the first character it cannot use, so "12x" is refused only by
    // the end test; a number too large for value comes back in ec.
    return ec == std::errc() && end == word.data() + word.size();
}

}  // namespace

void SavedSum::Add(std::span<const char> bytes) {
    // The finished CRC is also the value to continue from, so pieces of any size give the sum of
    // one pass.
    crc32c = CrcOf(bytes, crc32c);
    length += bytes.size();
}

std::string FormatCatalogSum(const SavedSum& sum) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", sum.crc32c);
    return std::string("CRC32C ") + crc + " " + std::to_string(sum.length);
}

std::optional<SavedSum> ParseCatalogSum(std::string_view value) {
    if (NextWord(value) != "CRC32C") return std::nullopt;
    const std::string_view crc = NextWord(value);
    const std::string_view length = NextWord(value);
    SavedSum sum;
    // The size test is needed because from_chars would also take fewer digits; the writer pads, so
    // 0x1a2b stands as 00001a2b.
    if (crc.size() != 8 || !ReadWhole(crc, sum.crc32c, 16) || !ReadWhole(length, sum.length, 10) ||
        !value.empty())
        return std::nullopt;
    return sum;
}

void FormatTapeSumBlock(const SavedSum& sum, std::span<char> block) {
    std::fill(block.begin(), block.end(), '\0');
    std::copy(kTapeSumLabel.begin(), kTapeSumLabel.end(), block.begin());
    PutLe(block, 12, 8, sum.length);
    PutLe(block, 20, 4, sum.crc32c);
    // Comes last because it covers bytes 0-23: the label, its zeros and both fields.
    PutLe(block, 24, 4, CrcOf(block.first(24)));
}

std::optional<SavedSum> ParseTapeSumBlock(std::span<const char> block) {
    // The size is tested first, since the tests after it read up to byte 27.
    if (block.size() < kTapeSumSize ||
        std::string_view(block.data(), kTapeSumLabel.size()) != kTapeSumLabel ||
        block[kTapeSumLabel.size()] != '\0' || CrcOf(block.first(24)) != GetLe(block, 24, 4))
        return std::nullopt;
    return SavedSum{GetLe(block, 12, 8), static_cast<uint32_t>(GetLe(block, 20, 4))};
}

}  // namespace zantir
