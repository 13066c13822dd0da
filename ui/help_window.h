// The help viewer's window: one topic of a help file a page, titled with the
// application title and the topic's heading, with Back and Forward through
// the topics seen and a contents list of the file's topics. Esc and Ctrl+W
// close it.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "ui/help_file.h"

class QComboBox;
class QPushButton;
class QTextBrowser;
class QUrl;

namespace ui {

class CHelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit CHelpWindow(QWidget* parent = nullptr);
    ~CHelpWindow() override;

    // Shows topic of file (read again when it is another file than the one shown) as the
    // newest page of the history; returns false when the file cannot be read.
    bool ShowTopic(const QString& file, int topic);
    // Shows the page before the one shown; returns false when there is none.
    bool Back();
    // Shows the page after the one shown; returns false when there is none.
    bool Forward();

    // Returns the file shown.
    const QString& CurrentFile() const { return m_strFile; }
    // Returns the topic asked for last (shown, or missing from the file).
    int CurrentTopic() const { return m_nTopic; }
    // Returns the heading of the page shown.
    const QString& CurrentHeading() const { return m_strHeading; }
    // Returns the page view.
    QTextBrowser* Page() const { return m_pPage; }
    // Returns the contents list: one entry per topic of the file, in file order.
    QComboBox* Contents() const { return m_pContents; }
    // Return the Back and Forward buttons.
    QPushButton* BackButton() const { return m_pBack; }
    QPushButton* ForwardButton() const { return m_pForward; }

  private:
    struct Place {
        QString file;
        int topic;
    };

    // Shows place without touching the history; returns false when its file cannot be read.
    bool Display(const Place& place);
    // Reads file when it is not the one shown; returns false when it cannot be read.
    bool Load(const QString& file);
    void FillContents();
    void UpdateButtons();
    void OnContentsChosen(int index);
    void OnLink(const QUrl& url);

    QTextBrowser* m_pPage;
    QComboBox* m_pContents;
    QPushButton* m_pBack;
    QPushButton* m_pForward;
    std::optional<HelpFile> m_help;  // the file shown, when readable
    QString m_strFile;
    int m_nTopic = 0;
    QString m_strHeading;
    std::vector<Place> m_history;
    std::size_t m_nPlace = 0;  // index of the page shown in m_history
};

}  // namespace ui
