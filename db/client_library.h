// The thirteen operations of the Zantir client library as one table, so that
// the session can be run against a scripted stand-in.
#pragma once

#include "zantir/client/include/zanclnt.h"

namespace db {

struct ClientLibrary {
    decltype(&zan_logon) logon;        // 1
    decltype(&zan_logoff) logoff;      // 2
    decltype(&zan_open) open;          // 3
    decltype(&zan_close) close;        // 4
    decltype(&zan_parse) parse;        // 5
    decltype(&zan_describe) describe;  // 6
    decltype(&zan_define) define;      // 7
    decltype(&zan_exec) exec;          // 8
    decltype(&zan_fetch) fetch;        // 9
    decltype(&zan_flng) flng;          // 10
    decltype(&zan_errtext) errtext;    // 11
    decltype(&zan_startup) startup;    // 12
    decltype(&zan_shutdown) shutdown;  // 13
};

// Returns the table of libzanclnt's own functions (defined only when the build
// links the client library).
const ClientLibrary& DefaultClientLibrary();

}  // namespace db
