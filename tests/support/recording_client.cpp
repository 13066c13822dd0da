/*
 * Puts recording wrappers around some of the client library's calls and passes the rest straight
 * through. The wrappers are plain functions, so they find the recorder through one global pointer,
 * which the constructor sets and the destructor clears. Parse only keeps the statement text; Exec
 * then records it with its own return code.
 */
#include "tests/support/recording_client.h"

namespace testsupport {
namespace {

RecordingClient* g_current = nullptr;

void Record(std::string what, int rc) {
    if (!g_current) return;
    // The entry is stored before onCall runs, so the callback already sees it in calls. Its
    // reference points into that vector and may not outlive the next recorded call.
    g_current->calls.push_back({std::move(what), rc});
    if (g_current->onCall) g_current->onCall(g_current->calls.back());
}

int Logon(unsigned char* lda, unsigned char* hda, const char* user, int userLen,
          const char* password, int passwordLen, int flag) {
    const int rc = zan_logon(lda, hda, user, userLen, password, passwordLen, flag);
    Record("logon " + std::to_string(flag), rc);
    return rc;
}

int Parse(unsigned char* cda, const char* sql, int len, int defer, int language) {
    if (g_current)
        g_current->parsed = len < 0 ? std::string(sql) : std::string(sql, static_cast<size_t>(len));
    return zan_parse(cda, sql, len, defer, language);
}

int Exec(unsigned char* cda) {
    const int rc = zan_exec(cda);
    // The pointer is tested here because parsed is read before Record makes its own check.
    if (g_current) Record(g_current->parsed, rc);
    return rc;
}

int Startup(unsigned char* hda, const char* params, int reserved,
            const ZanStartRoutines* routines) {
    const int rc = zan_startup(hda, params, reserved, routines);
    Record("startup", rc);
    return rc;
}

int Shutdown(unsigned char* hda, int mode) {
    const int rc = zan_shutdown(hda, mode);
    Record("shutdown " + std::to_string(mode), rc);
    return rc;
}

}  // namespace

RecordingClient::RecordingClient() { g_current = this; }

RecordingClient::~RecordingClient() {
    // A recorder built later may have taken over, and it must stay current.
    if (g_current == this) g_current = nullptr;
}

const db::ClientLibrary& RecordingClient::Table() {
    // The entries are matched to the members of ClientLibrary by position, so their order must
    // follow its declaration.
    static const db::ClientLibrary table = {
        Logon, zan_logoff, zan_open, zan_close,   Parse,   zan_describe, zan_define,
        Exec,  zan_fetch,  zan_flng, zan_errtext, Startup, Shutdown,
    };
    return table;
}

std::vector<std::string> RecordingClient::Statements() const {
    std::vector<std::string> texts;
    for (const Call& call : calls) {
        if (call.what == "startup" || call.what.rfind("shutdown ", 0) == 0 ||
            call.what.rfind("logon ", 0) == 0)
            continue;
        texts.push_back(call.what);
    }
    return texts;
}

}  // namespace testsupport
