// The real client library with a fault injected around the execution of one
// statement: the first whose text holds a given piece. The test's functions
// run just before the statement is sent and just after its answer came.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "db/client_library.h"

namespace recoverytest {

class StatementFault {
  public:
    // Injects through this object while it lives (one at a time).
    StatementFault(std::string piece, std::function<void()> before, std::function<void()> after);
    ~StatementFault();
    StatementFault(const StatementFault&) = delete;
    StatementFault& operator=(const StatementFault&) = delete;

    // Returns a table that forwards to libzanclnt through the current StatementFault.
    static const db::ClientLibrary& Table();
    // Returns true once the statement was executed with the fault around it.
    bool Fired() const { return m_bFired; }
    // Returns the code the faulted execution returned.
    int Code() const { return m_nCode; }

  private:
    static int Parse(unsigned char* cda, const char* sql, int len, int defer, int language);
    static int Exec(unsigned char* cda);

    std::string m_strPiece;
    std::function<void()> m_fnBefore, m_fnAfter;
    std::map<const unsigned char*, std::string> m_mapParsed;  // statement text by cursor area
    bool m_bFired = false;
    int m_nCode = 0;
};

}  // namespace recoverytest
