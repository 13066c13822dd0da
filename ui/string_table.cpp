/*
 * Turns text into a map from number to string and looks numbers up in it. Parsing cuts off one
 * line at a time, checks the number before the first tab and unescapes what follows; a line that
 * fails the check is counted and the parse goes on.
 */
#include "ui/string_table.h"

#include <charconv>

namespace ui {

namespace {

std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A backslash that ends the text has nothing to escape, so it is kept as it is.
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        char next = text[++i];
        switch (next) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case '\\':
                out += '\\';
                break;
            default:  // an unknown escape stays as written
                out += '\\';
                out += next;
        }
    }
    return out;
}

}  // namespace

StringTable StringTable::Parse(std::string_view text) {
    StringTable table;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        std::size_t tab = line.find('\t');
        unsigned id = 0;
        // The number must fill the whole field: "12" before the tab gives 12, while "12a" stops at
        // the a and counts as malformed, as does a value too large for unsigned.
        auto [ptr, ec] = std::from_chars(
            line.data(), line.data() + (tab == std::string_view::npos ? 0 : tab), id);
        if (tab == std::string_view::npos || tab == 0 || ec != std::errc() ||
            ptr != line.data() + tab) {
            ++table.m_nBadLines;
            continue;
        }
        // When a number occurs twice, the later line wins.
        table.m_strings[id] = Unescape(line.substr(tab + 1));
    }
    return table;
}

const std::string* StringTable::Find(unsigned id) const {
    auto it = m_strings.find(id);
    return it == m_strings.end() ? nullptr : &it->second;
}

}  // namespace ui
