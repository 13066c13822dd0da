#include "statement_cache.h"

#include <algorithm>

#include "sql_parser.h"

namespace zantir::server {

ErrorStack StatementCache::Parse(std::string_view sql, const Statement** out, bool* parsed) {
    *parsed = false;
    auto it = std::find_if(m_arrEntries.begin(), m_arrEntries.end(),
                           [&](const Entry& e) { return e.text == sql; });
    if (it != m_arrEntries.end()) {
        std::rotate(it, it + 1, m_arrEntries.end());
        *out = &m_arrEntries.back().statement;
        return {};
    }
    Statement stmt;
    *parsed = true;
    ErrorStack e = ParseStatement(sql, &stmt);
    if (!e.ok()) return e;
    if (sql.size() > kMaxTextBytes) {
        m_uncached = std::move(stmt);
        *out = &m_uncached;
        return {};
    }
    if (m_arrEntries.size() == kMaxEntries) m_arrEntries.erase(m_arrEntries.begin());
    m_arrEntries.push_back({std::string(sql), std::move(stmt)});
    *out = &m_arrEntries.back().statement;
    return {};
}

}  // namespace zantir::server
