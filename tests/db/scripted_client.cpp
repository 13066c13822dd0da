/*
 * Answers database client calls from scripted maps and queues, and records each call as a line of
 * text. The function table forwards to the instance g_current points at, so one must be alive
 * whenever an operation runs. Parse selects the scripted query, Define registers the caller's
 * buffers, Exec rewinds to the first row, and Fetch fills the buffers from the next one. Flng then
 * reads pieces of a cell in the row last fetched. Most operations leave their code in the caller's
 * area through Fail, while Startup and Shutdown return it directly.
 */
#include "tests/db/scripted_client.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dbtest {

namespace {

ScriptedClient* g_current = nullptr;

// Copies bytes because area + offset need not be aligned for a uint16_t; the value lands in host
// byte order.
void WriteU16(unsigned char* area, std::size_t offset, uint16_t value) {
    std::memcpy(area + offset, &value, sizeof value);
}

// std::stod throws when a text cell does not begin with a number.
double AsNumber(const std::variant<double, std::string>& v) {
    return std::holds_alternative<double>(v) ? std::get<double>(v)
                                             : std::stod(std::get<std::string>(v));
}

// std::to_string gives a double six decimals, so a cell of 42 reads "42.000000"; script the cell
// as text when the exact form matters.
std::string AsText(const std::variant<double, std::string>& v) {
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                                                  : std::to_string(std::get<double>(v));
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Instances nest like a stack: m_previous takes the outer one before the body replaces it. They
// must be destroyed in reverse order, or g_current is left pointing at a dead instance.
ScriptedClient::ScriptedClient() : m_previous(g_current) { g_current = this; }

ScriptedClient::~ScriptedClient() { g_current = m_previous; }

int ScriptedClient::CountCalls(const std::string& prefix) const {
    return static_cast<int>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string& c) { return StartsWith(c, prefix); }));
}

// Also reports success: code 0 clears the field and returns 0. For other codes the return value is
// just 1, and the code itself is found in the area, cut to 16 bits.
int ScriptedClient::Fail(unsigned char* area, int code) {
    WriteU16(area, ZAN_RC_OFFSET, static_cast<uint16_t>(code));
    return code == 0 ? 0 : 1;
}

int ScriptedClient::Pop(std::deque<int>& codes) {
    if (codes.empty()) return 0;
    int code = codes.front();
    codes.pop_front();
    return code;
}

int ScriptedClient::Logon(unsigned char* lda, const char* user, const char* password, int flag) {
    calls.push_back("logon " + std::string(user) + " " + std::to_string(flag));
    // The password is kept out of the call line and goes to its own list. Both user and password
    // must be non-null, as they are turned into std::string.
    passwords.push_back(password);
    return Fail(lda, Pop(logonCodes));
}

int ScriptedClient::Logoff(unsigned char* lda) {
    calls.push_back("logoff");
    return Fail(lda, Pop(logoffCodes));
}

int ScriptedClient::Open(unsigned char* cda) {
    calls.push_back("open");
    return Fail(cda, openCode);
}

int ScriptedClient::Close(unsigned char* cda) {
    calls.push_back("close");
    return Fail(cda, 0);
}

int ScriptedClient::Parse(unsigned char* cda, const char* sql) {
    m_parsed = sql;
    calls.push_back("parse " + m_parsed);
    statements.push_back(m_parsed);
    // Defines and the selected query belong to the previous statement, so they are dropped before
    // the error lookup; a failed parse leaves no query to fetch from.
    m_defined.clear();
    m_query = nullptr;
    if (auto it = parseErrors.find(m_parsed); it != parseErrors.end()) return Fail(cda, it->second);
    // Points into the queries map. Adding other entries keeps the pointer valid, but erasing this
    // one while it is being fetched does not.
    if (auto it = queries.find(m_parsed); it != queries.end()) m_query = &it->second;
    // A SELECT without a scripted result still counts as a query, but has no columns or rows:
    // Describe answers 1007 and Fetch 1403. The match is case-sensitive.
    const bool query = m_query || StartsWith(m_parsed, "SELECT");
    WriteU16(cda, ZAN_KIND_OFFSET, query ? ZAN_KIND_QUERY : 1);
    return Fail(cda, 0);
}

int ScriptedClient::Describe(unsigned char* cda, int pos, int32_t* size, int16_t* type, char* name,
                             int32_t* nameLen, int32_t* display, int16_t* precision, int16_t* scale,
                             int16_t* nullable) {
    calls.push_back("describe " + std::to_string(pos));
    // Looked up before the range check, so an error can also be scripted for a position past the
    // last column.
    if (auto it = describeErrors.find(pos); it != describeErrors.end())
        return Fail(cda, it->second);
    const std::size_t count = m_query ? m_query->columns.size() : 0;
    // Positions start at 1. With two columns, position 3 answers 1007, which marks the end of the
    // list.
    if (pos < 1 || static_cast<std::size_t>(pos) > count) return Fail(cda, 1007);
    const ScriptColumn& column = m_query->columns[static_cast<std::size_t>(pos - 1)];
    *size = column.size;
    *type = column.type;
    const std::string columnName = "C" + std::to_string(pos);
    // On entry *nameLen is the buffer size, terminator included; on return it is the full name
    // length, even if the name was cut. With 2 given, "C10" is stored as "C" and 3 is returned.
    std::snprintf(name, static_cast<std::size_t>(*nameLen), "%s", columnName.c_str());
    *nameLen = static_cast<int32_t>(columnName.size());
    *display = column.size;
    *precision = column.precision;
    *scale = column.scale;
    *nullable = 1;
    return Fail(cda, 0);
}

int ScriptedClient::Define(unsigned char* cda, int pos, void* buffer, int length, int extType,
                           int16_t* indicator, uint16_t* returnedLen, uint16_t*) {
    calls.push_back("define " + std::to_string(pos));
    defineLengths.push_back(length);
    defineTypes.push_back(extType);
    // Only the pointers are kept, and Fetch writes through them later, so the caller's buffers
    // must outlive the fetches. Defining a position again replaces its entry.
    m_defined[pos] = Defined{buffer, length, extType, indicator, returnedLen};
    return Fail(cda, 0);
}

int ScriptedClient::Exec(unsigned char* cda) {
    calls.push_back("exec");
    // Rewinds even when the execution is scripted to fail.
    m_nextRow = 0;
    if (auto it = executeErrors.find(m_parsed); it != executeErrors.end())
        return Fail(cda, it->second);
    return Fail(cda, 0);
}

int ScriptedClient::Fetch(unsigned char* cda) {
    calls.push_back("fetch");
    if (!m_query) return Fail(cda, 1403);
    // The row advances before any outcome is decided, so a failed fetch uses up its row: after an
    // error at row 1, the next fetch reads row 2.
    const int row = m_nextRow++;
    // Tested before the end of the rows, so with three rows an error at row 3 replaces the final
    // 1403. The default of -1 matches no row.
    if (row == m_query->fetchErrorAtRow) return Fail(cda, m_query->fetchError);
    if (static_cast<std::size_t>(row) >= m_query->rows.size()) return Fail(cda, 1403);
    const auto& cells = m_query->rows[static_cast<std::size_t>(row)];
    bool sawNull = false;
    for (auto& [pos, out] : m_defined) {
        // A row with fewer cells than the defined position reads as NULL there.
        const Cell cell = static_cast<std::size_t>(pos - 1) < cells.size()
                              ? cells[static_cast<std::size_t>(pos - 1)]
                              : Cell{};
        *out.indicator = cell ? 0 : -1;
        // A NULL sets the indicator alone; buffer and returned length keep their old contents, and
        // the remaining columns are still filled.
        if (!cell) {
            sawNull = true;
            continue;
        }
        // The conversion cuts toward zero, so 3.9 is stored as 3. An external type not handled in
        // this chain gets its indicator but no data.
        if (out.extType == ZAN_EXT_INTEGER) {
            const int32_t v = static_cast<int32_t>(AsNumber(*cell));
            std::memcpy(out.buffer, &v, sizeof v);
        } else if (out.extType == ZAN_EXT_FLOAT) {
            const float v = static_cast<float>(AsNumber(*cell));
            std::memcpy(out.buffer, &v, sizeof v);
        } else if (out.extType == ZAN_EXT_STRING) {
            const std::string text = AsText(*cell);
            // Keeps one byte for the terminator, so length must be at least 1. With length 5,
            // "ZANTIR" becomes "ZANT" and the returned length is 4, while the indicator stays 0.
            const std::size_t n = std::min(text.size(), static_cast<std::size_t>(out.length - 1));
            std::memcpy(out.buffer, text.data(), n);
            static_cast<char*>(out.buffer)[n] = '\0';
            *out.returnedLen = static_cast<uint16_t>(n);
        }
    }
    // 1405 tells of a NULL somewhere in the row, yet the other columns have been delivered.
    return Fail(cda, sawNull ? 1405 : 0);
}

int ScriptedClient::Flng(unsigned char* cda, int pos, void* buffer, int length, uint32_t* returned,
                         int32_t offset) {
    calls.push_back("flng " + std::to_string(pos) + " " + std::to_string(offset));
    // Fetch has already moved on, so the current row is one behind m_nextRow.
    const int row = m_nextRow - 1;
    if (longFailure && longFailure->row == row && longFailure->position == pos &&
        longFailure->offset == offset)
        return Fail(cda, longFailure->code);
    // Needs a preceding Fetch that delivered a row, and a cell at pos that exists and is not NULL;
    // nothing here checks for that.
    const auto& cells = m_query->rows[static_cast<std::size_t>(row)];
    const std::string text = AsText(*cells[static_cast<std::size_t>(pos - 1)]);
    // Clamping ends the read quietly: for 10 characters and length 4, offset 8 returns 2 bytes and
    // offset 12 returns 0. No terminator is added.
    const std::size_t start = std::min(text.size(), static_cast<std::size_t>(offset));
    const std::size_t n = std::min(text.size() - start, static_cast<std::size_t>(length));
    std::memcpy(buffer, text.data() + start, n);
    *returned = static_cast<uint32_t>(n);
    return Fail(cda, 0);
}

int ScriptedClient::Errtext(int code, char* buffer, int size) {
    calls.push_back("errtext " + std::to_string(code) + " " + std::to_string(size));
    // Code 1403 gives "ZAN-01403: scripted text", cut to fit size.
    std::snprintf(buffer, static_cast<std::size_t>(size), "ZAN-%05d: scripted text", code);
    return 0;
}

int ScriptedClient::Startup(unsigned char*, const char* params) {
    calls.push_back("startup");
    startParams.push_back(params);
    return Pop(startupCodes);
}

int ScriptedClient::Shutdown(unsigned char*, int mode) {
    calls.push_back("shutdown " + std::to_string(mode));
    shutdownModes.push_back(mode);
    // Looked up by mode and not used up, unlike the startup codes, so repeating a mode repeats its
    // answer.
    auto it = shutdownCodes.find(mode);
    return it == shutdownCodes.end() ? 0 : it->second;
}

const db::ClientLibrary& ScriptedClient::Table() {
    // The entries are positional and must follow the order db::ClientLibrary expects. The lambdas
    // capture nothing and read g_current at each call, so one static table serves successive
    // instances.
    static const db::ClientLibrary table{
        [](unsigned char* lda, unsigned char*, const char* user, int, const char* password, int,
           int flag) { return g_current->Logon(lda, user, password, flag); },
        [](unsigned char* lda) { return g_current->Logoff(lda); },
        [](unsigned char* cda, unsigned char*, const char*, int, int, const char*, int) {
            return g_current->Open(cda);
        },
        [](unsigned char* cda) { return g_current->Close(cda); },
        [](unsigned char* cda, const char* sql, int, int, int) {
            return g_current->Parse(cda, sql);
        },
        [](unsigned char* cda, int pos, int32_t* size, int16_t* type, char* name, int32_t* nameLen,
           int32_t* display, int16_t* precision, int16_t* scale, int16_t* nullable) {
            return g_current->Describe(cda, pos, size, type, name, nameLen, display, precision,
                                       scale, nullable);
        },
        [](unsigned char* cda, int pos, void* buffer, int length, int extType, int,
           int16_t* indicator, const char*, int, int, uint16_t* returnedLen, uint16_t* rc) {
            return g_current->Define(cda, pos, buffer, length, extType, indicator, returnedLen, rc);
        },
        [](unsigned char* cda) { return g_current->Exec(cda); },
        [](unsigned char* cda) { return g_current->Fetch(cda); },
        [](unsigned char* cda, int pos, void* buffer, int length, int, uint32_t* returned,
           int32_t offset) { return g_current->Flng(cda, pos, buffer, length, returned, offset); },
        [](unsigned char*, int code, char* buffer, int size) {
            return g_current->Errtext(code, buffer, size);
        },
        [](unsigned char* hda, const char* params, int, const ZanStartRoutines*) {
            return g_current->Startup(hda, params);
        },
        [](unsigned char* hda, int mode) { return g_current->Shutdown(hda, mode); },
    };
    return table;
}

}  // namespace dbtest
