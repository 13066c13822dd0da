// The time limit of one call to the instance, which every front end gives the
// client library (ZANTIR_CALL_TIMEOUT, read by the library), and whether the
// last call ran into it: a stopped or hung instance answers nothing, and the
// report then says so rather than only that the channel was lost.
#pragma once

#include "db/client_library.h"

namespace db {

// The time limit of one call to the instance, in seconds, unless the installation sets
// ZANTIR_CALL_TIMEOUT.
inline constexpr int kDefaultCallTimeoutSeconds = 60;

// Gives ZANTIR_CALL_TIMEOUT its default for this process unless it is set; returns false when
// the system refused.
bool SetDefaultCallTimeout();
// Returns the time limit of one call in seconds, as the client library reads it.
int CallTimeoutSeconds();

// Returns a table whose operations run library's, each timed; library must
// outlive its use (one library at a time per process).
const ClientLibrary& TimedCalls(const ClientLibrary& library);
// Returns true when the last call through that table failed after waiting its whole time limit.
bool LastCallTimedOut();

}  // namespace db
