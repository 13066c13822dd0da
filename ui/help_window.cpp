/*
 * Shows help topics in a text browser with a contents list and a Back and Forward history.
 * ShowTopic records a place in the history, and Back and Forward move along it; all three end in
 * Display, which loads the file if needed, fills the page and brings title, list and buttons into
 * line. Links and the contents list go through ShowTopic too, so Back can return from them.
 */
#include "ui/help_window.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/application.h"

namespace ui {

// Qt::Window keeps this a separate window even when it has a parent. The child widgets are deleted
// with it.
CHelpWindow::CHelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_pPage(new QTextBrowser(this)),
      m_pContents(new QComboBox(this)),
      m_pBack(new QPushButton(QStringLiteral("&Back"), this)),
      m_pForward(new QPushButton(QStringLiteral("&Forward"), this)) {
    auto* contentsLabel = new QLabel(QStringLiteral("&Contents:"), this);
    contentsLabel->setBuddy(m_pContents);
    // Narrow enough to stand beside a dialog on a small screen.
    m_pContents->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Under this policy the list's width follows from these eight characters, not from the longest
    // heading.
    m_pContents->setMinimumContentsLength(8);
    m_pContents->setMaxVisibleItems(20);
    m_pBack->setAutoDefault(false);
    m_pForward->setAutoDefault(false);

    auto* contents = new QHBoxLayout;
    contents->addWidget(contentsLabel);
    contents->addWidget(m_pContents, 1);
    auto* moves = new QHBoxLayout;
    moves->addWidget(m_pBack);
    moves->addWidget(m_pForward);
    moves->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(contents);
    layout->addLayout(moves);
    layout->addWidget(m_pPage, 1);

    // Links are followed here: a topic number goes to that topic, nothing leaves the file.
    m_pPage->setOpenLinks(false);
    m_pPage->setOpenExternalLinks(false);
    connect(m_pPage, &QTextBrowser::anchorClicked, this, &CHelpWindow::OnLink);
    connect(m_pContents, &QComboBox::activated, this, &CHelpWindow::OnContentsChosen);
    connect(m_pBack, &QPushButton::clicked, this, &CHelpWindow::Back);
    connect(m_pForward, &QPushButton::clicked, this, &CHelpWindow::Forward);

    // Without a window manager the keyboard is the only way to close it.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    connect(new QShortcut(QKeySequence::Back, this), &QShortcut::activated, this,
            &CHelpWindow::Back);
    connect(new QShortcut(QKeySequence::Forward, this), &QShortcut::activated, this,
            &CHelpWindow::Forward);

    resize(460, 520);
    // Focus given to the window goes to the page, so the keyboard scrolls the text at once.
    setFocusProxy(m_pPage);
    UpdateButtons();
}

CHelpWindow::~CHelpWindow() = default;

// Asking for the place already shown displays it again without a new history entry. After topics
// 1, 2 and 3 and one Back, m_nPlace is 1; showing 4 then cuts the history to two entries and
// leaves 1, 2, 4 with m_nPlace at 2.
bool CHelpWindow::ShowTopic(const QString& file, int topic) {
    const Place place{file, topic};
    if (!m_history.empty()) {
        const Place& shown = m_history[m_nPlace];
        if (shown.file == file && shown.topic == topic) return Display(place);
        m_history.resize(m_nPlace + 1);  // a new page drops the pages after the one shown
    }
    m_history.push_back(place);
    m_nPlace = m_history.size() - 1;
    return Display(place);
}

// The result tells whether the window moved to another place, not whether its file could be read.
bool CHelpWindow::Back() {
    if (m_history.empty() || m_nPlace == 0) return false;
    --m_nPlace;
    Display(m_history[m_nPlace]);
    return true;
}

bool CHelpWindow::Forward() {
    if (m_nPlace + 1 >= m_history.size()) return false;
    ++m_nPlace;
    Display(m_history[m_nPlace]);
    return true;
}

// A file already loaded is not read again, even if it has changed on disk. After a failed read
// m_help is empty, so the next call for the same file tries again.
bool CHelpWindow::Load(const QString& file) {
    if (file == m_strFile && m_help) return true;
    m_strFile = file;
    m_help = HelpFile::Read(file);
    // Must follow the assignment to m_help, from which the list is built; after a failed read it
    // leaves the list empty.
    FillContents();
    return m_help.has_value();
}

// Leaves the history as it is, so Back and Forward can use it after moving m_nPlace. A missing
// topic still returns true; only an unreadable file returns false.
bool CHelpWindow::Display(const Place& place) {
    const bool readable = Load(place.file);
    m_nTopic = place.topic;
    // Points into m_help, so the file has to be loaded first.
    const HelpTopic* topic = readable ? m_help->Find(place.topic) : nullptr;
    if (topic) {
        m_pPage->setHtml(m_help->Page(topic->html));
        m_strHeading = topic->heading;
    } else if (readable) {
        // What the file says in general, under a line naming what is missing.
        m_pPage->setHtml(m_help->Page(
            QStringLiteral("<p><i>Topic %1 is not in this help file.</i></p>").arg(place.topic) +
            m_help->Preface()));
        m_strHeading = QStringLiteral("Help");
    } else {
        m_pPage->setPlainText(QStringLiteral("The help file %1 cannot be opened.").arg(place.file));
        m_strHeading = QFileInfo(place.file).fileName();
    }
    setWindowTitle(QStringLiteral("%1 - %2").arg(AppTitle(), m_strHeading));

    QSignalBlocker quiet(m_pContents);
    // Topic numbers are never negative, so looking for -1 finds no entry and the list shows none
    // as chosen.
    m_pContents->setCurrentIndex(m_pContents->findData(topic ? topic->number : -1));
    UpdateButtons();
    return readable;
}

void CHelpWindow::FillContents() {
    QSignalBlocker quiet(m_pContents);
    m_pContents->clear();
    if (!m_help) return;
    for (const HelpTopic& topic : m_help->Topics())
        m_pContents->addItem(topic.heading, topic.number);
}

void CHelpWindow::UpdateButtons() {
    m_pBack->setEnabled(!m_history.empty() && m_nPlace > 0);
    m_pForward->setEnabled(m_nPlace + 1 < m_history.size());
}

void CHelpWindow::OnContentsChosen(int index) {
    if (index < 0) return;
    ShowTopic(m_strFile, m_pContents->itemData(index).toInt());
}

// Only a numeric fragment is followed: "#1080" goes to topic 1080, "#intro" does nothing. A link
// that names a file must match the current one by file name; its folder is not compared, and the
// topic is taken from the file already open.
void CHelpWindow::OnLink(const QUrl& url) {
    bool number = false;
    const int topic = url.fragment().toInt(&number);
    const QString path = url.path();
    const bool sameFile =
        path.isEmpty() || QFileInfo(path).fileName() == QFileInfo(m_strFile).fileName();
    if (number && sameFile) ShowTopic(m_strFile, topic);
}

}  // namespace ui
