#include "zanengine/parameters.h"

#include <algorithm>
#include <cctype>

namespace zantir {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

void Parameters::Set(std::string name, std::string value) {
  for (auto& item : m_arrItems) {
    if (SameName(item.first, name)) {
      item.second = std::move(value);
      return;
    }
  }
  m_arrItems.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> Parameters::Get(std::string_view name) const {
  for (const auto& item : m_arrItems)
    if (SameName(item.first, name)) return item.second;
  return std::nullopt;
}

std::vector<std::string> Parameters::GetList(std::string_view name) const {
  std::vector<std::string> out;
  auto value = Get(name);
  if (!value) return out;
  std::string text;
  for (char c : *value)
    if (c != '(' && c != ')') text += c;
  std::string_view rest = text;
  while (true) {
    size_t comma = rest.find(',');
    std::string_view item = Trim(rest.substr(0, comma));
    if (!item.empty()) out.emplace_back(item);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace zantir
