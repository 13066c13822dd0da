/*
 * Reads and writes lists of name and value settings, with names compared without regard to ASCII
 * case. Both parsers feed a ParamListBuilder, so a repeated name behaves alike in each.
 * ParseParameterText is strict and gives up the entire list at the first malformed setting;
 * ParseParameterFile works line by line, skips what it cannot pair, and reports only values left
 * unclosed.
 */
#include "zancommon/param_text.h"

#include <cctype>
#include <unordered_map>

namespace zantir::common {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsFileSeparator(char c) { return IsBlank(c) || c == '='; }

// Changes ASCII letters only, whatever the locale, so index keys and comparisons agree.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Builds a ParamList in which a name set again keeps its first place and takes
// the later value; names are found through an index, so n settings cost n steps.
class ParamListBuilder {
  public:
    explicit ParamListBuilder(ParamList* out) : m_pOut(out) {}
    void Set(std::string name, std::string value) {
        // The size is read before the append, so it is the place the new pair will take; nothing
        // else may add or remove pairs while the builder is in use. "a=1 B=2 A=3" ends as a=3,
        // B=2.
        auto [it, added] = m_mapIndex.try_emplace(LowerAscii(name), m_pOut->size());
        if (added)
            m_pOut->emplace_back(std::move(name), std::move(value));
        else
            (*m_pOut)[it->second].second = std::move(value);
    }

  private:
    ParamList* m_pOut;
    std::unordered_map<std::string, size_t> m_mapIndex;  // lower-case name -> place in *m_pOut
};

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = Lower(c);
    return out;
}

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = Upper(c);
    return out;
}

// Keeps the first place and spelling of a name, like the builder, but scans the list on each call.
void SetParam(ParamList* list, std::string name, std::string value) {
    for (auto& [n, v] : *list) {
        if (EqualsNoCase(n, name)) {
            v = std::move(value);
            return;
        }
    }
    list->emplace_back(std::move(name), std::move(value));
}

ErrorStack ParseParameterText(std::string_view text, ParamList* out) {
    out->clear();
    ParamListBuilder list(out);
    size_t i = 0;
    auto fail = [&](std::string detail) {
        ErrorStack e = CatalogError(err::kParameterError);
        e.lines.push_back(FormatZanLine(err::kParameterError, detail));
        out->clear();
        return e;
    };
    while (true) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i >= text.size()) break;
        size_t nameStart = i;
        while (i < text.size() && !IsBlank(text[i]) && text[i] != '=') ++i;
        std::string name(text.substr(nameStart, i - nameStart));
        // A blank ends the name, so "a =1" is refused here although ParseParameterFile takes it.
        if (i >= text.size() || text[i] != '=' || name.empty())
            return fail("setting without \"=\" at offset " + std::to_string(nameStart));
        ++i;  // '='
        size_t valueStart = i;
        // The brackets or quotes stay in the value: "f=(a b) g=1" gives f the text "(a b)".
        if (i < text.size() && (text[i] == '(' || text[i] == '"')) {
            char close = text[i] == '(' ? ')' : '"';
            size_t end = text.find(close, i + 1);
            if (end == std::string_view::npos) return fail("value of " + name + " is not closed");
            i = end + 1;
        } else {
            while (i < text.size() && !IsBlank(text[i])) ++i;
        }
        list.Set(std::move(name), std::string(text.substr(valueStart, i - valueStart)));
    }
    return {};
}

std::string FormatParameterText(const ParamList& params) {
    std::string out;
    for (const auto& [name, value] : params) {
        // An empty value is left out altogether, so parsing the text again does not bring its name
        // back.
        if (value.empty()) continue;
        out += name + "=" + value + " ";
    }
    return out;
}

ParamList ParseParameterFile(std::string_view content, std::vector<ParamFileProblem>* problems) {
    ParamList out;
    ParamListBuilder list(&out);
    int lineNo = 0;
    while (!content.empty()) {
        size_t eol = content.find('\n');
        std::string_view line =
            content.substr(0, eol == std::string_view::npos ? content.size() : eol + 1);
        content.remove_prefix(line.size());
        ++lineNo;
        // The '=' need only be somewhere in the line, since the tokens are then paired in turn:
        // "a=1 b=2" and "a = 1 b 2" give the same settings.
        if (line.empty() || line[0] == '#' || line.find('=') == std::string_view::npos) continue;
        size_t i = 0;
        auto nextToken = [&](std::string_view* tok) {
            while (i < line.size() && IsFileSeparator(line[i])) ++i;
            if (i >= line.size()) return false;
            size_t start = i;
            while (i < line.size() && !IsFileSeparator(line[i])) ++i;
            *tok = line.substr(start, i - start);
            return true;
        };
        std::string_view nameTok, valueTok;
        while (nextToken(&nameTok)) {
            // Only a token in name position starts a comment; "a=#1" sets a to "#1".
            if (nameTok[0] == '#') break;
            if (!nextToken(&valueTok)) break;
            std::string value(valueTok);
            char close = 0;
            // A separator inside brackets or quotes has cut the token short: "(a, b)" arrives as
            // "(a,", and the code below adds "b" and ")" to make "(a,b)".
            if (value[0] == '(' && value.find(')', 1) == std::string::npos) close = ')';
            if (value[0] == '"' && value.find('"', 1) == std::string::npos) close = '"';
            if (close != 0) {
                // The one separator that ended the token is dropped; the rest up to
                // the closing character is taken as it stands.
                size_t from = i < line.size() ? i + 1 : i;
                size_t end = line.find(close, from);
                if (end == std::string_view::npos) {
                    if (problems) problems->push_back({std::string(nameTok), lineNo});
                    // Moves to the end of the line so that the loop stops after this setting,
                    // which is still kept, with a closing character added.
                    i = line.size();
                } else {
                    value.append(line.substr(from, end - from));
                    i = end + 1;
                }
                value += close;
            }
            list.Set(std::string(nameTok), std::move(value));
        }
    }
    return out;
}

}  // namespace zantir::common
