// The installation variables a database test clears so that it never sees
// the machine's own; the environment is put back when the guard goes.
#pragma once

#include "tests/support/scoped_env.h"

namespace dbtest {

// Unsets every variable the database layer expands, for the life of env; returns nothing.
inline void ClearInstallation(testsupport::ScopedEnv& env) {
    for (const char* name :
         {"RDBMS73_CONTROL", "RDBMS72_CONTROL", "RDBMS71_CONTROL", "RDBMS71_ARCHIVE", "ZANTIR_HOME",
          "ZANTIR_SID", "QMTL", "MSHELP_TOOLS"})
        env.Unset(name);
}

}  // namespace dbtest
