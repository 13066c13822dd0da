#pragma once

#include <optional>
#include <string>

namespace platform {

// Returns the language code of the user's locale, read from LC_ALL,
// LC_MESSAGES and LANG in that order: "US" for English, "C", "POSIX", no
// locale at all, or a locale whose language is not plain letters; otherwise
// the language letters in upper case ("de_DE.UTF-8" gives "DE").
std::string LanguageCode();

// Makes LanguageCode return code exactly as given; nullopt restores the
// reading of the locale.
void SetLanguageCodeForTesting(std::optional<std::string> code);

}  // namespace platform
