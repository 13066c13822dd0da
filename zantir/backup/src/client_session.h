// The session with the running instance through libzanclnt.
#pragma once

#include <string>

#include "zanbackup/sql_session.h"
#include "zanclnt.h"

namespace zantir::backup {

class ClientSession final : public SqlSession {
  public:
    ClientSession() = default;
    ~ClientSession() override;
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // Logs on as internal to the local instance sid; returns 0 or the logon code.
    int LogOnInternal(const std::string& sid, const std::string& password);
    // Logs off when logged on; returns 0 or the code.
    int LogOff();

    // Returns 0 or the code of the statement.
    int Execute(const std::string& sql) override;
    // Returns 0 with every row in rows, or the code of the query.
    int Query(const std::string& sql, TextRows& rows) override;
    // Returns the text of code from the client library.
    std::string ErrorText(int code) override;

  private:
    int OpenCursor();

    alignas(8) unsigned char m_lda[ZAN_LDA_SIZE] = {};
    alignas(8) unsigned char m_cda[ZAN_CDA_SIZE] = {};
    alignas(8) unsigned char m_hda[ZAN_HDA_SIZE] = {};
    bool m_bLoggedOn = false;
    bool m_bCursorOpen = false;
};

}  // namespace zantir::backup
