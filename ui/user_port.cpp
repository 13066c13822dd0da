#include "ui/user_port.h"

namespace ui {

namespace {
AppContext* g_currentApp = nullptr;
}

AppContext* CurrentApp() { return g_currentApp; }

UserPort* CurrentUser() { return g_currentApp ? &g_currentApp->User() : nullptr; }

void SetCurrentApp(AppContext* app) { g_currentApp = app; }

namespace {

// Where there is no screen: nothing is shown, no question is answered Yes.
class SilentUser : public UserPort {
  public:
    std::string LoadString(unsigned) override { return {}; }
    int ShowMessage(Window*, unsigned, unsigned type, const std::vector<std::string>&) override {
        return Answer(type);
    }
    int ShowText(Window*, const std::string&, unsigned type) override { return Answer(type); }
    void ShowDbError(const DbErrorSource&, int, Window*) override {}
    bool PromptPassword(Window*, std::string&) override { return false; }
    bool RunDbFilesDialog(Window*, std::vector<std::string>&, std::vector<std::string>&,
                          std::vector<uint32_t>&, std::vector<std::string>&) override {
        return false;
    }
    void BusyOn() override {}
    void BusyOff() override {}
    void BusyRestore() override {}

  private:
    static int Answer(unsigned type) {
        // The low four bits give the button set: 36 & 15 is 4, a Yes/No question answered No,
        // while 48 & 15 is 0, a plain message answered OK.
        const unsigned buttons = type & 0x0Fu;  // 3: Yes, No, Cancel; 4: Yes, No
        return buttons == 3 || buttons == 4 ? kIdNo : kIdOk;
    }
};

}  // namespace

UserPort& UserOrSilent() {
    static SilentUser silent;
    // The lookup is repeated on each call, so an application installed later takes over from the
    // silent one.
    if (UserPort* user = CurrentUser()) return *user;
    return silent;
}

}  // namespace ui
