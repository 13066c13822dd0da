// One parsed initialisation file, edited line by line with every other byte kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
    enum class LineKind : uint8_t { kSection, kKey, kOther };
    // One line; offsets into the text. Only the first 4 GiB of a text are
    // parsed (files are read up to 64 MiB).
    struct Line {
        uint32_t begin;                 // first byte of the line
        uint32_t contentEnd;            // end of the line without its line end
        uint32_t end;                   // just after the line end
        uint32_t nameBegin, nameEnd;    // trimmed section or key name
        uint32_t equals;                // the '=' of a key line
        uint32_t valueBegin, valueEnd;  // trimmed value (key lines)
        LineKind kind;
        bool blankOrComment;
    };
    struct Section {
        uint64_t hash;       // CaseFoldHash of its name
        uint32_t header;     // index of the section line
        uint32_t lastLine;   // one past its last line
        uint32_t keysBegin;  // its keys in m_keys: the first line of each, file order
        uint32_t keysEnd;
        bool first;  // the first section of its name, the one that counts
    };
    struct Key {
        uint64_t hash;  // CaseFoldHash of its name
        uint32_t section;
        uint32_t line;
    };
    static constexpr uint32_t kNone = UINT32_MAX;

    std::string_view Slice(size_t b, size_t e) const {
        return std::string_view(m_text).substr(b, e - b);
    }
    std::string_view NameOf(uint32_t line) const {
        return Slice(m_lines[line].nameBegin, m_lines[line].nameEnd);
    }
    // Returns the index of the section that counts for a trimmed name, or kNone.
    uint32_t FindSectionIndex(std::string_view name, uint64_t hash) const;
    // Returns the first line of a trimmed key name in a section, or kNone.
    uint32_t FindKeyLine(uint32_t section, std::string_view name, uint64_t hash) const;
    // Returns the section a caller names (blanks around the name aside), or null.
    const Section* FindSection(std::string_view name) const;
    // Returns the first line of the key a caller names in sec, or kNone.
    uint32_t FindKey(const Section& sec, std::string_view key) const;
    // Adds a line's key to the current section unless the section has it already.
    void AddKey(uint32_t section, uint32_t line);
    // Adds a section line.
    void AddSection(uint32_t line);
    // Doubles a slot table and puts its entries back where hashOf(index) says.
    template <class HashOf>
    static void Grow(std::vector<uint32_t>& slots, HashOf hashOf);
    std::string LineEnd() const;
    std::string AppendedSection(std::string_view section, std::string_view body) const;

    std::string m_text;
    std::vector<Line> m_lines;
    std::vector<Section> m_sections;
    std::vector<Key> m_keys;
    // Open-addressing tables of 1 + an index into m_sections (first sections
    // only) or into m_keys (first keys of their section only, with the top
    // half of the slot's hash above); 0 is a free slot.
    std::vector<uint32_t> m_sectionSlots;
    std::vector<uint64_t> m_keySlots;
    size_t m_nFirstSections = 0;
};

}  // namespace platform
