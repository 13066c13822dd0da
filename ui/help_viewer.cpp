#include "ui/help_viewer.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>

namespace ui {

HelpViewer::~HelpViewer() { delete m_pWindow.data(); }

QString HelpViewer::Resolve(const QString& file) {
    QFileInfo given(file);
    if (given.exists()) return file;
    // An installation's help folder may be empty: the program's own copies
    // beside it serve instead.
    const QString name = given.fileName();
    if (name.isEmpty()) return file;
    const QString programDir = QCoreApplication::applicationDirPath();
    for (const QString& dir : {programDir + QStringLiteral("/help"), programDir}) {
        QString candidate = dir + QLatin1Char('/') + name;
        if (QFileInfo::exists(candidate)) return candidate;
    }
    return file;
}

bool HelpViewer::Open(const QString& file, int topic) {
    m_strRequested = file;
    m_strFile = Resolve(file);
    m_nTopic = topic;
    if (!m_pWindow) {
        m_pWindow = new QTextBrowser;  // deleted by the destructor or on close
        m_pWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_pWindow->setObjectName(QStringLiteral("ui_help_viewer"));
        m_pWindow->resize(640, 480);
    }
    // A window outside the modal dialog in front would take no input while it
    // runs: the viewer goes with the dialog that asked for help.
    QWidget* front = QApplication::activeModalWidget();
    if (m_pWindow->parentWidget() != front) m_pWindow->setParent(front, Qt::Window);
    m_pWindow->setWindowTitle(QFileInfo(m_strFile).fileName());
    bool readable = QFileInfo(m_strFile).isReadable();
    if (readable) {
        QUrl url = QUrl::fromLocalFile(QFileInfo(m_strFile).absoluteFilePath());
        url.setFragment(QString::number(topic));
        m_pWindow->setSource(url, QTextDocument::HtmlResource);
    } else {
        m_pWindow->setPlainText(
            QStringLiteral("The help file %1 cannot be opened.").arg(m_strFile));
    }
    m_pWindow->show();
    m_pWindow->raise();
    return readable;
}

void HelpViewer::Quit() {
    if (m_pWindow) m_pWindow->close();
}

QTextBrowser* HelpViewer::Window() const { return m_pWindow.data(); }

}  // namespace ui
