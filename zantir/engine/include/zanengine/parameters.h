// Instance parameters, as the start-up text gave them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zantir {

// Instance parameters from the start-up text; names compared without regard
// to case, first-set order kept.
class Parameters {
  public:
    // Sets name to value, replacing an earlier value of the same name in place.
    void Set(std::string name, std::string value);
    // Returns the value of name, or nullopt when it was never set.
    std::optional<std::string> Get(std::string_view name) const;
    // Returns the items of a list value "(a,b, c)" or "a, b": parentheses
    // removed, split at commas, blanks around each item trimmed, empty items
    // dropped; empty when name is not set.
    std::vector<std::string> GetList(std::string_view name) const;
    // Returns every (name, value) pair in the order first set.
    const std::vector<std::pair<std::string, std::string>>& All() const { return m_arrItems; }

  private:
    std::vector<std::pair<std::string, std::string>> m_arrItems;
    std::unordered_map<std::string, size_t> m_mapIndex;  // lower-case name -> place in m_arrItems
};

}  // namespace zantir
