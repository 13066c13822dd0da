// The result of every operation of the platform: an error code with its
// stack of "ZAN-nnnnn: text" lines, and the catalogue of one-line texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zancommon/error_codes.h"

namespace zantir {

// A result: code 0 = success; otherwise lines[0] is the line of code and the
// lines after it explain it.
struct [[nodiscard]] ErrorStack {
    uint16_t code = 0;
    std::vector<std::string> lines;
    // True when no error is held.
    bool ok() const { return code == 0; }
    // Returns the lines joined by line feeds.
    std::string Text() const;
};

// Returns "ZAN-" + code in five digits + ": " + text.
std::string FormatZanLine(uint16_t code, std::string_view text);
// Returns the text of a "ZAN-nnnnn: text" line after its prefix; the whole line when it has none.
std::string_view LineText(std::string_view line);
// Returns the catalogue text of code (without the "ZAN-nnnnn: " prefix), or
// nullopt when the catalogue has none.
std::optional<std::string_view> CatalogText(uint16_t code);
// Returns the catalogue line of code, or a "message not found" line.
std::string CatalogLine(uint16_t code);
// Returns a one-line stack with the catalogue text of code.
ErrorStack CatalogError(uint16_t code);
// Returns a one-line stack with the given text.
ErrorStack MakeError(uint16_t code, std::string_view text);
// Appends a detail line to the stack of s (s keeps its code).
void AddLine(ErrorStack& s, uint16_t code, std::string_view text);
// Returns path between single quotes, each single quote inside doubled.
std::string QuotePath(std::string_view path);

}  // namespace zantir
