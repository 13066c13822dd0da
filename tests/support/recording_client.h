// The real client library with a record of what the program sent through
// it: every statement parsed, with the code its execution returned, and
// every start-up and shut-down of the instance.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "db/client_library.h"

namespace testsupport {

class RecordingClient {
  public:
    struct Call {
        std::string what;  // the statement text, "startup", "shutdown <mode>" or "logon <flag>"
        int rc = 0;        // the code the library returned
    };

    // Records through this object while it lives (one at a time).
    RecordingClient();
    ~RecordingClient();
    RecordingClient(const RecordingClient&) = delete;
    RecordingClient& operator=(const RecordingClient&) = delete;

    // Returns a table that forwards to libzanclnt and records into the current RecordingClient.
    static const db::ClientLibrary& Table();

    // Returns the statements executed, in order (startups, shutdowns and logons left out).
    std::vector<std::string> Statements() const;

    std::vector<Call> calls;
    // Runs after each call is recorded (as a user's doing in the middle of the work, say).
    std::function<void(const Call&)> onCall;
    std::string parsed;  // the text of the last parse, until its execution
};

}  // namespace testsupport
