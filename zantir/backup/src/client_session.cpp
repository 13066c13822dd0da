/*
 * Runs SQL through the client library's C calls on one logon and one cursor. LogOnInternal must
 * come first; Execute and Query then open the cursor when it is needed and reuse it for later
 * statements. A failing call leaves its code in the logon or cursor area, where CodeOf picks it up
 * for the caller.
 */
#include "client_session.h"

#include <cstring>
#include <vector>

#include "zancommon/error_codes.h"

namespace zantir::backup {
namespace {

constexpr int kMaxColumns = 64;
// The widest text column the views have (a file name of 513 bytes) and its zero.
constexpr int kColumnBuffer = 1024;

// Copied bytewise, since the code is a 16-bit field inside a byte area that need not be aligned
// for it.
int CodeOf(const unsigned char* area) {
    uint16_t code = 0;
    std::memcpy(&code, area + ZAN_RC_OFFSET, sizeof code);
    return code;
}

}  // namespace

ClientSession::~ClientSession() { LogOff(); }

int ClientSession::LogOnInternal(const std::string& sid, const std::string& password) {
    LogOff();
    // For the SID "PROD" this gives "internal@2:PROD". A session still open was ended above, so
    // the areas can be used again.
    const std::string user = "internal@2:" + sid;
    if (zan_logon(m_lda, m_hda, user.c_str(), -1, password.c_str(), -1, 0) != 0)
        return CodeOf(m_lda);
    m_bLoggedOn = true;
    return 0;
}

int ClientSession::LogOff() {
    // The cursor belongs to the logon and is closed before it. The flags are cleared whatever the
    // calls return, so a second LogOff does nothing and the destructor may follow an explicit one.
    if (m_bCursorOpen) zan_close(m_cda);
    m_bCursorOpen = false;
    if (!m_bLoggedOn) return 0;
    m_bLoggedOn = false;
    return zan_logoff(m_lda) != 0 ? CodeOf(m_lda) : 0;
}

int ClientSession::OpenCursor() {
    if (m_bCursorOpen) return 0;
    if (zan_open(m_cda, m_lda, nullptr, -1, -1, nullptr, -1) != 0) return CodeOf(m_cda);
    m_bCursorOpen = true;
    return 0;
}

int ClientSession::Execute(const std::string& sql) {
    if (const int rc = OpenCursor(); rc != 0) return rc;
    if (zan_parse(m_cda, sql.c_str(), -1, 1, 1) != 0) return CodeOf(m_cda);
    if (zan_exec(m_cda) != 0) return CodeOf(m_cda);
    return 0;
}

int ClientSession::Query(const std::string& sql, TextRows& rows) {
    rows.clear();
    if (const int rc = OpenCursor(); rc != 0) return rc;
    if (zan_parse(m_cda, sql.c_str(), -1, 1, 1) != 0) return CodeOf(m_cda);
    struct Column {
        std::vector<char> data = std::vector<char>(kColumnBuffer, '\0');
        int16_t indicator = 0;
        uint16_t length = 0;
        uint16_t code = 0;
    };
    std::vector<Column> columns;
    // The number of columns is not known beforehand: positions are described from 1 until the
    // library reports that there is no such column.
    for (int pos = 1; pos <= kMaxColumns; ++pos) {
        int32_t size = 0, nameLen = 255, display = 0;
        int16_t type = 0, precision = 0, scale = 0, nullable = 0;
        char name[256] = {};
        if (zan_describe(m_cda, pos, &size, &type, name, &nameLen, &display, &precision, &scale,
                         &nullable) != 0) {
            if (CodeOf(m_cda) == err::kNoSuchColumn) break;
            return CodeOf(m_cda);
        }
        columns.emplace_back();
    }
    // Defining waits until all columns are added, because the library keeps the addresses of their
    // members until the fetch; a vector that still grew would move them.
    for (size_t i = 0; i < columns.size(); ++i) {
        Column& c = columns[i];
        if (zan_define(m_cda, static_cast<int>(i + 1), c.data.data(), kColumnBuffer, ZAN_EXT_STRING,
                       -1, &c.indicator, nullptr, -1, -1, &c.length, &c.code) != 0)
            return CodeOf(m_cda);
    }
    if (zan_exec(m_cda) != 0) return CodeOf(m_cda);
    for (;;) {
        if (zan_fetch(m_cda) != 0) {
            const int rc = CodeOf(m_cda);
            if (rc == err::kNoMoreRows) return 0;
            // A NULL in a column is reported as an error code although the row was fetched, so the
            // row is still taken.
            if (rc != err::kNullValue) return rc;
        }
        std::vector<std::string> row;
        for (const Column& c : columns) {
            if (c.indicator == -1) {
                row.emplace_back();
            } else {
                // The length is bounded by the buffer in case no zero byte ends the text.
                row.emplace_back(c.data.data(), strnlen(c.data.data(), c.data.size()));
            }
        }
        rows.push_back(std::move(row));
    }
}

std::string ClientSession::ErrorText(int code) {
    char buffer[4096] = {};
    zan_errtext(m_lda, code, buffer, sizeof buffer);
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

}  // namespace zantir::backup
