/*
 * Turns initialisation text into a table of lines held as offsets into that text, answers look-ups
 * from it and builds edited copies. Parse makes one pass, sorts each line by its form and hands
 * section and key lines to AddSection and AddKey, which enter them in hash tables. Look-ups trim
 * the caller's name, probe those tables and return views into the document's own text. The editing
 * methods leave the document as it is: they splice a new string around the stored offsets, and
 * that string has to be parsed again before its changes can be looked up.
 */
#include "platform/profile_document.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/case_fold.h"

namespace platform {
namespace {

// The line feed is left out because lines are already split at it; a carriage return counts, so a
// stray one beside a name or value is trimmed away.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Narrows [b, e) of text to its part without surrounding white space.
inline __attribute__((always_inline)) void Trim(std::string_view text, size_t& b, size_t& e) {
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
}

std::string_view Trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    Trim(s, b, e);
    return s.substr(b, e - b);
}

bool HasLineBreakOrZero(std::string_view s) {
    // The length is given because a plain literal would end at its zero char and leave zeros
    // unsearched.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The slot of a hash in a table of a power-of-two size.
size_t SlotOf(uint64_t hash, size_t slots) { return static_cast<size_t>(hash) & (slots - 1); }

// A key's place in the key table: its name's hash and its section.
uint64_t KeySlotHash(uint64_t nameHash, uint32_t section) {
    // Mixing in the section sends the same key name in different sections to different slots. The
    // + 1 keeps section 0 from multiplying to zero and leaving the hash unmixed.
    return nameHash ^ ((section + 1) * 0x9E3779B97F4A7C15ull);
}

// Must be a power of two, as SlotOf masks with the size less one; doubling keeps it so.
constexpr size_t kFirstSlots = 64;

// Returns how many bytes of text are c, eight bytes at a time.
size_t CountOf(std::string_view text, char c) {
    // Adding 0x7F to a byte's low seven bits sets its high bit unless they are all zero, and never
    // carries into the next byte. A byte 0x00 becomes 0x7F and inverts to 0x80; 0x01 becomes 0x80,
    // then 0xFF with the mask, and inverts to 0.
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t pattern = 0x0101010101010101ull * static_cast<unsigned char>(c);
    size_t count = 0, i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        w ^= pattern;  // bytes that were c are now zero
        // The high bit of a byte is set exactly when the byte is zero; the
        // multiplication adds those bits up in the top byte.
        const uint64_t zero = ~(((w & kLow7) + kLow7) | w | kLow7);
        count += static_cast<size_t>(((zero >> 7) * 0x0101010101010101ull) >> 56);
    }
    for (; i < text.size(); ++i) count += text[i] == c;
    return count;
}

}  // namespace

template <class HashOf>
void ProfileDocument::Grow(std::vector<uint32_t>& slots, HashOf hashOf) {
    // Sizes run 64, 128, 256 and so on. Entries are placed anew rather than copied, since a slot
    // depends on the table size.
    std::vector<uint32_t> old(std::max(kFirstSlots, slots.size() * 2), 0);
    old.swap(slots);
    for (const uint32_t entry : old) {
        if (entry == 0) continue;
        size_t slot = SlotOf(hashOf(entry - 1), slots.size());
        while (slots[slot] != 0) slot = (slot + 1) & (slots.size() - 1);
        slots[slot] = entry;
    }
}

// Probes from the hash's own slot onwards, wrapping at the end. The loop has no other stop than a
// match or a free slot, so the table must never become full.
uint32_t ProfileDocument::FindSectionIndex(std::string_view name, uint64_t hash) const {
    if (m_sectionSlots.empty()) return kNone;
    for (size_t slot = SlotOf(hash, m_sectionSlots.size());;
         slot = (slot + 1) & (m_sectionSlots.size() - 1)) {
        const uint32_t entry = m_sectionSlots[slot];
        if (entry == 0) return kNone;
        const Section& sec = m_sections[entry - 1];
        if (sec.hash == hash && EqualsNoCase(NameOf(sec.header), name)) return entry - 1;
    }
}

uint32_t ProfileDocument::FindKeyLine(uint32_t section, std::string_view name,
                                      uint64_t hash) const {
    if (m_keySlots.empty()) return kNone;
    const uint64_t slotHash = KeySlotHash(hash, section);
    // The slot comes from the low bits of the hash and the tag from the high ones, so keys that
    // crowd into neighbouring slots still mostly differ in tag.
    const auto tag = static_cast<uint32_t>(slotHash >> 32);
    for (size_t slot = SlotOf(slotHash, m_keySlots.size());;
         slot = (slot + 1) & (m_keySlots.size() - 1)) {
        const uint64_t entry = m_keySlots[slot];
        if (entry == 0) return kNone;
        // The tag tells most other keys apart without a look at them.
        if (static_cast<uint32_t>(entry >> 32) != tag) continue;
        const Key& key = m_keys[static_cast<uint32_t>(entry) - 1];
        if (key.hash == hash && key.section == section && EqualsNoCase(NameOf(key.line), name))
            return key.line;
    }
}

// Closes the section before it and opens a new one with an empty key range. A repeated section is
// recorded too, so that line ranges stay right, but gets no slot; look-ups by name therefore never
// reach it or its keys.
void ProfileDocument::AddSection(uint32_t line) {
    if (!m_sections.empty()) m_sections.back().lastLine = line;
    const std::string_view name = NameOf(line);
    const uint64_t hash = CaseFoldHash(name);
    const bool first = FindSectionIndex(name, hash) == kNone;
    const auto keys = static_cast<uint32_t>(m_keys.size());
    m_sections.push_back(Section{hash, line, line + 1, keys, keys, first});
    if (!first) return;
    // Tables stay at most half full, so that a search soon meets a free slot.
    if ((++m_nFirstSections) * 2 > m_sectionSlots.size())
        Grow(m_sectionSlots, [this](uint32_t i) { return m_sections[i].hash; });
    // Worked out after Grow, which may have changed the mask: the 33rd distinct name makes 66 > 64
    // and takes the table from 64 to 128 slots.
    size_t slot = SlotOf(hash, m_sectionSlots.size());
    while (m_sectionSlots[slot] != 0) slot = (slot + 1) & (m_sectionSlots.size() - 1);
    m_sectionSlots[slot] = static_cast<uint32_t>(m_sections.size());
}

// The section must be the last one added: its keys then lie side by side in m_keys, and moving
// keysEnd is enough to include the new one.
void ProfileDocument::AddKey(uint32_t section, uint32_t line) {
    const std::string_view name = NameOf(line);
    const uint64_t hash = CaseFoldHash(name);
    if (FindKeyLine(section, name, hash) != kNone) return;  // the first one counts
    m_keys.push_back(Key{hash, section, line});
    // Parse sized the table for a key on every line: it stays at most half full.
    const uint64_t slotHash = KeySlotHash(hash, section);
    size_t slot = SlotOf(slotHash, m_keySlots.size());
    while (m_keySlots[slot] != 0) slot = (slot + 1) & (m_keySlots.size() - 1);
    // The size after the push is the new index plus one, so the third key stores 3 in the low half
    // and no entry can look like a free slot.
    m_keySlots[slot] = (slotHash >> 32 << 32) | m_keys.size();
    m_sections[section].keysEnd = static_cast<uint32_t>(m_keys.size());
}

// Positions are kept as offsets, not views, so they stay right when the document and its string
// are moved.
ProfileDocument ProfileDocument::Parse(std::string text) {
    ProfileDocument doc;
    doc.m_text = std::move(text);
    const std::string_view t(doc.m_text.data(), std::min<size_t>(doc.m_text.size(), UINT32_MAX));
    const char* const base = t.data();
    // Gives the upper bound when the char is absent, which the callers below test for.
    const auto find = [base](size_t from, size_t to, char c) {
        const void* hit = std::memchr(base + from, c, to - from);
        return hit ? static_cast<size_t>(static_cast<const char*>(hit) - base) : to;
    };
    // Every table is sized once for the most lines the text can hold.
    const size_t lines = CountOf(t, '\n') + 1;
    doc.m_lines.reserve(lines);
    doc.m_keys.reserve(lines);
    // For 100 lines this makes 200, rounded up to 256 slots. AddKey has no growth step and depends
    // on this size.
    doc.m_keySlots.assign(std::max(kFirstSlots, std::bit_ceil(lines * 2)), 0);
    for (size_t pos = 0; pos < t.size();) {
        const size_t nl = find(pos, t.size(), '\n');
        // Filled in place: a line built aside and copied in costs more than its parse.
        const auto index = static_cast<uint32_t>(doc.m_lines.size());
        // The new line starts zeroed, so offsets that do not apply to its kind stay 0. The space
        // reserved above keeps the reference valid.
        Line& line = doc.m_lines.emplace_back();
        line.begin = static_cast<uint32_t>(pos);
        line.end = static_cast<uint32_t>(nl == t.size() ? nl : nl + 1);
        // For "a=1\r\n" at offset 0 the content ends at 3 and the line at 5; edits use the gap to
        // keep the line end.
        line.contentEnd =
            static_cast<uint32_t>(nl < t.size() && nl > pos && t[nl - 1] == '\r' ? nl - 1 : nl);
        line.kind = LineKind::kOther;
        size_t b = line.begin, e = line.contentEnd;
        Trim(t, b, e);
        line.blankOrComment = b == e || t[b] == ';';
        if (!line.blankOrComment && t[b] == '[') {
            // An opening bracket without a closing one leaves the line as kOther, even if it holds
            // '='. Text after the closing bracket is ignored.
            const size_t close = find(b + 1, e, ']');
            if (close != e) {
                size_t nb = b + 1, ne = close;
                Trim(t, nb, ne);
                line.kind = LineKind::kSection;
                line.nameBegin = static_cast<uint32_t>(nb);
                line.nameEnd = static_cast<uint32_t>(ne);
            }
        } else if (!line.blankOrComment) {
            // The first '=' divides the line, so " a = b=c" gives the name "a" and the value
            // "b=c". A line with nothing before the '=' stays kOther.
            const size_t eq = find(b, e, '=');
            if (eq != e) {
                size_t nb = b, ne = eq, vb = eq + 1, ve = e;
                Trim(t, nb, ne);
                Trim(t, vb, ve);
                line.nameBegin = static_cast<uint32_t>(nb);
                line.nameEnd = static_cast<uint32_t>(ne);
                line.equals = static_cast<uint32_t>(eq);
                line.valueBegin = static_cast<uint32_t>(vb);
                line.valueEnd = static_cast<uint32_t>(ve);
                if (nb < ne) line.kind = LineKind::kKey;
            }
        }
        // Comes after the offsets are filled in, because both calls read the name back through
        // them. Key lines ahead of the first section are not entered.
        if (line.kind == LineKind::kSection) {
            doc.AddSection(index);
        } else if (line.kind == LineKind::kKey && !doc.m_sections.empty()) {
            doc.AddKey(static_cast<uint32_t>(doc.m_sections.size() - 1), index);
        }
        pos = line.end;
    }
    // No further section line comes to close the last section, so it runs to the end of the file.
    if (!doc.m_sections.empty())
        doc.m_sections.back().lastLine = static_cast<uint32_t>(doc.m_lines.size());
    return doc;
}

const ProfileDocument::Section* ProfileDocument::FindSection(std::string_view name) const {
    const std::string_view trimmed = Trimmed(name);
    const uint32_t index = FindSectionIndex(trimmed, CaseFoldHash(trimmed));
    return index == kNone ? nullptr : &m_sections[index];
}

uint32_t ProfileDocument::FindKey(const Section& sec, std::string_view key) const {
    const std::string_view trimmed = Trimmed(key);
    // The index is the distance from the start of m_sections, so sec must be an element of it and
    // not a copy.
    return FindKeyLine(static_cast<uint32_t>(&sec - m_sections.data()), trimmed,
                       CaseFoldHash(trimmed));
}

std::optional<std::string_view> ProfileDocument::Value(std::string_view section,
                                                       std::string_view key) const {
    const Section* sec = FindSection(section);
    if (!sec) return std::nullopt;
    const uint32_t index = FindKey(*sec, key);
    if (index == kNone) return std::nullopt;
    const Line& line = m_lines[index];
    // A key with nothing after its '=' gives an empty view, which callers can tell from the
    // nullopt of a missing key.
    return Slice(line.valueBegin, line.valueEnd);
}

std::vector<std::string_view> ProfileDocument::KeyNames(std::string_view section) const {
    std::vector<std::string_view> names;
    if (const Section* sec = FindSection(section)) {
        names.reserve(sec->keysEnd - sec->keysBegin);
        for (uint32_t k = sec->keysBegin; k < sec->keysEnd; ++k)
            names.push_back(NameOf(m_keys[k].line));
    }
    return names;
}

std::vector<std::string_view> ProfileDocument::SectionNames() const {
    std::vector<std::string_view> names;
    for (const Section& sec : m_sections)
        if (sec.first) names.push_back(NameOf(sec.header));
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
    // Without this, the bracket would be joined to an unfinished last line and not be read as a
    // section.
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

    if (const uint32_t index = FindKey(*sec, key); index != kNone) {
        const Line& line = m_lines[index];
        // Everything between the '=' and the line end is replaced, blanks included, while the name
        // keeps its spelling: "Name = old" set to "new" becomes "Name =new".
        std::string out = m_text.substr(0, line.equals + 1);
        out += value;
        out.append(m_text, line.contentEnd);
        return out;
    }

    // Starts at the section line, so a section without keys gets the new line right below it.
    // Otherwise it goes under the last key line, ahead of any closing blanks and comments.
    size_t after = sec->header;
    for (size_t i = sec->header + 1; i < sec->lastLine; ++i)
        if (m_lines[i].kind == LineKind::kKey) after = i;
    const Line& anchor = m_lines[after];
    // Only the file's last line can lack a line end. The break then goes in front, so "[s]"
    // becomes "[s]", a line end and "a=1", again without a final one.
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
        // A last line without its "\n" is taken to the end of body and still gets a line end.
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
    // Drops the lines from below the section line up to keep. With lines "[s]", "a=1", "; next",
    // "[t]", keep falls from 3 to 2, so only "a=1" goes and the new lines stand above the comment.
    const size_t to = keep < m_lines.size() ? m_lines[keep].begin : m_text.size();
    std::string out = m_text.substr(0, from);
    // A section line that ends the file without a line end gets one first.
    if (!lines.empty() && header.end == header.contentEnd) out += lineEnd;
    out += lines;
    out.append(m_text, to);
    return out;
}

bool ProfileDocument::IsValidSectionName(std::string_view text) {
    // Line breaks are looked for in the whole text, since trimming would hide a carriage return at
    // either end.
    return !Trimmed(text).empty() && !HasLineBreakOrZero(text) &&
           text.find(']') == std::string_view::npos;
}

bool ProfileDocument::IsValidKeyName(std::string_view text) {
    const std::string_view t = Trimmed(text);
    // The empty test must come before front(). The first char is taken from the trimmed name
    // because Parse also skips leading blanks before it judges a line.
    return !t.empty() && !HasLineBreakOrZero(text) && text.find('=') == std::string_view::npos &&
           t.front() != ';' && t.front() != '[';
}

// An empty value passes. Blanks around a value pass too, but Parse trims them when the text is
// read back.
bool ProfileDocument::IsValidValue(std::string_view text) { return !HasLineBreakOrZero(text); }

}  // namespace platform
