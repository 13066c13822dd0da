// Comparing file names and other texts without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Returns the text with every letter replaced by its simple Unicode case
// folding; bytes that are not valid UTF-8 pass through unchanged, so any two
// texts that fold equal name the same thing without regard to case.
std::string CaseFold(std::string_view utf8);

// Returns true when the two texts are equal without regard to case, that is
// when their case foldings are equal; nothing is allocated.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Returns a hash of the text's case folding, computed without building it:
// texts equal without regard to case have equal hashes.
uint64_t CaseFoldHash(std::string_view utf8);

}  // namespace platform
