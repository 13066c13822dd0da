// The hot backup's session with the running instance, through libzanclnt.
#pragma once

#include <string>

#include "client_session.h"
#include "zanbackup/sql_session.h"

namespace zantir::backup {

class LibrarySqlSession final : public SqlSession {
  public:
    // Logs on as internal to the local instance sid; returns 0 or the logon code.
    int LogOnInternal(const std::string& sid, const std::string& password);
    // Returns 0 or the code of the statement.
    int Execute(const std::string& sql) override;
    // Returns 0 with every row in rows (NULL as ""), or the code of the query.
    int Query(const std::string& sql, TextRows& rows) override;
    // Returns the text of code from the client library.
    std::string ErrorText(int code) override;

  private:
    client::ClientSession m_session;
};

}  // namespace zantir::backup
