// The help viewer: a help file read into its topics, one topic a page at the
// topic asked for, titled with the application title and the topic's
// heading, Back and Forward, the contents list, links between topics, Esc and
// Ctrl+W closing it, and its place beside the window that asked.
#include "ui/help_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>
#include <optional>
#include <string>

#include "tests/support/dialog_harness.h"
#include "tests/support/scoped_env.h"
#include "tests/ui/fixture_dialog.h"
#include "ui/application.h"
#include "ui/help_file.h"
#include "ui/resource_module.h"

namespace {

// Each case pairs markup with the topic numbers and headings that Parse must give in file order,
// and with a word from the preface, the text before the first topic. The inputs run from
// well-formed pages to plain garbage, which must give no topics rather than fail.
TEST(HelpFile, ReadsTopicsFromAnyText) {
    struct Case {
        const char* name;
        const char* html;
        std::vector<int> numbers;
        std::vector<QString> headings;
        QString preface;  // a text the preface holds ("" for an empty one)
    };
    // The expected headings show the rules of parsing: entities are decoded and inner tags
    // dropped, so the 2060 heading reads "It's the password"; a topic with no heading gets one
    // made from its number, as "Topic 7"; and 12345678901 does not fit a 32-bit int, so that
    // anchor is dropped instead of wrapping to another number.
    const Case cases[] = {
        {"topics with headings",
         "<html><head><title>t</title></head><body><p>Intro</p>"
         "<a name=\"1080\" id=\"1080\"></a><h2>Main &amp; more</h2><p>one</p>"
         "<a name=\"2060\" id=\"2060\"></a>\n<h2>It<b>&#x27;s</b> the password</h2>"
         "</body></html>",
         {1080, 2060},
         {"Main & more", "It's the password"},
         "Intro"},
        {"attributes in another order, capitals",
         "<BODY><A ID=\"5\" NAME=\"5\"></A><H1>Five</H1></BODY>",
         {5},
         {"Five"},
         ""},
        {"a topic without a heading",
         "<body><a name=\"7\"></a><p>text</p></body>",
         {7},
         {"Topic 7"},
         ""},
        {"no body element", "<a name=\"3\"></a><h3>Three</h3>", {3}, {"Three"}, ""},
        {"anchors after the body and too long numbers are not topics",
         "<body><a name=\"1\"></a><h2>One</h2><a name=\"12345678901\"></a></body>"
         "<a name=\"2\"></a><h2>Two</h2>",
         {1},
         {"One"},
         ""},
        {"links and other anchors are not topics",
         "<body><p>See <a href=\"#2\">two</a> or <a name=\"x\"></a></p></body>",
         {},
         {},
         "See"},
        {"no markup at all", "\x01\x02 plain \xff garbage <<<>>> <a name=", {}, {}, "plain"},
    };
    for (const Case& c : cases) {
        // fromLatin1 maps each byte to one character, so the bytes 0x01 and 0xff of the last case
        // reach the parser as characters instead of decoding errors.
        const ui::HelpFile help = ui::HelpFile::Parse(QString::fromLatin1(c.html));
        // Numbers and headings are gathered into whole vectors, so a missing, extra or misplaced
        // topic fails one comparison that prints both lists.
        std::vector<int> numbers;
        std::vector<QString> headings;
        for (const ui::HelpTopic& topic : help.Topics()) {
            numbers.push_back(topic.number);
            headings.push_back(topic.heading);
        }
        EXPECT_EQ(numbers, c.numbers) << c.name;
        EXPECT_EQ(headings, c.headings) << c.name;
        // contains("") is true for every string, so an empty preface needs its own check. Trimming
        // lets white space before the first topic pass.
        if (c.preface.isEmpty())
            EXPECT_TRUE(help.Preface().trimmed().isEmpty()) << c.name;
        else
            EXPECT_TRUE(help.Preface().contains(c.preface)) << c.name;
    }
}

// A topic's html must stop at the next topic's anchor, and the last topic's at the closing body
// tag. Page then wraps such a piece with the head of the file, so the charset declared there goes
// with each topic.
TEST(HelpFile, ATopicRunsToTheNextAndKeepsTheFilesHead) {
    const ui::HelpFile help = ui::HelpFile::Parse(
        QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>"
                       "<a name=\"1\"></a><h2>One</h2><p>first text</p>"
                       "<a name=\"2\"></a><h2>Two</h2><p>second text</p></body></html>"));
    // A null answer has to stop the test here, as the next lines dereference it.
    ASSERT_NE(help.Find(1), nullptr);
    EXPECT_TRUE(help.Find(1)->html.contains("first text"));
    EXPECT_FALSE(help.Find(1)->html.contains("second text"));
    EXPECT_FALSE(help.Find(2)->html.contains("</body>"));
    // Find answers null for a number that the file does not have, so callers must test the pointer
    // before using it.
    EXPECT_EQ(help.Find(3), nullptr);
    EXPECT_TRUE(help.Page(help.Find(2)->html).contains("<meta charset=\"utf-8\">"));
    // Read reports a file it cannot open by an empty optional, which differs from a file that was
    // read and has no topics.
    EXPECT_FALSE(ui::HelpFile::Read(QStringLiteral("/no/such/folder/bkhlp.hlp")).has_value());
}

// Gives each test an application and a help file of three topics in a temporary folder. The topics
// stand in the order 1080, 1060, 2060, which is not numeric, so a contents list sorted by number
// would be noticed: index 1 must be topic 1060.
class HelpViewerTest : public ::testing::Test {
  protected:
    // When an ASSERT fails here, the test body is skipped but TearDown still runs, so TearDown
    // must manage with a half-made fixture.
    void SetUp() override {
        ui::SetResourcePrefix(QStringLiteral(":/fixtures/ui"));
        app.SetAppName(QStringLiteral("Fixture Title"));
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("bkhlp.hlp"));
        // out is a local, so leaving SetUp closes it and flushes the buffered text before a test
        // opens the file for reading.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The last topic comes after a long one, far below the top of the file.
        out.write(
            "<html><head><meta charset=\"utf-8\"></head><body><p>About this help.</p>"
            "<a name=\"1080\" id=\"1080\"></a><h2>Main window</h2><p>See "
            "<a href=\"#2060\">the password</a>.</p>");
        for (int i = 0; i < 300; ++i) out.write("<p>A long topic that fills many screens.</p>");
        out.write(
            "<a name=\"1060\" id=\"1060\"></a><h2>Database Files</h2><p>lists</p>"
            "<a name=\"2060\" id=\"2060\"></a><h2>Password</h2><p>type it</p>"
            "</body></html>");
    }
    // The help window is closed first. The main window may have been a local widget of the test
    // body, so app must not keep its pointer, and the resource prefix is set outside the fixture
    // and would carry over into the next test.
    void TearDown() override {
        app.Help().Quit();
        app.SetMainWindow(nullptr);
        ui::SetResourcePrefix({});
    }

    // Returns the text of the page shown.
    QString PageText() { return app.Help().Window()->Page()->toPlainText(); }

    // app comes first because members are destroyed in reverse order: the watchdog and the
    // temporary folder go while the application still exists.
    ui::CApplication app;
    testsupport::DialogWatchdog watchdog;
    QTemporaryDir dir;
    QString file;
};

// One viewer serves all the cases, so each later case also proves that the page before it was
// replaced. The text that must be absent comes from another topic of the same file.
TEST_F(HelpViewerTest, ShowsTheTopicAskedForAsItsOwnPage) {
    struct Case {
        int topic;
        const char* heading;
        const char* notShown;
    };
    const Case cases[] = {
        {2060, "Password", "Main window"},
        {1080, "Main window", "Database Files"},
        {1060, "Database Files", "A long topic"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(app.Help().Open(file, c.topic)) << c.topic;
        ui::CHelpWindow* window = app.Help().Window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(app.Help().Topic(), c.topic);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Fixture Title - ") + c.heading);
        EXPECT_TRUE(PageText().startsWith(c.heading)) << c.topic;
        EXPECT_FALSE(PageText().contains(c.notShown)) << c.topic;
        // Topic 2060 follows 300 filler paragraphs in the file. A scroll value of 0 shows that it
        // was loaded as a page of its own and not reached by scrolling down one long page.
        EXPECT_EQ(window->Page()->verticalScrollBar()->value(), 0) << "the topic is at the top";
        EXPECT_EQ(window->Contents()->currentText(), c.heading);
    }
    // The list keeps the order of the file, 1080, 1060, 2060, although the loop above opened the
    // topics in another order.
    QComboBox* contents = app.Help().Window()->Contents();
    ASSERT_EQ(contents->count(), 3);
    EXPECT_EQ(contents->itemText(0), "Main window");
    EXPECT_EQ(contents->itemText(2), "Password");
}

// The history runs 1080, 2060, then Back to 1080, Forward to 2060 and Back again. Picking 1060
// there drops 2060, leaving 1080 and 1060, so Forward has nowhere to go and Back returns to 1080.
TEST_F(HelpViewerTest, BackForwardContentsAndLinks) {
    app.Help().Open(file, 1080);
    // The pointer is taken once and used to the end, so the test also relies on a second Open
    // reusing the window instead of making a new one.
    ui::CHelpWindow* window = app.Help().Window();
    EXPECT_FALSE(window->BackButton()->isEnabled());
    app.Help().Open(file, 2060);
    EXPECT_TRUE(window->BackButton()->isEnabled());
    EXPECT_FALSE(window->ForwardButton()->isEnabled());

    window->BackButton()->click();
    EXPECT_EQ(window->CurrentTopic(), 1080);
    EXPECT_TRUE(window->ForwardButton()->isEnabled());
    window->ForwardButton()->click();
    EXPECT_EQ(window->CurrentTopic(), 2060);

    window->Back();
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user. The
    // test therefore sets the index and then emits the signal itself.
    window->Contents()->setCurrentIndex(1);
    emit window->Contents()->activated(1);  // as the user picks it
    EXPECT_EQ(window->CurrentTopic(), 1060);
    EXPECT_FALSE(window->Forward()) << "a page chosen drops the pages after the one shown";
    EXPECT_TRUE(window->Back());
    EXPECT_EQ(window->CurrentTopic(), 1080);

    // The signal is emitted directly, which spares the test from finding the link's place on the
    // page.
    emit window->Page()->anchorClicked(QUrl(QStringLiteral("#2060")));
    EXPECT_EQ(window->CurrentTopic(), 2060);
    // The fragment names a topic that exists, so a viewer that read only the fragment and ignored
    // the host would jump to 1080. Staying at 2060 shows that the whole address is looked at.
    emit window->Page()->anchorClicked(QUrl(QStringLiteral("https://example.com/#1080")));
    EXPECT_EQ(window->CurrentTopic(), 2060) << "links out of the file go nowhere";
    EXPECT_EQ(window->windowTitle(), "Fixture Title - Password");
}

// Open answers whether the file could be read, not whether the topic was found. For 4711 it
// returns true, explains on the page, adds the preface and leaves no entry selected in the
// contents list.
TEST_F(HelpViewerTest, AMissingTopicOrFileSaysSo) {
    EXPECT_TRUE(app.Help().Open(file, 4711));
    EXPECT_TRUE(PageText().contains("Topic 4711 is not in this help file"))
        << PageText().toStdString();
    EXPECT_TRUE(PageText().contains("About this help."));
    EXPECT_EQ(app.Help().Window()->Contents()->currentIndex(), -1);

    // A file that cannot be opened gives false, yet the window stays up with a message, and the
    // entries of the file shown before are cleared from the list.
    EXPECT_FALSE(app.Help().Open(dir.filePath("missing.hlp"), 1));
    EXPECT_TRUE(PageText().contains("cannot be opened"));
    EXPECT_EQ(app.Help().Window()->Contents()->count(), 0);
}

// Runs in folder for its life, then goes back.
class InFolder {
  public:
    // The old folder is recorded in the initializer list, before the body changes it. A
    // constructor returns nothing, so the outcome is kept for ok(), which the test asserts before
    // relying on the folder.
    explicit InFolder(const QString& folder) : m_strBefore(QDir::currentPath()) {
        m_bOk = QDir::setCurrent(folder);
    }
    ~InFolder() { (void)QDir::setCurrent(m_strBefore); }  // the test's own folder is still there
    bool ok() const { return m_bOk; }

  private:
    QString m_strBefore;
    bool m_bOk = false;
};

// The current folder holds files with the names that will be asked for, so a lookup that falls
// back to a relative path would find one and open it without any error.
TEST_F(HelpViewerTest, HelpIsNeverTakenFromTheCurrentFolder) {
    // A page planted where the program is started from, with the help file's name.
    QTemporaryDir planted, home;
    ASSERT_TRUE(planted.isValid() && home.isValid());
    for (const char* name : {"bkhlp.hlp", "zan.hlp", "other.hlp"}) {
        QFile out(planted.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(
            "<html><body><a name=\"1080\"></a><h2>Planted</h2><p>PLANTED PAGE</p>"
            "<a name=\"1034\"></a><p>PLANTED PAGE</p></body></html>");
    }
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("help")));
    const QString installed = home.path() + QStringLiteral("/help/zan.hlp");
    // The installed copy comes from the fixture, where topic 1080 is headed "Main window". The
    // planted files have a 1080 as well, so only the text on the page tells which file was opened.
    ASSERT_TRUE(QFile::copy(file, installed));
    const QString programDir = QCoreApplication::applicationDirPath();
    // in is declared after planted and so destroyed before it: the process leaves the folder
    // before QTemporaryDir removes it.
    InFolder in(planted.path());
    ASSERT_TRUE(in.ok());
    testsupport::ScopedEnv env;

    struct Case {
        std::optional<std::string> home;
        QString asked;
        QString found;  // "" when anything but a path in the current folder will do
    } cases[] = {
        // Without a help folder the installation's and the program's own folders are asked.
        {std::nullopt, QStringLiteral("bkhlp.hlp"), {}},
        {std::nullopt, QStringLiteral("other.hlp"), programDir + QStringLiteral("/help/other.hlp")},
        {home.path().toStdString(), QStringLiteral("zan.hlp"), installed},
        {home.path().toStdString(), QStringLiteral("./zan.hlp"), installed},
        {std::string("relative"), QStringLiteral("other.hlp"),
         programDir + QStringLiteral("/help/other.hlp")},
        // A path the caller made from the help folder is taken as it stands.
        {std::nullopt, file, file},
        {std::nullopt, QString(), programDir + QStringLiteral("/help/")},
    };
    // The relative home would itself be looked up under the current folder, so it must be passed
    // over in favour of the program's folder. "./zan.hlp" must find the same installed file as the
    // bare name, and an empty name gives the help folder itself with its closing slash.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.toStdString());
        env.Set("ZANTIR_HOME", c.home);
        const QString resolved = ui::HelpViewer::Resolve(c.asked);
        // Both checks are needed: a relative result would not start with the planted path, yet
        // opening it would still reach the current folder.
        EXPECT_TRUE(QDir::isAbsolutePath(resolved)) << resolved.toStdString();
        EXPECT_FALSE(resolved.startsWith(planted.path())) << resolved.toStdString();
        if (!c.found.isEmpty()) {
            EXPECT_EQ(resolved, c.found);
        }
    }

    // Opened, the planted page never shows.
    env.Set("ZANTIR_HOME", std::nullopt);
    (void)app.Help().Open(QStringLiteral("other.hlp"), 1080);  // the program has no other.hlp
    EXPECT_FALSE(PageText().contains("PLANTED")) << PageText().toStdString();
    EXPECT_TRUE(PageText().contains("cannot be opened")) << PageText().toStdString();
    // With the home folder set, the installed zan.hlp must win over the zan.hlp in the current
    // folder.
    env.Set("ZANTIR_HOME", home.path().toStdString());
    EXPECT_TRUE(app.Help().Open(QStringLiteral("zan.hlp"), 1080));
    EXPECT_TRUE(PageText().contains("Main window")) << PageText().toStdString();
}

// The program's own help: beside it in the build folder and the demo, else
// where the installed layout puts it (PREFIX/bin and PREFIX/share/zanrecover/help).
TEST(HelpViewerFolders, TheProgramsHelpIsBesideItThenInTheInstalledLayout) {
    // The order of the list is the order of preference, so the whole list is compared: the help
    // folder under the program's folder, that folder itself, then share/zanrecover/help under its
    // parent.
    EXPECT_EQ(ui::HelpViewer::ProgramHelpFolders(QStringLiteral("/opt/zr/bin")),
              (QStringList{QStringLiteral("/opt/zr/bin/help"), QStringLiteral("/opt/zr/bin"),
                           QStringLiteral("/opt/zr/share/zanrecover/help")}));
    EXPECT_EQ(ui::HelpViewer::ProgramHelpFolders(QStringLiteral("/usr/bin")).last(),
              QStringLiteral("/usr/share/zanrecover/help"));
    // The window, installed with the language libraries off the PATH.
    for (const char* folder : {"/usr/lib/zanrecover", "/usr/lib/zanrecover/"})
        EXPECT_EQ(ui::HelpViewer::ProgramHelpFolders(QString::fromLatin1(folder)).last(),
                  QStringLiteral("/usr/share/zanrecover/help"))
            << folder;
    // For /usr/lib/zanrecover two levels are dropped, giving /usr. A folder that merely starts
    // with that name is treated like any other and drops one level, giving /usr/lib.
    EXPECT_EQ(ui::HelpViewer::ProgramHelpFolders(QStringLiteral("/usr/lib/zanrecover2")).last(),
              QStringLiteral("/usr/lib/share/zanrecover/help"))
        << "only the program's own library folder is one";
    // A program at the top of the tree still looks in an absolute folder.
    EXPECT_EQ(ui::HelpViewer::ProgramHelpFolders(QString()).last(),
              QStringLiteral("/share/zanrecover/help"));
}

// The keys are sent to the page, a child of the window, because closing has to work while the text
// has the focus.
TEST_F(HelpViewerTest, EscapeAndCtrlWCloseIt) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Esc", Qt::Key_Escape, Qt::NoModifier},
        {"Ctrl+W", Qt::Key_W, Qt::ControlModifier},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(app.Help().Open(file, 1080));
        ui::CHelpWindow* window = app.Help().Window();
        // Qt matches window shortcuts only in the active window, and a test cannot count on the
        // platform to activate it.
        QApplication::setActiveWindow(window);
        QTest::keyClick(window->Page(), c.key, c.modifiers);
        // No event loop runs here, so a window closed with a deferred delete would linger. This
        // deletes it now, after which window may dangle; the check below asks the viewer again and
        // accepts a window that is gone or just hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(!app.Help().Window() || !app.Help().Window()->isVisible()) << c.name;
    }
}

// Covers both kinds of asker: the main window when no dialog is open, then a modal dialog, which
// blocks input to windows that are not its children.
TEST_F(HelpViewerTest, OpensBesideTheWindowThatAsked) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget asker;
    // The asker is small and near the left edge, which leaves the room beside it that the checks
    // below depend on.
    asker.setGeometry(area.x() + 20, area.y() + 40, 300, 200);
    asker.show();
    app.SetMainWindow(&asker);
    ASSERT_TRUE(app.Help().Open(file, 1080));
    const QRect help = app.Help().Window()->frameGeometry();
    EXPECT_FALSE(help.intersects(asker.frameGeometry()));
    EXPECT_TRUE(area.contains(help));
    EXPECT_EQ(help.top(), asker.frameGeometry().top());

    // Asked from a modal dialog, the viewer belongs to it, so that it takes input, and
    // stands beside it.
    uitest::FixtureDlg dlg(&asker);
    // The results are copied out in the callback, because the help window is a child of the dialog
    // and need not outlive it. After DoModal the owner is only compared by address.
    QWidget* owner = nullptr;
    QRect dialogFrame;
    QRect helpFrame;
    // This has to be registered before DoModal, which does not return until the callback ends the
    // dialog.
    testsupport::WhenDialogAppears(900, [&](ui::CDialog* d) {
        app.Help().Open(file, 2060);
        owner = app.Help().Window()->parentWidget();
        dialogFrame = d->frameGeometry();
        helpFrame = app.Help().Window()->frameGeometry();
        // Ending the dialog comes last, since the frames must be read while both windows are on
        // screen.
        d->EndDialog(1);
    });
    dlg.DoModal();
    EXPECT_EQ(owner, &dlg);
    EXPECT_FALSE(helpFrame.intersects(dialogFrame))
        << "dialog " << dialogFrame.x() << "," << dialogFrame.width() << " help " << helpFrame.x()
        << "," << helpFrame.width();
}

}  // namespace
