/*
 * Fills the table with the linked client library's functions, by position in the order of
 * ClientLibrary's fields.
 */
#include "db/client_library.h"

namespace db {

const ClientLibrary& DefaultClientLibrary() {
    static const ClientLibrary table{
        zan_logon, zan_logoff, zan_open, zan_close,   zan_parse,   zan_describe, zan_define,
        zan_exec,  zan_fetch,  zan_flng, zan_errtext, zan_startup, zan_shutdown,
    };
    return table;
}

}  // namespace db
