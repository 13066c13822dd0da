#include "ui/help_viewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <filesystem>

#include "ui/application.h"
#include "ui/placement.h"

namespace ui {

namespace {

constexpr int kMinWidth = 320;  // narrower, the contents list and a page no longer fit
constexpr int kGap = 8;

Rect ToRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// Returns the window that asked for help: the modal one in front, else the active one,
// else the main window; never the help window itself.
QWidget* Asker(const QWidget* help) {
    for (QWidget* candidate : {QApplication::activeModalWidget(), QApplication::activeWindow(),
                               App() ? App()->MainWindow() : nullptr}) {
        if (candidate && candidate != help && candidate->isVisible()) return candidate->window();
    }
    return nullptr;
}

}  // namespace

HelpViewer::~HelpViewer() { delete m_pWindow.data(); }

QString HelpViewer::Resolve(const QString& file) {
    QFileInfo given(file);
    if (given.isAbsolute() && given.exists()) return file;
    // An installation's help folder may be empty: the program's own copies
    // serve instead. A page is never taken from the folder the program was
    // started in, where anyone may have put one.
    const QString name = given.fileName();
    const QString programDir = QCoreApplication::applicationDirPath();
    if (name.isEmpty()) return given.isAbsolute() ? file : programDir + QStringLiteral("/help/");
    QStringList folders;
    const QString home = qEnvironmentVariable("ZANTIR_HOME");
    if (QDir::isAbsolutePath(home)) folders << home + QStringLiteral("/help");
    folders << ProgramHelpFolders(programDir);
    for (const QString& dir : folders) {
        QString candidate = dir + QLatin1Char('/') + name;
        if (QFileInfo(candidate).isFile()) return candidate;
    }
    return given.isAbsolute() ? file : programDir + QStringLiteral("/help/") + name;
}

QStringList HelpViewer::ProgramHelpFolders(const QString& programDir) {
    // The installed help is reached from bin/ (zanrecover) or from the program's
    // library folder (zanrecover-window). Normalised as a path, so that ".."
    // from the top of the tree stays at the top.
    std::string base = std::filesystem::path(QFile::encodeName(programDir).toStdString())
                           .lexically_normal()
                           .string();
    while (!base.empty() && base.back() == '/') base.pop_back();
    const bool inLibraryFolder = base.ends_with("/" ZR_INSTALL_PROGRAM_LIBDIR);
    const std::filesystem::path installed =
        std::filesystem::path(base.empty() ? "/" : base) /
        (inLibraryFolder ? ZR_HELPDIR_FROM_PROGRAM_LIBDIR : ZR_HELPDIR_FROM_BINDIR);
    return {programDir + QStringLiteral("/help"), programDir,
            QFile::decodeName(installed.lexically_normal().string().c_str())};
}

bool HelpViewer::Open(const QString& file, int topic) {
    m_strRequested = file;
    m_strFile = Resolve(file);
    m_nTopic = topic;
    if (!m_pWindow) {
        m_pWindow = new CHelpWindow;  // deleted by the destructor, on close, or with its owner
        m_pWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_pWindow->setObjectName(QStringLiteral("ui_help_viewer"));
    }
    // A window outside the modal dialog in front would take no input while it
    // runs: the viewer goes with the dialog that asked for help.
    QWidget* front = QApplication::activeModalWidget();
    if (m_pWindow->parentWidget() != front) m_pWindow->setParent(front, Qt::Window);  // hides it

    const bool readable = m_pWindow->ShowTopic(m_strFile, topic);
    QWidget* asker = Asker(m_pWindow);
    if (asker &&
        (!m_pWindow->isVisible() || m_pWindow->frameGeometry().intersects(asker->frameGeometry())))
        PlaceBeside(asker);
    m_pWindow->show();
    m_pWindow->raise();
    m_pWindow->activateWindow();
    return readable;
}

void HelpViewer::PlaceBeside(QWidget* asker) {
    QScreen* screen = asker->screen() ? asker->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // A window never shown has no frame yet: the asker's, drawn by the same
    // window manager, stands in for it.
    const QSize margins = m_pWindow->isVisible()
                              ? m_pWindow->frameGeometry().size() - m_pWindow->size()
                              : asker->frameGeometry().size() - asker->size();
    const Rect asking = ToRect(asker->frameGeometry());
    const Rect area = ToRect(screen->availableGeometry());
    const QSize frame = m_pWindow->size() + margins;
    const Rect planned = BesideRect(asking, {frame.width(), frame.height()},
                                    kMinWidth + margins.width(), kGap, area);
    m_pWindow->resize(planned.w - margins.width(), planned.h - margins.height());
    // The window's own minimum may have kept it wider than planned.
    const QSize sized = m_pWindow->size() + margins;
    const Rect at = BesideRect(asking, {sized.width(), sized.height()}, sized.width(), kGap, area);
    m_pWindow->move(at.x, at.y);
}

void HelpViewer::Quit() {
    if (m_pWindow) m_pWindow->close();
}

CHelpWindow* HelpViewer::Window() const { return m_pWindow.data(); }

}  // namespace ui
