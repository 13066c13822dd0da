// The help viewer: one window that shows a help file (HTML with one anchor
// per topic number) at a topic, and closes on help-quit.
#pragma once

#include <QPointer>
#include <QString>
#include <QTextBrowser>

namespace ui {

class HelpViewer {
  public:
    HelpViewer() = default;
    ~HelpViewer();
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // Shows file at topic (anchor "topic") in a window that belongs to the modal
    // dialog in front (and closes with it); returns false when the file cannot be read.
    bool Open(const QString& file, int topic);
    // Closes the help window (help-quit); nothing when it is not open.
    void Quit();
    // Returns the help window while it is open, else null.
    QTextBrowser* Window() const;
    // Returns the file last asked for, as the caller named it.
    const QString& Requested() const { return m_strRequested; }
    // Returns the path last opened, as resolved.
    const QString& File() const { return m_strFile; }
    // Returns the topic last opened.
    int Topic() const { return m_nTopic; }
    // Returns where file is found: as given when it exists, else in the
    // program's help folder or beside the program; as given when none has it.
    static QString Resolve(const QString& file);

  private:
    QPointer<QTextBrowser> m_pWindow;
    QString m_strRequested;
    QString m_strFile;
    int m_nTopic = 0;
};

}  // namespace ui
