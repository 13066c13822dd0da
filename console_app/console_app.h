// The console front end's application object: the language library, the
// ports on the terminal, the database being repaired, the same start-up check
// as the window, then either one unattended run of a mode or the menu that
// stands for the main window.
#pragma once

#include <memory>
#include <string>

#include "console/console_context.h"
#include "console/console_recovery_ports.h"
#include "console/console_user.h"
#include "console_app/console_options.h"
#include "recovery/journal.h"
#include "recovery/recovery_db.h"
#include "recovery/startup_check.h"
#include "ui/user_port.h"

namespace consoleapp {

class CConsoleApp : public ui::AppContext {
  public:
    // Talks over terminal (which outlives the object) to the instance through library.
    CConsoleApp(console::Terminal& terminal, const ConsoleOptions& options,
                const db::ClientLibrary& library = db::DefaultClientLibrary());
    ~CConsoleApp() override;
    CConsoleApp(const CConsoleApp&) = delete;
    CConsoleApp& operator=(const CConsoleApp&) = delete;

    // Loads the language library (the file at languageLibrary when given), runs the
    // start-up check, then the unattended mode or the menu; returns the exit code.
    int Run(const std::string& languageLibrary = {});

    const std::string& HelpFile() const override { return m_files.helpFile; }
    const std::string& SettingsFile() const override { return m_files.settingsFile; }
    const std::string& ParamDefsFile() const override { return m_files.paramDefsFile; }
    ui::UserPort& User() override { return m_journalUser; }

    // Returns the database being repaired.
    recovery::CRecoveryDb& Db() { return *m_pDb; }

  private:
    // Opens the installation's journal for the run's repairs (none without ZANTIR_HOME).
    void OpenJournal();
    // Runs the mode of the options once; returns the exit code.
    int RunUnattended();
    // Prints what Start would do with Automatic recovery; returns the exit code.
    int RunPlan();
    // Runs the menu until Quit or the end of the input; returns the exit code.
    int RunMenu();
    // Shows the data files and the menu's choices.
    void ShowMenu() const;
    // Returns the exit code of a run of mode that returned done.
    int ExitCodeOf(bool done);

    ConsoleOptions m_options;
    recovery::ProgramFiles m_files;
    console::LanguageTexts m_texts;
    console::ConsoleContext m_context;
    console::ConsoleUser m_user;
    console::ConsoleRecoveryPorts m_ports;
    recovery::JournalUser m_journalUser{m_user};
    recovery::JournalPorts m_journalPorts{m_ports};
    std::unique_ptr<recovery::CJournal> m_pJournal;
    ui::AppContext* m_pPreviousApp = nullptr;
    // Made once this object is the current application: its parameter file
    // takes the definitions file from it.
    std::unique_ptr<recovery::CRecoveryDb> m_pDb;
    recovery::StartupResult m_check;
};

}  // namespace consoleapp
