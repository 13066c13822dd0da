// An initialisation file held as its lines: "[section]" lines and
// "key=value" lines, names compared without regard to case, the first of
// two equal names counting. Changes touch only the lines they are about.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zantir::backup {

class ProfileText {
  public:
    // Splits content into lines.
    explicit ProfileText(std::string_view content);

    // Returns the key's value, or nullopt when the section or key is missing.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Returns the key=value lines of the section in file order, the first of
    // two equal keys only; empty for a missing section.
    std::vector<std::pair<std::string, std::string>> Items(std::string_view section) const;
    // Returns true when a section of that name exists.
    bool HasSection(std::string_view section) const;
    // Sets key=value in place, or adds it at the end of the section (the
    // section is added at the end of the file when missing).
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Adds a new section with its lines at the end of the file.
    void AppendSection(std::string_view section,
                       const std::vector<std::pair<std::string, std::string>>& items);
    // Returns the file's text.
    std::string Text() const;

    // Returns true when text can stand as a key: not empty, no "=", line
    // end or zero byte, no leading blank, "[" or ";".
    static bool IsStorableKey(std::string_view text);
    // Returns true when text can stand as a value: no line end or zero byte.
    static bool IsStorableValue(std::string_view text);

  private:
    struct Range {
        size_t header;  // the section line
        size_t end;     // one past its last line
    };
    std::optional<Range> FindSection(std::string_view section) const;
    std::optional<size_t> FindKey(const Range& range, std::string_view key) const;

    std::vector<std::string> m_arrLines;
};

}  // namespace zantir::backup
