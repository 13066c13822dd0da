/*
 * Keeps named string values in the order their names were first set, beside an index from the
 * lowercased name to the position in that list. Set and Get share the index; GetList splits what
 * Get returns.
 */
#include "zanengine/parameters.h"

#include <cctype>

namespace zantir {
namespace {

// The key under which a name is found: compared without regard to case.
std::string NameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

void Parameters::Set(std::string name, std::string value) {
    // An existing entry is left alone: setting "ABC" after "abc" replaces the value but keeps the
    // first spelling and position.
    auto [it, added] = m_mapIndex.try_emplace(NameKey(name), m_arrItems.size());
    if (added)
        m_arrItems.emplace_back(std::move(name), std::move(value));
    else
        m_arrItems[it->second].second = std::move(value);
}

std::optional<std::string> Parameters::Get(std::string_view name) const {
    auto it = m_mapIndex.find(NameKey(name));
    if (it == m_mapIndex.end()) return std::nullopt;
    return m_arrItems[it->second].second;
}

std::vector<std::string> Parameters::GetList(std::string_view name) const {
    std::vector<std::string> out;
    auto value = Get(name);
    if (!value) return out;
    // Parentheses are dropped wherever they stand, and empty items are skipped below: "(a, b,,c)"
    // gives a, b and c.
    std::string text;
    for (char c : *value)
        if (c != '(' && c != ')') text += c;
    std::string_view rest = text;
    while (true) {
        size_t comma = rest.find(',');
        // Without a comma left, substr takes the whole rest, so the last item is added before the
        // loop ends.
        std::string_view item = Trim(rest.substr(0, comma));
        if (!item.empty()) out.emplace_back(item);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

}  // namespace zantir
