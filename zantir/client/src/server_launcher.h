// Starting zantird for one SID and waiting for its start-up result.
#pragma once

#include <string>

#include "zancommon/error_stack.h"

namespace zantir::client {

struct LaunchOptions {
    std::string sid;
    std::string home;      // installation folder (the run folder is inside)
    std::string dbFolder;  // database folder (password file, owner check)
    std::string params;    // start-up text "name=value " ...
};

// Returns the path of the zantird to start: beside libzanclnt.so, else in
// $ZANTIR_HOME/bin; empty when neither is executable.
std::string FindServerProgram(const std::string& home);
// Starts zantird detached from the caller and waits (bounded) for its start-up answer. Returns 0,
// the server's start-up error, or kCannotStart.
ErrorStack LaunchServer(const LaunchOptions& options);

}  // namespace zantir::client
