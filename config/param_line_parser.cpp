#include "config/param_line_parser.h"

namespace config {
namespace {

constexpr std::string_view kSeparators = " =\r\n\t";

// Returns the next token at or after pos; pos is left on the separator that
// ended it (or the line's end). Empty when no token is left.
std::string_view NextToken(std::string_view line, size_t& pos) {
    const size_t start = line.find_first_not_of(kSeparators, pos);
    if (start == std::string_view::npos) {
        pos = line.size();
        return {};
    }
    size_t end = line.find_first_of(kSeparators, start);
    if (end == std::string_view::npos) end = line.size();
    pos = end;
    return line.substr(start, end - start);
}

// Returns the character that closes value when it opens a list or quoted text
// without closing it within the token, or 0.
char OpenClosing(std::string_view value) {
    if (value.front() == '(' && value.find(')', 1) == std::string_view::npos) return ')';
    if (value.front() == '"' && value.find('"', 1) == std::string_view::npos) return '"';
    return 0;
}

}  // namespace

ParamLine ParseParamLine(std::string_view line) {
    ParamLine result;
    if (line.empty() || line.front() == '#' || line.find('=') == std::string_view::npos) {
        return result;
    }
    size_t pos = 0;
    for (;;) {
        const std::string_view name = NextToken(line, pos);
        if (name.empty() || name.front() == '#') break;
        const std::string_view valueToken = NextToken(line, pos);
        if (valueToken.empty()) break;
        std::string value(valueToken);
        if (const char closing = OpenClosing(valueToken); closing != 0) {
            // The one separator that ended the token is dropped.
            const size_t from = pos < line.size() ? pos + 1 : line.size();
            const size_t close = line.find(closing, from);
            if (close == std::string_view::npos) {
                result.unclosed.emplace_back(name);
                pos = line.size();
            } else {
                value.append(line.substr(from, close - from));
                pos = close + 1;
            }
            value.push_back(closing);
        }
        result.settings.emplace_back(std::string(name), std::move(value));
    }
    return result;
}

}  // namespace config
