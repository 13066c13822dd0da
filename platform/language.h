// The language of the user's locale, as the resource library names it.
#pragma once

#include <string>

namespace platform {

// Returns the language code of the user's locale, read from LC_ALL,
// LC_MESSAGES and LANG in that order: "US" for English, "C", "POSIX", no
// locale at all, or a locale whose language is not plain letters; otherwise
// the language letters in upper case ("de_DE.UTF-8" gives "DE").
std::string LanguageCode();

}  // namespace platform
