// The database error report: the text for an error code, shown in CDbErrorDlg.
#pragma once

#include <string>

#include "db/db_error_text.h"
#include "ui/user_port.h"

class QWidget;

namespace app {

// Returns the text of the report for code: string 4005 for db::kZanCannotStart; string 262
// (the instance does not answer, what to check) for a lost channel after a call that waited
// its whole time limit; the client library's text (at most 1999 characters) while source is
// logged on; else string 4006 followed by " (ZAN-<code>)".
std::string DbErrorText(const ui::DbErrorSource& source, int code);
// Shows the report for code modally over owner; returns when the user closed it.
void ShowDbError(const ui::DbErrorSource& source, int code, QWidget* owner);

}  // namespace app
