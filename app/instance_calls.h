// The client library as the main window uses it. A call to the instance may
// wait long (a stopped or hung instance answers nothing), and the program has
// one window thread: each call runs on a thread of its own while the window
// thread keeps the windows painted and drops what the user clicks or types
// meanwhile. Closing the main window during a call ends the program at once.
// Every call is bounded by the client library's time limit
// (ZANTIR_CALL_TIMEOUT seconds, db/call_timeout.h), to which the program gives a default.
#pragma once

#include <QWidget>
#include <functional>

#include "db/client_library.h"

namespace app {

// Returns a table whose operations run library's away from the window thread, each timed
// (db::LastCallTimedOut); library must outlive its use. Closing window while a call waits ends the
// program.
const db::ClientLibrary& AwayFromTheWindow(const db::ClientLibrary& library, QWidget* window);
// Returns true while a call through that table waits for the instance.
bool InstanceCallPending();
// Replaces what closing the window during a call does (by default the program ends with exit
// code 1); an empty function puts the default back.
void SetClosedWhileWaiting(std::function<void()> action);

}  // namespace app
