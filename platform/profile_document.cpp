#include "platform/profile_document.h"

#include <algorithm>

#include "platform/case_fold.h"

namespace platform {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Narrows [b, e) of text to its part without surrounding white space.
void Trim(std::string_view text, size_t& b, size_t& e) {
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
}

std::string_view Trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    Trim(s, b, e);
    return s.substr(b, e - b);
}

bool HasLineBreakOrZero(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

ProfileDocument ProfileDocument::Parse(std::string text) {
    ProfileDocument doc;
    doc.m_text = std::move(text);
    const std::string_view t(doc.m_text);
    Section* current = nullptr;
    for (size_t pos = 0; pos < t.size();) {
        const size_t nl = t.find('\n', pos);
        Line line{};
        line.begin = pos;
        line.end = nl == std::string_view::npos ? t.size() : nl + 1;
        line.contentEnd =
            nl == std::string_view::npos ? t.size() : (nl > pos && t[nl - 1] == '\r' ? nl - 1 : nl);
        line.kind = LineKind::kOther;
        size_t b = line.begin, e = line.contentEnd;
        Trim(t, b, e);
        line.blankOrComment = b == e || t[b] == ';';
        if (!line.blankOrComment && t[b] == '[') {
            const size_t close = t.substr(0, e).find(']', b + 1);
            if (close != std::string_view::npos) {
                line.kind = LineKind::kSection;
                line.nameBegin = b + 1;
                line.nameEnd = close;
                Trim(t, line.nameBegin, line.nameEnd);
            }
        } else if (!line.blankOrComment) {
            const size_t eq = t.substr(0, e).find('=', b);
            if (eq != std::string_view::npos) {
                line.nameBegin = b;
                line.nameEnd = eq;
                Trim(t, line.nameBegin, line.nameEnd);
                line.equals = eq;
                line.valueBegin = eq + 1;
                line.valueEnd = e;
                Trim(t, line.valueBegin, line.valueEnd);
                if (line.nameBegin < line.nameEnd) line.kind = LineKind::kKey;
            }
        }
        const size_t index = doc.m_lines.size();
        doc.m_lines.push_back(line);
        if (line.kind == LineKind::kSection) {
            if (current) current->lastLine = index;
            doc.m_sections.push_back(Section{index, index + 1, {}, {}});
            current = &doc.m_sections.back();
            doc.m_sectionIndex.try_emplace(CaseFold(doc.Slice(line.nameBegin, line.nameEnd)),
                                           doc.m_sections.size() - 1);
        } else if (line.kind == LineKind::kKey && current) {
            if (current->keyIndex
                    .try_emplace(CaseFold(doc.Slice(line.nameBegin, line.nameEnd)), index)
                    .second)
                current->keys.push_back(index);
        }
        pos = line.end;
    }
    if (current) current->lastLine = doc.m_lines.size();
    return doc;
}

const ProfileDocument::Section* ProfileDocument::FindSection(std::string_view name) const {
    const auto it = m_sectionIndex.find(CaseFold(Trimmed(name)));
    return it == m_sectionIndex.end() ? nullptr : &m_sections[it->second];
}

std::optional<std::string_view> ProfileDocument::Value(std::string_view section,
                                                       std::string_view key) const {
    const Section* sec = FindSection(section);
    if (!sec) return std::nullopt;
    const auto it = sec->keyIndex.find(CaseFold(Trimmed(key)));
    if (it == sec->keyIndex.end()) return std::nullopt;
    const Line& line = m_lines[it->second];
    return Slice(line.valueBegin, line.valueEnd);
}

std::vector<std::string_view> ProfileDocument::KeyNames(std::string_view section) const {
    std::vector<std::string_view> names;
    if (const Section* sec = FindSection(section)) {
        names.reserve(sec->keys.size());
        for (size_t index : sec->keys)
            names.push_back(Slice(m_lines[index].nameBegin, m_lines[index].nameEnd));
    }
    return names;
}

std::vector<std::string_view> ProfileDocument::SectionNames() const {
    std::vector<std::string_view> names;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const Line& header = m_lines[m_sections[i].header];
        const std::string_view name = Slice(header.nameBegin, header.nameEnd);
        if (m_sectionIndex.at(CaseFold(name)) == i) names.push_back(name);
    }
    return names;
}

std::string ProfileDocument::LineEnd() const {
    // New lines follow the file's own convention, taken from its first line.
    if (!m_lines.empty() && m_lines.front().end - m_lines.front().contentEnd == 2) return "\r\n";
    return "\n";
}

std::string ProfileDocument::AppendedSection(std::string_view section,
                                             std::string_view body) const {
    std::string out = m_text;
    if (!out.empty() && out.back() != '\n') out += LineEnd();
    out += "[";
    out += section;
    out += "]";
    out += LineEnd();
    out += body;
    return out;
}

std::string ProfileDocument::WithValue(std::string_view section, std::string_view key,
                                       std::string_view value) const {
    const std::string lineEnd = LineEnd();
    const Section* sec = FindSection(section);
    if (!sec)
        return AppendedSection(section, std::string(key) + "=" + std::string(value) + lineEnd);

    if (const auto it = sec->keyIndex.find(CaseFold(Trimmed(key))); it != sec->keyIndex.end()) {
        const Line& line = m_lines[it->second];
        std::string out = m_text.substr(0, line.equals + 1);
        out += value;
        out.append(m_text, line.contentEnd);
        return out;
    }

    size_t after = sec->header;
    for (size_t i = sec->header + 1; i < sec->lastLine; ++i)
        if (m_lines[i].kind == LineKind::kKey) after = i;
    const Line& anchor = m_lines[after];
    const bool anchorHasLineEnd = anchor.end > anchor.contentEnd;
    std::string insert = std::string(key) + "=" + std::string(value);
    insert = anchorHasLineEnd ? insert + lineEnd : lineEnd + insert;
    std::string out = m_text.substr(0, anchor.end);
    out += insert;
    out.append(m_text, anchor.end);
    return out;
}

std::string ProfileDocument::WithSectionCleared(std::string_view section) const {
    return WithSectionContent(section, {});
}

std::string ProfileDocument::WithSectionContent(std::string_view section,
                                                std::string_view body) const {
    const std::string lineEnd = LineEnd();
    std::string lines;
    for (size_t pos = 0; pos < body.size();) {
        const size_t nl = std::min(body.find('\n', pos), body.size());
        lines.append(body, pos, nl - pos);
        lines += lineEnd;
        pos = nl + 1;
    }
    const Section* sec = FindSection(section);
    if (!sec) return AppendedSection(section, lines);
    // Blank lines and comments that close the section usually introduce what
    // follows; they stay.
    size_t keep = sec->lastLine;
    while (keep > sec->header + 1 && m_lines[keep - 1].blankOrComment) --keep;
    const Line& header = m_lines[sec->header];
    const size_t from = header.end;
    const size_t to = keep < m_lines.size() ? m_lines[keep].begin : m_text.size();
    std::string out = m_text.substr(0, from);
    // A section line that ends the file without a line end gets one first.
    if (!lines.empty() && header.end == header.contentEnd) out += lineEnd;
    out += lines;
    out.append(m_text, to);
    return out;
}

bool ProfileDocument::IsValidSectionName(std::string_view text) {
    return !Trimmed(text).empty() && !HasLineBreakOrZero(text) &&
           text.find(']') == std::string_view::npos;
}

bool ProfileDocument::IsValidKeyName(std::string_view text) {
    const std::string_view t = Trimmed(text);
    return !t.empty() && !HasLineBreakOrZero(text) && text.find('=') == std::string_view::npos &&
           t.front() != ';' && t.front() != '[';
}

bool ProfileDocument::IsValidValue(std::string_view text) { return !HasLineBreakOrZero(text); }

}  // namespace platform
