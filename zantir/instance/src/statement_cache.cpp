/*
 * Looks a statement up by its exact text and parses it only on a miss, keeping the result in one
 * of a few slots reused by age.
 */
#include "statement_cache.h"

#include <algorithm>

#include "sql_parser.h"

namespace zantir::server {

ErrorStack StatementCache::Parse(std::string_view sql, const Statement** out, bool* parsed) {
    *parsed = false;
    auto it = std::find_if(m_arrEntries.begin(), m_arrEntries.end(),
                           [&](const Entry& e) { return e.text == sql; });
    if (it != m_arrEntries.end()) {
        it->lastUse = ++m_nUses;
        *out = &it->statement;
        return {};
    }
    Statement stmt;
    *parsed = true;
    ErrorStack e = ParseStatement(sql, &stmt);
    // A failed parse returns before a slot is chosen, so it evicts nothing.
    if (!e.ok()) return e;
    if (sql.size() > kMaxTextBytes) {
        m_uncached = std::move(stmt);
        *out = &m_uncached;
        return {};
    }
    Entry* slot = nullptr;
    if (m_arrEntries.size() < kMaxEntries) {
        // Growing past the capacity would move the entries, so room for all eight is taken up
        // front.
        m_arrEntries.reserve(kMaxEntries);
        slot = &m_arrEntries.emplace_back();
    } else {
        slot = &*std::min_element(
            m_arrEntries.begin(), m_arrEntries.end(),
            [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    }
    slot->text.assign(sql);
    slot->statement = std::move(stmt);
    slot->lastUse = ++m_nUses;
    *out = &slot->statement;
    return {};
}

}  // namespace zantir::server
