// The user the database operations report to: the installed application's.
#pragma once

#include "ui/user_port.h"

namespace db {

// Returns the current application's user interface, or null when no application is installed.
inline ui::UserPort* CurrentUser() {
    ui::AppContext* app = ui::CurrentApp();
    return app ? &app->User() : nullptr;
}

}  // namespace db
