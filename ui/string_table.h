// The numbered string table of a language resource module: one string per
// line, the decimal number, a TAB, the text with \n, \t and \\ escapes.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace ui {

class StringTable {
  public:
    // Returns the table parsed from text; lines that are not "number TAB text" are skipped and
    // counted.
    static StringTable Parse(std::string_view text);

    // Returns string id, or null when the table has none.
    const std::string* Find(unsigned id) const;
    // Returns how many strings the table holds.
    std::size_t Size() const { return m_strings.size(); }
    // Returns how many lines were skipped as malformed.
    std::size_t BadLines() const { return m_nBadLines; }

  private:
    std::map<unsigned, std::string> m_strings;
    std::size_t m_nBadLines = 0;
};

}  // namespace ui
