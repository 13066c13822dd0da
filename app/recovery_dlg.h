// The main window (template 111): owns the database being repaired, places
// itself, extends its window menu, and ten milliseconds after it opens runs
// the start-up check that probes the instance and fills the file lists. The
// user then picks a recovery mode and starts it, or corrects the file lists.
#pragma once

#include <QIcon>
#include <memory>
#include <string>

#include "dialogs/qt_recovery_ports.h"
#include "recovery/journal.h"
#include "recovery/recovery_db.h"
#include "recovery/startup_check.h"
#include "ui/dialog.h"
#include "ui/system_menu.h"

namespace app {

// Identifier of the one-shot start-up timer.
inline constexpr unsigned kStartupTimerId = 11778;
// Its interval in milliseconds.
inline constexpr int kStartupTimerMs = 10;

class CRecoveryDlg : public ui::CDialog {
    Q_OBJECT
  public:
    // Builds on template 111 with the database object (reporting to the current
    // application's user over this window, talking through library, which must
    // outlive the window) and the window menu; not yet shown.
    explicit CRecoveryDlg(QWidget* parent = nullptr,
                          const db::ClientLibrary& library = db::DefaultClientLibrary());
    ~CRecoveryDlg() override;

    // Handles a window-menu command (low four bits masked off): About opens the About box;
    // Minimize and Restore grey themselves and enable the other.
    void OnSysCommand(unsigned command);
    // Runs the start-up check when id is the start-up timer; any other id does nothing.
    void OnTimer(unsigned id) override;
    // Returns the window menu.
    ui::CSystemMenu& SystemMenu() { return *m_pSystemMenu; }
    // Returns icon 101 of the language library, shown for the minimised window.
    QIcon OnQueryDragIcon() const;
    // Returns true when the start-up check ended on an error it showed (no installation, an
    // unreadable parameter file, an instance that refused or could not be reached).
    bool EndedOnError() const { return m_bEndedOnError; }

    std::string m_strDataFile;
    dialogs::CQtRecoveryPorts m_ports{recovery::ProgramRunState()};
    recovery::JournalPorts m_journalPorts{m_ports};  // what the operations reach
    recovery::CRecoveryDb m_db;                      // after its ports, which it is given
    unsigned m_nTimerId = 0;
    std::string m_strInitFile;

  protected:
    void DoDataExchange(ui::CDataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnClose() override;
    void changeEvent(QEvent* event) override;

  private:
    void OnHelp();
    void OnStart();
    void OnDbFiles();
    void OnModeChange();
    // Shows icon 101 for the window while it is minimised; returns true when it did.
    bool OnEraseBkgnd();
    void ExtendSystemMenu();
    void PlaceWindow();
    void FillDataFiles();
    // Enables Database Files and shows the parameter line as the start-up check and the
    // recoveries found the database.
    void UpdateControls();
    void QuitHelp();

    ui::CSystemMenu* m_pSystemMenu;  // a child of this window
    bool m_bEndedOnError = false;
    // What the start-up check found once it ran through, as the modes run since left it.
    recovery::StartupResult m_check;
};

}  // namespace app
