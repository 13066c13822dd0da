// The platform's client session with the steps the tests repeat: an orderly
// stop and a start up to a stage, as the recovery program runs them, and
// rows committed one by one.
#pragma once

#include <string>

#include "client_session.h"

namespace zantir::testing {

using client::TextRow;

class TestSession : public client::ClientSession {
  public:
    // The orderly shut-down as the program runs it: 2, close, dismount, 8.
    int StopOrderly(const std::string& dbName = "zantir");
    // Logs on with flag 1, starts with text, logs on again and mounts (stage
    // >= 1) and opens (stage 2). Returns the first non-zero code.
    int Start(const std::string& text, int stage, const std::string& password = "");
    // Commits rows of table t (n NUMBER, s text) one by one, numbered from
    // *next on (advanced past each row committed), with a log switch after
    // every switchEvery rows (0: none). Returns the first non-zero code.
    int CommitRows(long* next, int rows, int switchEvery = 0);
};

}  // namespace zantir::testing
