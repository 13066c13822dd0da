// The installation variables the program and the platform read from the environment: cleared
// for a test so that it never sees the machine's own, and read back.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/scoped_env.h"

namespace testsupport {

// Unsets every installation variable, tape drives included, for the life of env.
inline void ClearInstallation(ScopedEnv& env) {
    for (const char* name :
         {"RDBMS73_CONTROL", "RDBMS72_CONTROL", "RDBMS71_CONTROL", "RDBMS71_ARCHIVE", "ZANTIR_HOME",
          "ZANTIR_SID", "QMTL", "MSHELP_TOOLS", "ZANTIR_TAPE0"})
        env.Unset(name);
}

// Returns the value of the environment variable name ("" when it is unset).
inline std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace testsupport
