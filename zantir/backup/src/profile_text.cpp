/*
 * Holds an ini-style text as a list of lines and edits it in place, so that lines it does not
 * understand survive a rewrite. Lookups go through FindSection and then FindKey, which scan the
 * lines anew on each call, so there is no index to keep in step with the edits. Set and
 * AppendSection store what they are given; callers check foreign text first with IsStorableKey and
 * IsStorableValue.
 */
#include "profile_text.h"

#include "zancommon/param_text.h"

namespace zantir::backup {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Returns the section name of a "[name]" line, or nullopt.
std::optional<std::string_view> SectionName(std::string_view line) {
    // Text after the bracket is ignored: "[ BACKUP ] old" gives BACKUP.
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

}  // namespace

// A final newline does not make an extra empty line: "a\nb\n" and "a\nb" both give two lines. Text
// ends every line with a newline, so the second form gains one when written back.
ProfileText::ProfileText(std::string_view content) {
    while (!content.empty()) {
        const size_t eol = content.find('\n');
        m_arrLines.emplace_back(content.substr(0, eol));
        if (eol == std::string_view::npos) break;
        content.remove_prefix(eol + 1);
    }
}

// The first section of that name wins, whatever its case. The range runs from the header to just
// before the next header: for [BACKUP], NEXT=4, a blank line and [BACKUP3] it is 0 to 3.
std::optional<ProfileText::Range> ProfileText::FindSection(std::string_view section) const {
    for (size_t i = 0; i < m_arrLines.size(); ++i) {
        const auto name = SectionName(m_arrLines[i]);
        if (!name || !common::EqualsNoCase(*name, section)) continue;
        size_t end = i + 1;
        while (end < m_arrLines.size() && !SectionName(m_arrLines[end])) ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

// Returns the first match. A line such as ";NEXT=4" has the key ";NEXT" and so is not taken for
// NEXT.
std::optional<size_t> ProfileText::FindKey(const Range& range, std::string_view key) const {
    for (size_t i = range.header + 1; i < range.end; ++i) {
        const std::string_view line = m_arrLines[i];
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (common::EqualsNoCase(Trim(line.substr(0, eq)), key)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> ProfileText::Get(std::string_view section, std::string_view key) const {
    const auto range = FindSection(section);
    if (!range) return std::nullopt;
    const auto line = FindKey(*range, key);
    if (!line) return std::nullopt;
    const std::string_view text = m_arrLines[*line];
    // Splits at the first equals sign, so a value may hold more of them: "a=b=c" gives "b=c".
    return std::string(Trim(text.substr(text.find('=') + 1)));
}

std::vector<std::pair<std::string, std::string>> ProfileText::Items(
    std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> items;
    const auto range = FindSection(section);
    if (!range) return items;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        const std::string_view line = m_arrLines[i];
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key(Trim(line.substr(0, eq)));
        if (key.empty() || FindKey(*range, key) != i) continue;  // the first of equal keys counts
        items.emplace_back(key, std::string(Trim(line.substr(eq + 1))));
    }
    return items;
}

bool ProfileText::HasSection(std::string_view section) const {
    return FindSection(section).has_value();
}

void ProfileText::Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string line = std::string(key) + "=" + std::string(value);
    const auto range = FindSection(section);
    if (!range) {
        AppendSection(section, {{std::string(key), std::string(value)}});
        return;
    }
    if (const auto existing = FindKey(*range, key)) {
        // Replaces the whole line, including any blanks around the old key and value.
        m_arrLines[*existing] = line;
        return;
    }
    // After the section's last non-blank line, so that a blank line between
    // sections stays where it was.
    size_t at = range->end;
    while (at > range->header + 1 && Trim(m_arrLines[at - 1]).empty()) --at;
    // With [BACKUP], NEXT=4, a blank line and [BACKUP3], at moves back from 3 to 2 and the new
    // line lands right below NEXT=4.
    m_arrLines.insert(m_arrLines.begin() + static_cast<std::ptrdiff_t>(at), line);
}

// Does not look for an existing section: a second one of the same name would be hidden behind the
// first, because FindSection stops there. Callers make sure the name is new.
void ProfileText::AppendSection(std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& items) {
    if (!m_arrLines.empty() && !Trim(m_arrLines.back()).empty()) m_arrLines.emplace_back();
    m_arrLines.push_back("[" + std::string(section) + "]");
    for (const auto& [key, value] : items) m_arrLines.push_back(key + "=" + value);
}

std::string ProfileText::Text() const {
    std::string text;
    for (const std::string& line : m_arrLines) {
        text += line;
        text += '\n';
    }
    return text;
}

// Refuses keys that would read back differently: an equals sign would end the key early, a leading
// blank would be trimmed, and a leading bracket could turn the line into a section header.
bool ProfileText::IsStorableKey(std::string_view text) {
    if (text.empty() || !IsStorableValue(text) || text.find('=') != std::string_view::npos)
        return false;
    const char first = text.front();
    return first != ' ' && first != '\t' && first != '[' && first != ';';
}

bool ProfileText::IsStorableValue(std::string_view text) {
    // The length 3 is given because the set contains a NUL, where a plain C string would end. A
    // line feed in a value would split it into two lines.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace zantir::backup
