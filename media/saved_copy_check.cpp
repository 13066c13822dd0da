#include "media/saved_copy_check.h"

#include <array>
#include <charconv>

#include "platform/profile.h"

namespace media {
namespace {

constexpr std::string_view kAlgorithm = "CRC32C";

// Returns the next word of text (up to a space), moving text past it and the spaces after.
std::string_view NextWord(std::string_view& text) {
    const size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return word;
}

// Returns true when the whole of word reads as a number of the given base into value.
template <class T>
bool ReadWhole(std::string_view word, T& value, int base) {
    if (word.empty()) return false;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    return ec == std::errc() && end == word.data() + word.size();
}

}  // namespace

std::optional<platform::ExpectedContent> ParseChecksumValue(std::string_view value) {
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (NextWord(value) != kAlgorithm) return std::nullopt;
    const std::string_view crc = NextWord(value);
    const std::string_view length = NextWord(value);
    platform::ExpectedContent expected;
    if (crc.size() != 8 || !ReadWhole(crc, expected.crc32c, 16) ||
        !ReadWhole(length, expected.length, 10) || !value.empty())
        return std::nullopt;
    return expected;
}

std::optional<platform::ExpectedContent> RecordedContent(const std::string& savedCopy) {
    const size_t slash = savedCopy.rfind('/');
    if (slash == std::string::npos || slash + 1 == savedCopy.size()) return std::nullopt;
    const std::string catalog = savedCopy.substr(0, slash) + "/vsbackup.ini";
    std::array<char, 80> buffer{};
    const size_t n = platform::GetProfileString(kChecksumSection, savedCopy.substr(slash + 1), "",
                                                buffer, catalog);
    return ParseChecksumValue(std::string_view(buffer.data(), n));
}

SavedCopyResult RestoreSavedCopy(const std::string& savedCopy, const std::string& target,
                                 const platform::CopyProgress& progress) {
    const std::optional<platform::ExpectedContent> expected = RecordedContent(savedCopy);
    return {platform::CopyFileReplace(savedCopy, target, progress, expected), expected.has_value()};
}

}  // namespace media
