#include "platform/language.h"

#include <cstdlib>
#include <string_view>

#include "platform/env.h"

namespace platform {
namespace {

constexpr std::string_view kEnglish = "US";

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The first locale variable that is set and not empty, as the C library
// chooses the message locale.
std::string_view MessageLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

// The code names a file the program loads, so only letters may reach it:
// anything else in a locale variable reads as no language.
std::string CodeFromLocale(std::string_view locale) {
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    if (language.empty() || language == "C" || language == "POSIX") return std::string(kEnglish);
    std::string code;
    for (char c : language) {
        if (!IsAsciiLetter(c)) return std::string(kEnglish);
        code.push_back(c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    if (code == "EN") return std::string(kEnglish);
    return code;
}

}  // namespace

std::string LanguageCode() { return CurrentEnv().LanguageCode(); }

std::string PosixEnv::LanguageCode() { return CodeFromLocale(MessageLocale()); }

}  // namespace platform
