#include "ui/user_port.h"

namespace ui {

namespace {
AppContext* g_currentApp = nullptr;
}

AppContext* CurrentApp() { return g_currentApp; }

UserPort* CurrentUser() { return g_currentApp ? &g_currentApp->User() : nullptr; }

void SetCurrentApp(AppContext* app) { g_currentApp = app; }

}  // namespace ui
