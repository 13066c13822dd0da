/*
 * Registers an application object for the whole process and passes the key events of dialogs to
 * its ProcessMessageFilter. Both constructors end in Install, and the destructor undoes what that
 * set up. Start leads through InitInstance and Run to ExitInstance, whose value becomes the exit
 * code.
 */
#include "ui/application.h"

#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

namespace {
CApplication* g_app = nullptr;

void Install(CApplication* app) {
    g_app = app;
    app->SetAppName(QCoreApplication::applicationName());
    if (QCoreApplication::instance()) qApp->installEventFilter(app);
}
}  // namespace

CApplication::CApplication(int& argc, char** argv) {
    if (!QCoreApplication::instance()) m_pOwnedQtApp = std::make_unique<QApplication>(argc, argv);
    Install(this);
}

CApplication::CApplication() { Install(this); }

CApplication::~CApplication() {
    // An owned QApplication is a member, so it is still alive in this body and the filter can be
    // removed from it.
    if (QCoreApplication::instance()) qApp->removeEventFilter(this);
    if (g_app == this) g_app = nullptr;
}

int CApplication::Start() {
    if (!InitInstance()) {
        m_nExitCode = 1;
        // ExitInstance runs after a failed start too, so an override must cope with a
        // half-finished InitInstance.
        return ExitInstance();
    }
    return Run();
}

int CApplication::Run() {
    m_nExitCode = QApplication::exec();
    return ExitInstance();
}

bool CApplication::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    QWidget* top = widget->window();
    if (!qobject_cast<QDialog*>(top)) return false;
    // A key goes to the focus widget first, then up through its parents while
    // ignored; the filter sees each message once, at its first receiver.
    QWidget* first = top->focusWidget() ? top->focusWidget() : top;
    if (widget != first) return false;
    // A true result stops the event here: the control never receives the key.
    return ProcessMessageFilter(kMsgfDialogBox, watched, event);
}

CApplication* App() { return g_app; }

QString AppTitle() { return g_app ? g_app->AppName() : QCoreApplication::applicationName(); }

}  // namespace ui
