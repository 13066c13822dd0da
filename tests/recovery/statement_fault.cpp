/*
 * Parse and Exec replace two entries of an otherwise real client table: Parse notes each
 * statement's text under its cursor area, and Exec looks it up to decide whether to run the
 * callbacks around the real call. Both are static and reach the object through g_current, so it
 * must exist before the statement is parsed.
 */
#include "tests/recovery/statement_fault.h"

namespace recoverytest {
namespace {

StatementFault* g_current = nullptr;

}  // namespace

StatementFault::StatementFault(std::string piece, std::function<void()> before,
                               std::function<void()> after)
    : m_strPiece(std::move(piece)), m_fnBefore(std::move(before)), m_fnAfter(std::move(after)) {
    g_current = this;
}

StatementFault::~StatementFault() {
    if (g_current == this) g_current = nullptr;
}

int StatementFault::Parse(unsigned char* cda, const char* sql, int len, int defer, int language) {
    // A negative len marks a null-terminated text; otherwise exactly len bytes are kept.
    if (g_current && sql)
        g_current->m_mapParsed[cda] =
            len < 0 ? std::string(sql) : std::string(sql, static_cast<size_t>(len));
    return zan_parse(cda, sql, len, defer, language);
}

int StatementFault::Exec(unsigned char* cda) {
    StatementFault* fault = g_current;
    if (!fault || fault->m_bFired ||
        fault->m_mapParsed[cda].find(fault->m_strPiece) == std::string::npos)
        return zan_exec(cda);
    // Set before the callbacks run, so a statement they execute through this table goes straight
    // through.
    fault->m_bFired = true;
    if (fault->m_fnBefore) fault->m_fnBefore();
    fault->m_nCode = zan_exec(cda);
    if (fault->m_fnAfter) fault->m_fnAfter();
    return fault->m_nCode;
}

const db::ClientLibrary& StatementFault::Table() {
    static const db::ClientLibrary table = {
        zan_logon, zan_logoff, zan_open, zan_close,   Parse,       zan_describe, zan_define,
        Exec,      zan_fetch,  zan_flng, zan_errtext, zan_startup, zan_shutdown,
    };
    return table;
}

}  // namespace recoverytest
