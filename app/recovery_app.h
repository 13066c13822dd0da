// The program's application object: finds the help, settings and parameter
// definitions files, loads the language resource library, refuses Win32s,
// runs the main window, and turns F1 into the Help command of the dialog in front.
#pragma once

#include <QTranslator>
#include <memory>
#include <string>

#include "app/qt_user_port.h"
#include "platform/library.h"
#include "recovery/journal.h"
#include "ui/application.h"
#include "ui/dialog.h"
#include "ui/user_port.h"

namespace app {

class CRecoveryDlg;

class CRecoveryApp : public ui::CApplication, public ui::AppContext {
    Q_OBJECT
  public:
    // Creates the Qt application over argc/argv when none runs yet.
    CRecoveryApp(int& argc, char** argv);
    // Uses the running Qt application.
    CRecoveryApp();
    ~CRecoveryApp() override;

    // Returns true when the start succeeded and Run may follow.
    bool InitInstance() override;
    // Runs the main window modally for the program's life; returns ExitInstance's code
    // (non-zero when the main window cannot be built).
    int Run() override;
    // Returns the exit code after freeing the language library.
    int ExitInstance() override;
    // Returns true when it consumed an F1 press and sent command 101 to the dialog in front.
    bool ProcessMessageFilter(int code, QObject* receiver, QEvent* event) override;

    // Returns the application help file.
    const std::string& HelpFile() const override { return m_strHelpFile; }
    // Returns the settings file qmtl.ini.
    const std::string& SettingsFile() const override { return m_strSettingsFile; }
    // Returns the parameter definitions file params1.dat.
    const std::string& ParamDefsFile() const override { return m_strParamDefsFile; }
    // Returns the user interface of the program.
    ui::UserPort& User() override { return m_journalUser; }
    // Returns the loaded language library, null until loaded.
    platform::LibraryHandle ResourceLib() const { return m_hResourceLib; }
    // Returns whether the framework's own texts are translated for the library's language.
    bool FrameworkTranslated() const { return m_pFrameworkTexts != nullptr; }

  private:
    // Returns the main window, not yet run.
    std::unique_ptr<CRecoveryDlg> CreateMainWindow();
    // Returns the library name if it exists and loads, else null (LastError set).
    platform::LibraryHandle LoadResourceLibrary(const std::string& name);
    void FreeResourceLibrary();

    std::string m_strHelpFile;
    std::string m_strSettingsFile;
    std::string m_strParamDefsFile;
    platform::LibraryHandle m_hResourceLib = nullptr;
    std::unique_ptr<QTranslator> m_pFrameworkTexts;  // goes with the library
    QtUserPort m_user;
    recovery::JournalUser m_journalUser{m_user};  // what the operations reach
    std::unique_ptr<recovery::CJournal> m_pJournal;
    ui::AppContext* m_pPreviousApp = nullptr;
};

}  // namespace app
