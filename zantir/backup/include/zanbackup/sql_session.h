// A session with the running instance, as the hot backup drives it.
#pragma once

#include <string>
#include <vector>

namespace zantir::backup {

using TextRows = std::vector<std::vector<std::string>>;

class SqlSession {
  public:
    virtual ~SqlSession() = default;
    // Runs a statement that returns no rows; returns 0 or the error code.
    [[nodiscard]] virtual int Execute(const std::string& sql) = 0;
    // Runs a query and fetches every row as texts (NULL as ""); returns 0 or
    // the error code.
    [[nodiscard]] virtual int Query(const std::string& sql, TextRows& rows) = 0;
    // Returns the text of code (the whole stack of the session's last error).
    virtual std::string ErrorText(int code) = 0;
};

}  // namespace zantir::backup
