// Shows one of the program's windows over the main window, on the real
// language library and help files, for screenshots under Xvfb:
//   ui_window_shots about|db-files|password-retry|error-report|help
// The window stays up until the process is ended.
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLibrary>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "app/db_error_dlg.h"
#include "app/db_files_dlg.h"
#include "app/password_dlg.h"
#include "tests/support/scripted_user.h"
#include "ui/application.h"
#include "ui/placement.h"
#include "ui/resource_ids.h"
#include "ui/resource_module.h"

namespace {

const char kFolder[] = "/zannt/database";

std::string InFolder(const char* name) { return std::string(kFolder) + "/" + name; }

int Usage() {
    std::fprintf(stderr,
                 "usage: ui_window_shots about|db-files|password-retry|error-report|help\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The arguments are checked before QApplication exists, so a wrong call is answered even
    // without a display. Wrong usage exits with 2, a failed start with 1.
    if (argc != 2) return Usage();
    const std::string shot = argv[1];
    // These names must match the usage text and the branches in the timer below. A name accepted
    // here without a branch there would show the main window alone.
    if (shot != "about" && shot != "db-files" && shot != "password-retry" &&
        shot != "error-report" && shot != "help")
        return Usage();
    QApplication qt(argc, argv);
    // The language library has to be loaded before the application name is read and the main
    // window is created from its template.
    QLibrary module(QStringLiteral(ZR_RSTRS_MODULE));
    if (!module.load()) {
        std::fprintf(stderr, "ui_window_shots: %s\n", qPrintable(module.errorString()));
        return 1;
    }
    ui::SetResourcePrefix(QStringLiteral(":/rstrs"));
    ui::CApplication app;
    // A missing string 57344 leaves the name empty instead of stopping the program.
    app.SetAppName(ui::Resources().LoadString(57344).value_or(QString()));
    testsupport::ScriptedApp context;
    context.helpFile = ZR_HELP_DIR "/bkhlp.hlp";

    // The main window from its template, placed by its own formula.
    ui::CDialog mainWindow(ids::kDlgMain);
    if (!mainWindow.Create()) return 1;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The formula needs the window's real size, so this follows Create. A 400 by 300 window on a
    // 1024 by 768 screen would go to 312, 176.
    const ui::Point at = ui::CenterHighPosition(screen.width(), screen.height(), mainWindow.width(),
                                                mainWindow.height());
    mainWindow.move(at.x, at.y);
    ui::CComboBox files = mainWindow.Combo(ids::kIdDataFiles);
    for (const char* name : {"sys1zntr.zan", "rbs1zntr.zan", "usr1zntr.zan", "tmp1zntr.zan"})
        files.AddString(QString::fromStdString(InFolder(name)));
    files.SetCurSel(0);
    mainWindow.EnableDlgItem(ids::kIdDbFilesButton, true);
    app.SetMainWindow(&mainWindow);

    // These lists are plain sample text for the db-files window; nothing here creates the files.
    // logGroups holds one number for each log file, in the same order.
    std::vector<std::string> dataFiles = {InFolder("sys1zntr.zan"), InFolder("usr1zntr.zan")};
    std::vector<std::string> logFiles = {InFolder("log1zntr.zan"), InFolder("log2zntr.zan")};
    std::vector<uint32_t> logGroups = {1, 2};
    std::vector<std::string> ctlFiles = {InFolder("ctl1zntr.zan"), InFolder("ctl2zntr.zan")};

    // The window is opened once the main window is on screen, as the program opens it.
    QTimer::singleShot(300, [&] {
        // The lambda holds main's locals by reference. That works because main stays inside exec
        // while the timer fires. Each dialog lives on the stack here until its DoModal returns.
        if (shot == "about") {
            app::CAboutDlg(&mainWindow).DoModal();
        } else if (shot == "db-files") {
            app::RunDbFilesDialog(&mainWindow, dataFiles, logFiles, logGroups, ctlFiles);
        } else if (shot == "password-retry") {
            app::CPasswordDlg dlg(&mainWindow);
            dlg.m_strPassword = "mistyped";  // the password the instance has just refused
            dlg.DoModal();
        } else if (shot == "error-report") {
            app::CDbErrorDlg dlg(&mainWindow);
            // The number matches the first line of the message below, ZAN-01157. The message is a
            // stack of three lines, parted by line breaks, with the file name put into the second.
            dlg.m_nErrorCode = 1157;
            dlg.m_strMessage =
                "ZAN-01157: cannot identify data file 3 - file not found\n"
                "ZAN-01110: data file 3: '" +
                InFolder("usr1zntr.zan") +
                "'\n"
                "ZAN-27037: unable to obtain file status";
            dlg.DoModal();
        } else if (shot == "help") {
            // The help shot opens no dialog. The main window is asked to become the active one
            // before Help opens.
            mainWindow.activateWindow();
            app.Help().Open(QString::fromStdString(context.helpFile), ids::kHelpMain);
        }
    });
    return QApplication::exec();
}
