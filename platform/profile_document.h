#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// One parsed private-profile (initialisation) file: section lines in
// brackets, key=value lines, and anything else (comments after ';', blank or
// odd lines) kept as it stands. The text itself is held unchanged, so an
// edit changes only the lines it is about and every other byte survives.
// Names match without regard to case; where a section or a key appears
// twice, the first one counts.
class ProfileDocument {
  public:
    // Returns the document of the file text (any bytes; never fails).
    static ProfileDocument Parse(std::string text);

    // Returns the value of the key in the section, or nullopt when either is missing.
    std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;
    // Returns the section's key names in file order, each name once; empty when
    // the section is missing.
    std::vector<std::string_view> KeyNames(std::string_view section) const;

    // Returns the names of the file's sections in file order, each name once.
    std::vector<std::string_view> SectionNames() const;

    // Returns the file text with key set to value in section (the key's line
    // rewritten, or appended after the section's last key; the section appended
    // at the end when missing). Names and values must be valid for one line.
    std::string WithValue(std::string_view section, std::string_view key,
                          std::string_view value) const;
    // Returns the file text with the section's keys and other lines removed up
    // to the blank and comment lines that end it; the section is added when missing.
    std::string WithSectionCleared(std::string_view section) const;
    // Returns the file text with the section's content replaced as
    // WithSectionCleared replaces it, by body: whole lines ending in "\n",
    // which become the file's own line end.
    std::string WithSectionContent(std::string_view section, std::string_view body) const;

    // Returns true when text can be a section name (no ']' and no line break).
    static bool IsValidSectionName(std::string_view text);
    // Returns true when text can be a key name ('=' and line breaks excluded,
    // nor may it read as a comment or a section line).
    static bool IsValidKeyName(std::string_view text);
    // Returns true when text can be a value (no line break).
    static bool IsValidValue(std::string_view text);

    // Returns the file text the document was parsed from.
    const std::string& Text() const { return m_text; }

  private:
    enum class LineKind { kSection, kKey, kOther };
    struct Line {
        size_t begin;       // first byte of the line
        size_t contentEnd;  // end of the line without its line end
        size_t end;         // just after the line end
        LineKind kind;
        size_t nameBegin, nameEnd;    // trimmed section or key name
        size_t equals;                // the '=' of a key line
        size_t valueBegin, valueEnd;  // trimmed value (key lines)
        bool blankOrComment;
    };
    struct Section {
        size_t header;             // index of the section line
        size_t lastLine;           // one past its last line
        std::vector<size_t> keys;  // first occurrence of each key, file order
        std::unordered_map<std::string, size_t> keyIndex;  // folded name -> line
    };

    std::string_view Slice(size_t b, size_t e) const {
        return std::string_view(m_text).substr(b, e - b);
    }
    const Section* FindSection(std::string_view name) const;
    std::string LineEnd() const;
    std::string AppendedSection(std::string_view section, std::string_view body) const;

    std::string m_text;
    std::vector<Line> m_lines;
    std::vector<Section> m_sections;
    std::unordered_map<std::string, size_t> m_sectionIndex;  // folded name -> first section
};

}  // namespace platform
