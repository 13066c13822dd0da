/*
 * Runs SQL statements through the C library on one logon and one cursor, turning its byte areas
 * and return codes into strings, rows and plain int results. A statement opens the cursor if
 * needed and parses; a query then has its columns described and given buffers before it is
 * executed and fetched row by row. The cursor stays open for the next statement until log-off,
 * start-up or a shut-down step closes it. Two flags record what is open, so closing twice does no
 * harm.
 */
#include "client_session.h"

#include <cstring>

#include "zancommon/error_codes.h"

namespace zantir::client {
namespace {

constexpr int kMaxColumns = 64;
// The widest text column and its zero.
constexpr int kTextBuffer = 4001;
constexpr uint32_t kLongPiece = 4096;

}  // namespace

ClientSession::~ClientSession() { (void)LogOff(); }  // nothing is left to tell a failure to

int ClientSession::CodeOf(const unsigned char* area) {
    uint16_t code = 0;
    // Copied out bytewise, as the area is a plain byte array; the value is in the host's byte
    // order.
    std::memcpy(&code, area + ZAN_RC_OFFSET, sizeof code);
    return code;
}

int ClientSession::LogOn(const std::string& user, const std::string& password, int flag,
                         const std::string& connect) {
    (void)LogOff();  // the new logon's answer is the one that counts
    const std::string text = connect.empty() ? user : user + "@" + connect;
    // The library puts the code in the first area passed, here the logon area; calls that take the
    // cursor first leave it in m_cda.
    if (zan_logon(m_lda, m_hda, text.c_str(), -1, password.c_str(), -1, flag) != 0)
        return CodeOf(m_lda);
    m_bLoggedOn = true;
    return 0;
}

int ClientSession::LogOff() {
    // The cursor was opened on this logon, so it goes first.
    CloseCursor();
    if (!m_bLoggedOn) return 0;
    // Cleared before the call, so a log-off that fails is not tried again by the destructor.
    m_bLoggedOn = false;
    return zan_logoff(m_lda) != 0 ? CodeOf(m_lda) : 0;
}

void ClientSession::CloseCursor() {
    if (m_bCursorOpen) zan_close(m_cda);
    m_bCursorOpen = false;
}

int ClientSession::OpenCursor() {
    if (m_bCursorOpen) return 0;
    if (zan_open(m_cda, m_lda, nullptr, -1, -1, nullptr, -1) != 0) return CodeOf(m_cda);
    m_bCursorOpen = true;
    return 0;
}

int ClientSession::Parse(const std::string& sql) {
    if (const int rc = OpenCursor()) return rc;
    // The length goes along, so a NUL inside the text reaches the server
    // (which refuses it) instead of silently ending the statement there.
    if (sql.size() > static_cast<size_t>(INT32_MAX)) return err::kSyntax;
    if (zan_parse(m_cda, sql.data(), static_cast<int>(sql.size()), 1, 1) != 0) return CodeOf(m_cda);
    return 0;
}

int ClientSession::Exec(const std::string& sql) {
    if (const int rc = Parse(sql)) return rc;
    return zan_exec(m_cda) != 0 ? CodeOf(m_cda) : 0;
}

int ClientSession::Query(const std::string& sql, std::vector<TextRow>* rows) {
    QueryResult result;
    // When a fetch fails midway, *rows still receives the rows read before the error, so the code
    // must be checked first.
    const int rc = Run(sql, &result);
    *rows = std::move(result.rows);
    return rc;
}

int ClientSession::Run(const std::string& sql, QueryResult* out) {
    *out = QueryResult{};
    if (const int rc = Parse(sql)) return rc;
    uint16_t kind = 0;
    // Parsing sets the kind, so it is known before execution, in time to prepare the buffers.
    std::memcpy(&kind, m_cda + ZAN_KIND_OFFSET, sizeof kind);
    out->isQuery = kind == ZAN_KIND_QUERY;
    struct Column {
        std::vector<char> data = std::vector<char>(kTextBuffer, '\0');
        int16_t indicator = 0;
        uint16_t length = 0;
        uint16_t code = 0;
        bool isLong = false;
    };
    std::vector<Column> columns;
    if (out->isQuery) {
        for (int pos = 1; pos <= kMaxColumns; ++pos) {
            // nameLen goes in as the room for the name and is read back as its length.
            int32_t size = 0, nameLen = 255, display = 0;
            int16_t type = 0, precision = 0, scale = 0, nullable = 0;
            char name[256] = {};
            if (zan_describe(m_cda, pos, &size, &type, name, &nameLen, &display, &precision, &scale,
                             &nullable) != 0) {
                // Running past the last column is how the count is found: with three columns,
                // position 4 ends the loop.
                if (CodeOf(m_cda) == err::kNoSuchColumn) break;
                return CodeOf(m_cda);
            }
            out->columns.emplace_back(name, static_cast<size_t>(nameLen));
            columns.emplace_back();
            columns.back().isLong = type == ZAN_TYPE_LONG;
        }
        // Buffers are defined only once columns has stopped growing. The library keeps these
        // addresses for every later fetch, and a reallocation would move indicator, length and
        // code from under it.
        for (size_t i = 0; i < columns.size(); ++i) {
            Column& c = columns[i];
            if (zan_define(m_cda, static_cast<int>(i + 1), c.data.data(), kTextBuffer,
                           ZAN_EXT_STRING, -1, &c.indicator, nullptr, -1, -1, &c.length,
                           &c.code) != 0)
                return CodeOf(m_cda);
        }
    }
    if (zan_exec(m_cda) != 0) return CodeOf(m_cda);
    if (!out->isQuery) return 0;
    for (;;) {
        if (zan_fetch(m_cda) != 0) {
            const int rc = CodeOf(m_cda);
            if (rc == err::kNoMoreRows) return 0;
            // A NULL in the row is reported as a code, yet the row is filled, so it is read like
            // the others.
            if (rc != err::kNullValue) return rc;
        }
        TextRow row;
        for (size_t i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
            if (c.indicator == -1) {
                // Adds nullopt, which keeps NULL apart from an empty text.
                row.emplace_back();
            } else if (c.isLong) {
                std::string text;
                // Long text is read in pieces rather than from the defined buffer, which holds
                // only kTextBuffer bytes. 10000 bytes come as 4096, 4096 and 1808, and the short
                // piece ends the loop.
                for (int32_t offset = 0;; offset += static_cast<int32_t>(kLongPiece)) {
                    char piece[kLongPiece];
                    uint32_t got = 0;
                    if (zan_flng(m_cda, static_cast<int>(i + 1), piece, sizeof piece, ZAN_EXT_LONG,
                                 &got, offset) != 0)
                        break;
                    text.append(piece, got);
                    if (got < sizeof piece) break;
                }
                row.emplace_back(std::move(text));
            } else {
                row.emplace_back(std::string(c.data.data(), strnlen(c.data.data(), c.data.size())));
            }
        }
        out->rows.push_back(std::move(row));
    }
}

int ClientSession::Startup(const std::string& params) {
    CloseCursor();
    return zan_startup(m_hda, params.c_str(), 0, nullptr);
}

int ClientSession::Shutdown(int mode) {
    // The first step of an orderly shut-down leaves the cursor open; every other mode closes it
    // before the call.
    if (mode != ZAN_SHUTDOWN_BEGIN) CloseCursor();
    return zan_shutdown(m_hda, mode);
}

std::string ClientSession::ErrorText(int code) {
    char buffer[4096] = {};
    // The buffer starts zeroed, so a call that writes nothing gives an empty text.
    zan_errtext(m_lda, code, buffer, sizeof buffer);
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

}  // namespace zantir::client
