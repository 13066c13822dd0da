// The application object: owns the Qt application when none exists yet, the
// busy cursor and the help viewer, and consults ProcessMessageFilter for the
// keyboard messages of every dialog.
#pragma once

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "ui/busy_cursor.h"
#include "ui/help_viewer.h"

namespace ui {

// Filter code of the messages that a dialog's message loop handles.
inline constexpr int kMsgfDialogBox = 0;

class CApplication : public QObject {
    Q_OBJECT
  public:
    // Uses the running Qt application; creates one over argc/argv when there is none.
    CApplication(int& argc, char** argv);
    // Uses the running Qt application (one must exist).
    CApplication();
    ~CApplication() override;

    // Runs the program: InitInstance, then Run; returns the exit code (1 when the start failed).
    int Start();

    // Returns true to go on to Run, false to end the program.
    virtual bool InitInstance() { return true; }
    // Runs the program's life; returns the exit code. The base runs Qt's loop, then ExitInstance.
    virtual int Run();
    // Returns the exit code after the program's own exit work.
    virtual int ExitInstance() { return m_nExitCode; }
    // Returns true when it consumed event, sent to receiver inside a dialog (code kMsgfDialogBox).
    virtual bool ProcessMessageFilter(int /*code*/, QObject* /*receiver*/, QEvent* /*event*/) {
        return false;
    }

    // Returns the application title that captions message boxes.
    const QString& AppName() const { return m_strAppName; }
    // Sets the application title.
    void SetAppName(const QString& name) { m_strAppName = name; }
    // Returns the main window, null until one is set.
    QWidget* MainWindow() const { return m_pMainWnd.data(); }
    // Makes window the main window (null clears it).
    void SetMainWindow(QWidget* window) { m_pMainWnd = window; }
    // Returns the counted busy cursor.
    BusyCursor& Busy() { return m_busy; }
    // Returns the help viewer.
    HelpViewer& Help() { return m_help; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void SetExitCode(int code) { m_nExitCode = code; }

  private:
    std::unique_ptr<QApplication> m_pOwnedQtApp;
    QString m_strAppName;
    QPointer<QWidget> m_pMainWnd;
    BusyCursor m_busy;
    HelpViewer m_help;
    int m_nExitCode = 0;
};

// Returns the application object, null when none exists.
CApplication* App();
// Returns the application title, or Qt's application name when there is no application object.
QString AppTitle();

}  // namespace ui
