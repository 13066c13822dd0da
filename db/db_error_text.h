// The text of the database error report, the same in every front end: the
// window's report and the console's both show it.
#pragma once

#include <functional>
#include <string>

#include "ui/user_port.h"

namespace db {

// Size passed to the client library for the report's message text.
inline constexpr int kErrorReportTextSize = 1999;

// Returns the text of the report for code: string 4005 for kZanCannotStart;
// message 262 for a lost channel after a call that waited its whole time limit; the
// client library's text (at most kErrorReportTextSize characters) while source is
// logged on, or when it is a report of several lines; else string 4006 followed
// by " (ZAN-<code>)". For a database that cannot be mounted and a lost channel,
// what that means here and what to do follows. loadString gives the language
// library's strings.
std::string DbErrorText(const ui::DbErrorSource& source, int code,
                        const std::function<std::string(unsigned)>& loadString);

}  // namespace db
