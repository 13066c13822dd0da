/*
 * Serves the SqlSession calls by passing them to a client::ClientSession and turning the rows it
 * fetches into plain texts.
 */
#include "library_sql_session.h"

#include <vector>

namespace zantir::backup {

int LibrarySqlSession::LogOnInternal(const std::string& sid, const std::string& password) {
    return m_session.LogOn("internal", password, 0, "2:" + sid);
}

int LibrarySqlSession::Execute(const std::string& sql) { return m_session.Exec(sql); }

int LibrarySqlSession::Query(const std::string& sql, TextRows& rows) {
    rows.clear();
    std::vector<client::TextRow> fetched;
    const int rc = m_session.Query(sql, &fetched);
    // Runs even when rc is an error, so rows may then be incomplete; callers must go by the code.
    for (auto& row : fetched) {
        std::vector<std::string>& texts = rows.emplace_back();
        for (auto& value : row) texts.push_back(value ? std::move(*value) : std::string());
    }
    return rc;
}

std::string LibrarySqlSession::ErrorText(int code) { return m_session.ErrorText(code); }

}  // namespace zantir::backup
