// Message boxes by string number, the counted busy cursor and the message
// filter of the application object.
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QTextDocument>

#include "tests/support/dialog_harness.h"
#include "tests/ui/fixture_dialog.h"
#include "ui/application.h"
#include "ui/resource_module.h"

namespace {

// Supplies the fixture resources and the title that the message boxes must carry as their caption.
class FrameworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::SetResourcePrefix(QStringLiteral(":/fixtures/ui"));
        app.SetAppName("Fixture Title");
    }
    void TearDown() override { ui::SetResourcePrefix({}); }

    ui::CApplication app;
    testsupport::DialogWatchdog watchdog;
};

// The low four bits of the type choose the buttons: 36 and 292 leave 4, which gives Yes and No,
// while 48, 64 and 0 leave 0. 292 is 36 plus 256, and that added bit moves the default, so Enter
// answers 7 instead of 6.
TEST_F(FrameworkTest, MessageBoxTypesAndAnswers) {
    struct Case {
        unsigned type;
        int click;  // answer clicked, 0 to press Escape, -1 to press Enter
        int expected;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {36, 6, 6, QMessageBox::Question},
        {36, 7, 7, QMessageBox::Question},
        {36, 0, 7, QMessageBox::Question},
        {48, 1, 1, QMessageBox::Warning},
        {64, 1, 1, QMessageBox::Information},
        {0, 1, 1, QMessageBox::NoIcon},
        {36, -1, 6, QMessageBox::Question},
        // No the default: Enter and Escape answer No, Yes only when chosen.
        {292, -1, 7, QMessageBox::Question},
        {292, 0, 7, QMessageBox::Question},
        {292, 6, 6, QMessageBox::Question},
        {292, 7, 7, QMessageBox::Question},
    };
    for (const Case& c : cases) {
        QString caption;
        // No case expects Critical, so a callback that never ran cannot pass the icon check by
        // chance.
        QMessageBox::Icon icon = QMessageBox::Critical;
        bool hasYesNo = false;
        // Registered before ShowMessage, which blocks until the box is answered. The ASSERT inside
        // leaves only the lambda, not the test.
        testsupport::WhenModalAppears([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            icon = box->icon();
            hasYesNo = box->button(QMessageBox::Yes) && box->button(QMessageBox::No);
            if (c.click == 0)
                testsupport::PressKey(box, Qt::Key_Escape);
            else if (c.click == -1)
                testsupport::PressKey(box, Qt::Key_Return);
            else
                EXPECT_TRUE(testsupport::AnswerMessageBox(c.click));
        });
        EXPECT_EQ(ui::ShowMessage(nullptr, 42, c.type), c.expected) << "type " << c.type;
        EXPECT_EQ(caption, "Fixture Title");
        EXPECT_EQ(icon, c.icon) << "type " << c.type;
        EXPECT_EQ(hasYesNo, (c.type & 0xFu) == 4) << "type " << c.type;
    }
}

// Returns true when box shows its text as written, not as markup.
bool ShownAsWritten(const QMessageBox& box) {
    // With AutoText Qt decides by looking at the text, so such a box is plain only when the text
    // does not look like markup. PlainText needs no such test.
    return box.textFormat() == Qt::PlainText ||
           (box.textFormat() == Qt::AutoText && !Qt::mightBeRichText(box.text()));
}

// The second insertion is markup. Rendered as rich text its tags would vanish and the image would
// be looked up, so the box must show every character of it.
TEST_F(FrameworkTest, FormatTextsGetTheirInsertions) {
    const struct {
        const char* insertion;
        const char* text;
    } cases[] = {
        {"/db/usr1zntr.zan", "The saved copy /db/usr1zntr.zan no longer exists."},
        {"<b>x</b><img src=\"/etc/passwd\">",
         "The saved copy <b>x</b><img src=\"/etc/passwd\"> no longer exists."},
    };
    for (const auto& c : cases) {
        QString text;
        bool asWritten = false;
        testsupport::WhenModalAppears([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            text = box->text();
            asWritten = ShownAsWritten(*box);
            EXPECT_TRUE(testsupport::AnswerMessageBox(ui::kIdOk));
        });
        EXPECT_EQ(ui::ShowMessage(nullptr, 16, 48, {c.insertion}), ui::kIdOk);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(asWritten) << c.insertion;
    }
    // The expected text holds a real newline, a real tab and a single backslash, so the escapes
    // have been resolved by the time FormatMessage returns.
    EXPECT_EQ(ui::FormatMessage(7), "line one\nline two\ttab \\ end");
    EXPECT_EQ(ui::FormatMessage(12345), "") << "an absent string is empty";
}

TEST_F(FrameworkTest, BusyCursorCounts) {
    ui::BusyCursor& busy = app.Busy();
    // Answers -1 when no override cursor is set. The arrow has the value 0, so "no override" and
    // "an arrow override" stay distinct.
    auto shape = [] {
        return QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : -1;
    };
    busy.Off();  // an Off without On is ignored
    EXPECT_EQ(busy.Count(), 0);
    EXPECT_EQ(shape(), -1);
    busy.On();
    busy.On();
    busy.Off();
    EXPECT_EQ(busy.Count(), 1);
    EXPECT_EQ(shape(), Qt::WaitCursor) << "on, on, off leaves the hourglass";
    // changeOverrideCursor replaces the top of Qt's cursor stack without pushing. Restore must
    // bring back the wait cursor the same way: an extra push would survive the single Off below
    // and the last checks would fail.
    QGuiApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));  // as a modal window may
    busy.Restore();
    EXPECT_EQ(shape(), Qt::WaitCursor);
    busy.Off();
    EXPECT_EQ(shape(), -1);
    busy.Restore();
    EXPECT_EQ(shape(), -1) << "restore at zero shows the arrow";
}

// Counts the F5 presses that the filter is shown for dialogs, and swallows on demand. While
// consume is set it answers true for every event, not just for F5.
class FilteringApp : public ui::CApplication {
  public:
    int seen = 0;
    bool consume = false;
    bool ProcessMessageFilter(int code, QObject*, QEvent* event) override {
        // The cast comes before the type is known, so key may be read only after the KeyPress
        // test; the order of the && operands sees to that.
        auto* key = static_cast<QKeyEvent*>(event);
        if (code == ui::kMsgfDialogBox && event->type() == QEvent::KeyPress &&
            key->key() == Qt::Key_F5)
            ++seen;
        return consume;
    }
};

// The same key goes to a dialog's control and to a widget outside any dialog, and only the first
// may be counted, so seen ends at 1.
TEST(MessageFilter, ConsultedForKeysInDialogsOnly) {
    ui::SetResourcePrefix(QStringLiteral(":/fixtures/ui"));
    // The application must exist before any widget is made, so app is declared ahead of dlg and
    // plain.
    FilteringApp app;
    uitest::FixtureDlg dlg;
    ASSERT_TRUE(dlg.Create());
    QWidget plain;
    testsupport::PressKey(dlg.GetDlgItem(14), Qt::Key_F5);
    testsupport::PressKey(&plain, Qt::Key_F5);
    EXPECT_EQ(app.seen, 1);

    app.consume = true;  // a consumed key never reaches the control
    auto* edit = dlg.GetDlgItem(14);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // sendEvent delivers before it returns, so the text can be checked at once without running an
    // event loop.
    QCoreApplication::sendEvent(edit, &press);
    EXPECT_EQ(dlg.GetDlgItemText(14), "");
    dlg.EndDialog(2);
    // This test has no fixture, so it clears the prefix itself for the tests that follow.
    ui::SetResourcePrefix({});
}

}  // namespace
