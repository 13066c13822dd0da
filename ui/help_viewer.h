// The help viewer: one window that shows a help file (HTML with one anchor
// per topic number) at a topic, beside the window that asked for it, and
// closes on help-quit.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include "ui/help_window.h"

namespace ui {

class HelpViewer {
  public:
    HelpViewer() = default;
    ~HelpViewer();
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // Shows file at topic in a window that belongs to the modal dialog in front (and closes
    // with it), beside the window that asked; returns false when the file cannot be read.
    bool Open(const QString& file, int topic);
    // Closes the help window (help-quit); nothing when it is not open.
    void Quit();
    // Returns the help window while it is open, else null.
    CHelpWindow* Window() const;
    // Returns the file last asked for, as the caller named it.
    const QString& Requested() const { return m_strRequested; }
    // Returns the path last opened, as resolved.
    const QString& File() const { return m_strFile; }
    // Returns the topic last opened.
    int Topic() const { return m_nTopic; }
    // Returns where file is found: as given when it is an absolute path that
    // exists, else in the installation's help folder (ZANTIR_HOME/help) or the
    // first of ProgramHelpFolders that holds it; when none has it, the path in
    // the program's help folder. A relative name is never read from the
    // current folder.
    static QString Resolve(const QString& file);
    // Returns the folders of the program's own help files for a program in
    // programDir, in order: its help folder and itself (the build folder, the
    // demo), then the installed layout's share/zanrecover/help, reached from
    // bin/ or from the program's library folder lib/zanrecover.
    static QStringList ProgramHelpFolders(const QString& programDir);

  private:
    // Puts the window beside asker, inside asker's screen.
    void PlaceBeside(QWidget* asker);

    QPointer<CHelpWindow> m_pWindow;
    QString m_strRequested;
    QString m_strFile;
    int m_nTopic = 0;
};

}  // namespace ui
