// The one session with the local instance through the client library: its
// data areas, the one reused cursor, log-on and log-off, the probe of the
// instance, error texts and the statement catalogue's execution.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "db/client_library.h"
#include "db/db_row_set.h"
#include "db/statement_catalogue.h"
#include "ui/user_port.h"

namespace db {

inline constexpr int kMaxColumns = 15;
inline constexpr std::size_t kErrorTextSize = 512;
inline constexpr std::size_t kLogonTextLimit = 160;
inline constexpr std::size_t kLogonBufferSize = 200;
inline constexpr std::size_t kLongPieceSize = 100;

// What the library reports of one query column; the session adjusts size and type.
struct ColumnDescription {
    int32_t declaredSize = 0;
    int16_t type = 0;
    char name[258] = {};
    int32_t nameLength = 0;
    int32_t displaySize = 0;
    int16_t precision = 0;
    int16_t scale = 0;
    int16_t nullable = 0;
};

// Where each fetch leaves one column's value.
struct OutputBuffer {
    alignas(8) unsigned char data[256] = {};
    int16_t indicator = 0;
    uint16_t returnedLength = 0;
    uint16_t columnRc = 0;
};

class CDbSession : public ui::DbErrorSource {
  public:
    // The library table must outlive the session.
    explicit CDbSession(const ClientLibrary& library = DefaultClientLibrary());
    ~CDbSession() override;
    CDbSession(const CDbSession&) = delete;
    CDbSession& operator=(const CDbSession&) = delete;

    // Logs on as user/password at connect with the start-up flag; returns 0 or the library's code.
    [[nodiscard]] int LogOn(std::string user, const std::string& password, std::string connect,
                            int startupFlag);
    // Logs off; returns 0 (also when not logged on) or the library's code (still logged on).
    [[nodiscard]] int LogOff();
    // Probes the instance at connect as internal; returns 0 when it answered as expected
    // (m_nInstanceUp then set), any other code unchanged. Leaves the session logged off.
    [[nodiscard]] int ConnectInternal(const std::string& connect);
    // Returns the library's text for code in the program-wide 512-byte buffer,
    // valid until the next call.
    std::string_view ErrorText(int code);

    // Opens the cursor; returns -1 when already open, 0, or the cursor area's code.
    [[nodiscard]] int OpenCursor();
    // Closes the cursor; returns -1 when not open, 0, or the cursor area's code.
    int CloseCursor();
    // Parses text on the cursor; returns 0 or the cursor area's code.
    [[nodiscard]] int Parse(const char* text);
    // Executes the parsed statement; returns 0 or the cursor area's code.
    [[nodiscard]] int ExecuteCursor();

    // Runs catalogue statement id with args; a query's rows go into rows (a query
    // needs one). Returns 0 or a database error code; kDbErrStatementTooLong when
    // the text would not fit, kDbErrBadStatement for an unknown id or wrong arguments.
    [[nodiscard]] int Execute(CDbRowSet* rows, int id,
                              std::initializer_list<std::string_view> args = {});

    // Shows the database error report for code over owner.
    void ShowDbError(int code, ui::Window* owner) const;

    // Returns true when a statement of this logon found the channel to the
    // instance gone (the instance ended under it); the session is of no use then.
    bool ChannelLost() const { return m_bChannelLost; }

    // ui::DbErrorSource: returns true while logged on.
    bool IsLoggedOn() const override { return m_bLoggedOn != 0; }
    // ui::DbErrorSource: returns the library's text for code, at most size - 1 characters.
    std::string LibraryErrorText(int code, int size) const override;

    // Returns the formatted text of the statement last run.
    const char* StatementText() const { return m_szStatement.data(); }
    // Returns the number of columns described for the last query.
    int ColumnCount() const { return m_nColumnCount; }

    int32_t m_bCursorOpen = 0;
    int32_t m_bLoggedOn = 0;
    // Told of every catalogue statement sent and the code it returned (the
    // journal of a repair); unset: nobody is told.
    std::function<void(const std::string& statement, int rc)> m_fnStatementSent;
    int32_t m_nInstanceUp = -1;  // -1 not yet probed, 0 not running, 1 running
    std::string m_strLogonUser;
    std::string m_strLogonPassword;  // empty when the logon used the stored password
    std::string m_strLogonConnect;
    // Returns the password of the current logon: the program's stored password
    // when it logged on with that one (no second copy is kept), else its own.
    const std::string& LogonPassword() const;

  protected:
    bool m_bLogonWithStoredPassword = false;
    // Returns the library table the session calls.
    const ClientLibrary& Library() const { return *m_pLibrary; }
    // Records code as the logon area's return code, as operations 12 and 13 need.
    void RecordLogonCode(int code);
    // Returns the logon area's return code.
    int LogonCode() const;
    // Returns the host area.
    unsigned char* HostArea() { return m_hostArea.data(); }
    // Drops the logged-on state and wipes the logon strings.
    void ForgetLogon();

  private:
    int RunStatement(CDbRowSet* rows, int id, std::initializer_list<std::string_view> args);
    int CursorCode() const;
    [[nodiscard]] int DescribeColumns();
    [[nodiscard]] int FetchRows(CDbRowSet* rows);
    [[nodiscard]] int DefineColumn(int position);
    CDbValue FetchedValue(int column) const;
    [[nodiscard]] int ReadLongValue(int column, std::string& text);

    const ClientLibrary* m_pLibrary;
    // The library keeps its own bookkeeping in the logon area, also for error texts.
    alignas(8) mutable std::array<unsigned char, ZAN_LDA_SIZE> m_logonArea{};
    alignas(8) std::array<unsigned char, ZAN_CDA_SIZE> m_cursorArea{};
    alignas(8) std::array<unsigned char, ZAN_HDA_SIZE> m_hostArea{};
    std::array<char, kStatementTextSize> m_szStatement{};
    int32_t m_nColumnCount = 0;
    bool m_bChannelLost = false;
    std::array<ColumnDescription, kMaxColumns> m_columns{};
    std::array<OutputBuffer, kMaxColumns> m_buffers{};
};

}  // namespace db
