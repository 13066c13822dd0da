/*
 * Swaps a control-file value of the default's length for a version's default, and splits a value
 * into file names without checking that the files exist.
 */
#include "db/control_file_value.h"

#include <array>

#include "platform/expand_install_vars.h"

namespace db {

namespace {

struct VersionDefault {
    std::string_view variable;
    std::string_view value;
};

// The order decides: when both the 73 and the 72 variable expand, the 73 entry is taken.
constexpr std::array<VersionDefault, 3> kVersionDefaults = {{
    {"%RDBMS73_CONTROL%", "%RDBMS73_CONTROL%/ctl1zntr.zan"},
    {"%RDBMS72_CONTROL%", "%RDBMS72_CONTROL%/ctl1zntr.zan"},
    {"%RDBMS71_CONTROL%", "%RDBMS71_CONTROL%/ctl1zntr.zan, %RDBMS71_ARCHIVE%/ctl1.zan"},
}};

std::size_t CountCharacters(std::string_view utf8) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts a two-byte letter
    // once.
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

std::string ApplyDefaultControlFileRule(std::string value) {
    if (CountCharacters(value) != kDefaultControlValueLength) return value;
    for (const VersionDefault& d : kVersionDefaults)
        if (platform::ExpandInstallVars(d.variable)) return std::string(d.value);
    return value;
}

std::vector<std::string> SplitControlFiles(std::string_view value) {
    std::string rest;
    rest.reserve(value.size());
    for (char c : value)
        if (c != '(' && c != ')') rest += c;

    std::vector<std::string> files;
    // (a, b) gives a and b. A comma at position 0 ends the loop, and the remainder is kept whole.
    for (std::size_t comma = rest.find(','); comma != std::string::npos && comma > 0;
         comma = rest.find(',')) {
        files.push_back(rest.substr(0, comma));
        const std::size_t next = rest.find_first_not_of(' ', comma + 1);
        rest.erase(0, next == std::string::npos ? rest.size() : next);
    }
    // Runs even for an empty remainder, so the result has at least one entry.
    files.push_back(rest);
    return files;
}

}  // namespace db
