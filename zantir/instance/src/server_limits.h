// The bounds the instance server keeps to, from the start-up parameters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zancommon/error_stack.h"
#include "zancommon/param_text.h"

namespace zantir::server {

struct ServerLimits {
    size_t maxSessions = 50;            // processes
    int logonTimeoutMs = 60 * 1000;     // inbound_connect_timeout, in seconds there
    uint64_t maxQueryValues = 1000000;  // max_query_values: values one query may produce
    uint64_t maxTransactionBytes = 16u
                                   << 20;  // max_transaction_bytes: rows one transaction may hold
};

// Reads the limits from params into *out, the defaults where a name is not given. Returns 0, or
// kParameterError naming a parameter whose value is not a number in its range.
ErrorStack ReadServerLimits(const common::ParamList& params, ServerLimits* out);

}  // namespace zantir::server
