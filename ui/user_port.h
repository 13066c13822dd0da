// How code outside the window layer reaches the user and the application
// object. Qt-free on purpose: the database, configuration, media and recovery
// code call these interfaces; the Qt dialogs implement them, and tests put a
// scripted implementation in their place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// A window that can own dialogs and message boxes; the Qt dialogs derive from it.
class Window {
  public:
    virtual ~Window() = default;
};

// Message-box types and answers.
enum MessageType : unsigned {
    kMbOk = 0,              // no icon, OK
    kMbYesNoQuestion = 36,  // question icon, Yes and No; Yes the default button
    // As kMbYesNoQuestion with No the default button (Enter answers No): for a
    // question whose Yes ends other users' sessions or overwrites files.
    kMbYesNoQuestionDefaultNo = 292,
    kMbDefaultButton2 = 256,  // the second button is the default
    kMbIconExclamation = 48,  // exclamation icon, OK
    kMbIconInformation = 64,  // information icon, OK
};
enum Answer : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// What the database error report needs of the session that asks for it.
class DbErrorSource {
  public:
    virtual ~DbErrorSource() = default;
    // Returns true while the session is logged on.
    virtual bool IsLoggedOn() const = 0;
    // Returns the client library's message text for code, at most size - 1 characters.
    virtual std::string LibraryErrorText(int code, int size) const = 0;
};

// The user, as the program's operations see it.
class UserPort {
  public:
    virtual ~UserPort() = default;
    // Returns the text of string number id of the language library ("" when absent).
    virtual std::string LoadString(unsigned id) = 0;
    // Shows string id (a format text when insertions are given) modally; returns the answer.
    virtual int ShowMessage(Window* owner, unsigned id, unsigned type,
                            const std::vector<std::string>& insertions = {}) = 0;
    // Shows a literal text (not a numbered string) modally; returns the answer.
    virtual int ShowText(Window* owner, const std::string& text, unsigned type) = 0;
    // Shows the database error report for code; returns when the user closed it.
    virtual void ShowDbError(const DbErrorSource& source, int code, Window* owner) = 0;
    // Runs the password prompt preset with password; returns true on OK, with the text typed.
    virtual bool PromptPassword(Window* owner, std::string& password) = 0;
    // Runs the database files dialog over owner, editing the four lists in place
    // (logGroups runs parallel to logFiles); returns true on OK, false on Cancel.
    virtual bool RunDbFilesDialog(Window* owner, std::vector<std::string>& dataFiles,
                                  std::vector<std::string>& logFiles,
                                  std::vector<uint32_t>& logGroups,
                                  std::vector<std::string>& ctlFiles) = 0;
    // Busy cursor: on counts up, off counts down, restore shows what the count calls for.
    virtual void BusyOn() = 0;
    virtual void BusyOff() = 0;
    virtual void BusyRestore() = 0;
};

// What the program-wide application object offers to the rest of the program.
class AppContext {
  public:
    virtual ~AppContext() = default;
    // Returns the full path of the application help file.
    virtual const std::string& HelpFile() const = 0;
    // Returns the full path of the settings file qmtl.ini.
    virtual const std::string& SettingsFile() const = 0;
    // Returns the full path of the parameter definitions file params1.dat.
    virtual const std::string& ParamDefsFile() const = 0;
    // Returns the user interface the operations report through.
    virtual UserPort& User() = 0;
};

// Returns the current application object, or null when none is installed.
AppContext* CurrentApp();
// Returns the current application's user interface, or null when no application is installed.
UserPort* CurrentUser();
// Installs app as the current application object (null removes it).
void SetCurrentApp(AppContext* app);
// Returns the current application's user interface, or, with no application
// installed, one that shows nothing and answers every question No.
UserPort& UserOrSilent();

// The busy cursor for a scope: on while it lives, off when it ends (or at
// Release, for a message that must not show the hourglass).
class BusyScope {
  public:
    explicit BusyScope(UserPort& user) : m_pUser(&user) { m_pUser->BusyOn(); }
    ~BusyScope() { Release(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    // Turns the cursor off now, once.
    void Release() {
        if (m_pUser) m_pUser->BusyOff();
        m_pUser = nullptr;
    }

  private:
    UserPort* m_pUser;
};

}  // namespace ui
