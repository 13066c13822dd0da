// A session over libzanclnt's C interface: one logon data area, one cursor,
// statements run whole and query rows fetched as texts. zanadm, zanbackup
// and the tests reach the instance through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zanclnt.h"

namespace zantir::client {

// One fetched row: each column's text, nullopt for NULL.
using TextRow = std::vector<std::optional<std::string>>;

// What a statement returned: for a query its column names and every row.
struct QueryResult {
    std::vector<std::string> columns;
    std::vector<TextRow> rows;
    bool isQuery = false;
};

class ClientSession {
  public:
    ClientSession() = default;
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // Logs on as user@connect (connect "" leaves it out) with the logon flag
    // (1 for an idle instance). Returns 0 or the logon code.
    [[nodiscard]] int LogOn(const std::string& user, const std::string& password, int flag,
                            const std::string& connect = "");
    // Logs off when logged on. Returns 0 or the code.
    [[nodiscard]] int LogOff();
    // Runs one statement on the session's cursor; a query fills *out with its
    // columns and every row (LONG columns whole). Returns 0 or the code.
    [[nodiscard]] int Run(const std::string& sql, QueryResult* out);
    // Runs one statement, a query's rows left unfetched. Returns 0 or the code.
    [[nodiscard]] int Exec(const std::string& sql);
    // Runs a query and fetches every row into *rows. Returns 0 or the code.
    [[nodiscard]] int Query(const std::string& sql, std::vector<TextRow>* rows);
    // Starts the instance with the parameter text. Returns 0 or the code.
    [[nodiscard]] int Startup(const std::string& params);
    // Shuts the instance down in mode (ZAN_SHUTDOWN_*). Returns 0 or the code.
    [[nodiscard]] int Shutdown(int mode);
    // Returns the text of code (the whole stack of this session's last error).
    std::string ErrorText(int code);
    // Returns true while logged on.
    bool LoggedOn() const { return m_bLoggedOn; }

    // The data areas, for a caller that calls the library itself.
    unsigned char* Cda() { return m_cda; }
    unsigned char* Lda() { return m_lda; }
    unsigned char* Hda() { return m_hda; }
    // Returns the return code field of a data area.
    static int CodeOf(const unsigned char* area);

  private:
    [[nodiscard]] int OpenCursor();
    void CloseCursor();
    [[nodiscard]] int Parse(const std::string& sql);

    alignas(8) unsigned char m_lda[ZAN_LDA_SIZE] = {};
    alignas(8) unsigned char m_cda[ZAN_CDA_SIZE] = {};
    alignas(8) unsigned char m_hda[ZAN_HDA_SIZE] = {};
    bool m_bLoggedOn = false;
    bool m_bCursorOpen = false;
};

}  // namespace zantir::client
