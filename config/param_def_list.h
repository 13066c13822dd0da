// The parameter definitions read from params1.dat, with the values the
// parameter file sets and the parameters it adds. Owns its definitions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/param_def.h"

namespace config {

// The settings handed to instance start-up: parameter name to value.
using CMapStringToString = std::map<std::string, std::string>;

class CParamDefList {
  public:
    CParamDefList() = default;
    CParamDefList(const CParamDefList&) = delete;
    CParamDefList& operator=(const CParamDefList&) = delete;

    // Returns the index of the first definition named name without regard to case, or -1.
    int Find(std::string_view name) const;
    // Returns the index of a new definition of name and type code (set with value
    // as an added parameter when value is not empty), or -1 when memory runs out.
    [[nodiscard]] int AddDefinition(std::string_view name, int32_t type, const std::string& value);
    // Returns the index of def, put into the next free slot, or -1 when memory runs out.
    [[nodiscard]] int Append(CParamDef def);
    // Returns m with name -> value added for every definition that has a value set.
    CMapStringToString& Collect(CMapStringToString& m) const;
    // Deletes every definition, last first.
    void DeleteAll();

    // Returns the definition in slot index (0 <= index < m_nCount).
    CParamDef& At(int index) { return *m_arrDefs[static_cast<size_t>(index)]; }
    const CParamDef& At(int index) const { return *m_arrDefs[static_cast<size_t>(index)]; }

    // Number of leading slots that hold definitions.
    int32_t m_nCount = 0;

  private:
    // Returns how many slots from the first hold definitions.
    int UsedSlots() const;

    std::vector<std::unique_ptr<CParamDef>> m_arrDefs;
    // Case-folded name -> slot of the first definition of that name, so that a
    // look-up costs one step however many definitions there are.
    std::unordered_map<std::string, int> m_mapFirstSlot;
};

}  // namespace config
