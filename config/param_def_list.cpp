/*
 * Keeps definitions in slots in the order they were added, with a map from case-folded name to
 * slot for look-ups. Slots, map and the public m_nCount must agree; Append and DeleteAll bring
 * them back in step.
 */
#include "config/param_def_list.h"

#include <new>

#include "platform/case_fold.h"

namespace config {

// Since m_nCount can be changed from outside, it is clamped to the slots held: a count of 5 with 3
// slots gives 3, a negative one gives 0.
int CParamDefList::UsedSlots() const {
    const auto held = static_cast<int32_t>(m_arrDefs.size());
    return m_nCount < 0 ? 0 : (m_nCount < held ? m_nCount : held);
}

int CParamDefList::Find(std::string_view name) const {
    const auto it = m_mapFirstSlot.find(platform::CaseFold(name));
    // A map entry can point past the used slots, after m_nCount was lowered or when push_back in
    // Append ran out of memory; it counts as not found.
    return it != m_mapFirstSlot.end() && it->second < UsedSlots() ? it->second : -1;
}

int CParamDefList::Append(CParamDef def) {
    try {
        std::string key = platform::CaseFold(def.m_strName);
        auto slot = std::make_unique<CParamDef>(std::move(def));
        m_arrDefs.resize(static_cast<size_t>(UsedSlots()));
        const int index = static_cast<int>(m_arrDefs.size());
        // An entry at or past index names a slot that the resize above let go.
        auto [it, added] = m_mapFirstSlot.try_emplace(std::move(key), index);
        // An entry below index stays, so a duplicate name gets its own slot but Find keeps
        // returning the first.
        if (!added && it->second >= index) it->second = index;
        m_arrDefs.push_back(std::move(slot));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    m_nCount = static_cast<int32_t>(m_arrDefs.size());
    return m_nCount - 1;
}

int CParamDefList::AddDefinition(std::string_view name, int32_t type, const std::string& value) {
    CParamDef def;
    try {
        def.m_strName = std::string(name);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    def.m_nParamType = type;
    const int index = Append(std::move(def));
    if (index >= 0 && !value.empty()) At(index).SetValue(value, kAdded);
    return index;
}

CMapStringToString& CParamDefList::Collect(CMapStringToString& m) const {
    for (int i = 0; i < UsedSlots(); ++i) {
        const CParamDef& def = At(i);
        if (def.IsSet()) m[def.m_strName] = def.m_strValue;
    }
    return m;
}

void CParamDefList::DeleteAll() {
    while (!m_arrDefs.empty()) m_arrDefs.pop_back();
    m_mapFirstSlot.clear();
    m_nCount = 0;
}

}  // namespace config
