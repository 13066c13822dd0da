// F1 becomes command 101 of the dialog in front, once per press, and only
// without Shift, Ctrl or Alt.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "app/recovery_app.h"
#include "tests/app/started_app_test.h"
#include "tests/support/dialog_harness.h"
#include "ui/message_box.h"
#include "ui/resource_ids.h"

namespace {

// Counts the help commands that reach a dialog, which its notify table routes to OnHelp. One test
// hands made-up key events straight to the application's message filter; the other presses keys in
// a running modal dialog, where the events travel the normal way. Both register the dialog as main
// window, because the filter leaves F1 alone without one, and take the registration back before
// the local dialog object is destroyed.
class HelpCountingDlg : public ui::CDialog {
  public:
    HelpCountingDlg() : CDialog(ids::kDlgMain) {
        // Static, so the table still exists after the constructor has returned.
        static constexpr ui::NotifyEntry<HelpCountingDlg> kTable[] = {
            {ui::Notify::kClicked, ids::kIdHelp, &HelpCountingDlg::OnHelp},
        };
        SetNotifyTable<HelpCountingDlg>(kTable);
    }
    int helps = 0;

  private:
    void OnHelp() { ++helps; }
};

class HelpKeyTest : public apptest::StartedAppTest {};

TEST_F(HelpKeyTest, FilterDecidesByKeyRepeatModifiersAndMainWindow) {
    // The defaults describe an event that is to be ignored. A row names what differs, so the row
    // without a main window simply leaves that field out.
    struct Case {
        const char* name = "";
        int code = 0;
        bool mainWindow = false;
        QEvent::Type type = QEvent::None;
        Qt::Key key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        bool autoRepeat = false;
        bool consumed = false;
    };
    // The first row is the plain press that must be consumed; the others change one thing about
    // it. The keypad flag is the one modifier that does not stop F1, since it tells where the key
    // sits and not that another is held.
    const Case cases[] = {
        {.name = "F1",
         .code = ui::kMsgfDialogBox,
         .mainWindow = true,
         .type = QEvent::KeyPress,
         .key = Qt::Key_F1,
         .consumed = true},
        {.name = "F1 repeat",
         .code = ui::kMsgfDialogBox,
         .mainWindow = true,
         .type = QEvent::KeyPress,
         .key = Qt::Key_F1,
         .autoRepeat = true,
         .consumed = false},
        {.name = "Shift+F1",
         .code = ui::kMsgfDialogBox,
         .mainWindow = true,
         .type = QEvent::KeyPress,
         .key = Qt::Key_F1,
         .modifiers = Qt::ShiftModifier,
         .consumed = false},
        {.name = "Ctrl+F1",
         .code = ui::kMsgfDialogBox,
         .mainWindow = true,
         .type = QEvent::KeyPress,
         .key = Qt::Key_F1,
         .modifiers = Qt::ControlModifier,
         .consumed = false},
        {.name = "Alt+F1",
         .code = ui::kMsgfDialogBox,
         .mainWindow = true,
         .type = QEvent::KeyPress,
         .key = Qt::Key_F1,
         .modifiers = Qt::AltModifier,
         .consumed = false},
        {.name = "keypad F1",
         .code = ui::kMsgfDialogBox,
         .mainWindow = true,
         .type = QEvent::KeyPress,
         .key = Qt::Key_F1,
         .modifiers = Qt::KeypadModifier,
         .consumed = true},
        {.name = "F1 released",
         .code = ui::kMsgfDialogBox,
         .mainWindow = true,
         .type = QEvent::KeyRelease,
         .key = Qt::Key_F1,
         .consumed = false},
        {.name = "F2",
         .code = ui::kMsgfDialogBox,
         .mainWindow = true,
         .type = QEvent::KeyPress,
         .key = Qt::Key_F2,
         .consumed = false},
        {.name = "no main window",
         .code = ui::kMsgfDialogBox,
         .type = QEvent::KeyPress,
         .key = Qt::Key_F1,
         .consumed = false},
        {.name = "not a dialog loop",
         .code = 2,
         .mainWindow = true,
         .type = QEvent::KeyPress,
         .key = Qt::Key_F1,
         .consumed = false},
    };
    HelpCountingDlg dlg;
    // Creating the dialog without running it gives the filter a real control as target while the
    // test keeps hold of the events.
    ASSERT_TRUE(dlg.Create());
    for (const Case& c : cases) {
        app.SetMainWindow(c.mainWindow ? &dlg : nullptr);
        // Reset per row, so that the count below belongs to this event alone.
        dlg.helps = 0;
        QKeyEvent event(c.type, c.key, c.modifiers, QString(), c.autoRepeat);
        // The result and the count are checked separately: a key swallowed without a command
        // fails, and so does a command sent for a key that is then passed on.
        EXPECT_EQ(app.ProcessMessageFilter(c.code, dlg.GetDlgItem(1), &event), c.consumed)
            << c.name;
        EXPECT_EQ(dlg.helps, c.consumed ? 1 : 0) << c.name;
    }
    app.SetMainWindow(nullptr);
    dlg.EndDialog(2);
}

TEST_F(HelpKeyTest, HeldF1InTheModalDialogSendsHelpOnce) {
    HelpCountingDlg dlg;
    app.SetMainWindow(&dlg);
    // Stays -1 if the message box does not appear, which the last check then reports.
    int helpsWithBoxInFront = -1;
    testsupport::WhenDialogAppears(ids::kDlgMain, [&](ui::CDialog* d) {
        QWidget* ok = d->GetDlgItem(1);
        testsupport::PressKey(ok, Qt::Key_F1);
        // One press, three repeats and one press with Shift are five key events, of which the
        // first alone may count.
        for (int i = 0; i < 3; ++i) testsupport::PressKey(ok, Qt::Key_F1, Qt::NoModifier, true);
        testsupport::PressKey(ok, Qt::Key_F1, Qt::ShiftModifier);
        // A message box in front takes F1 without passing it to the dialog behind.
        testsupport::WhenModalAppears([&](QWidget* box) {
            testsupport::PressKey(box, Qt::Key_F1);
            // Read while the box is still in front. A key passed on to the dialog behind would
            // already have made this 2.
            helpsWithBoxInFront = dlg.helps;
            // The box is modal, so without an answer the MessageBox call below would not return
            // and the dialog would stay open.
            testsupport::AnswerMessageBox(ui::kIdOk);
        });
        ui::MessageBox(d, "in front", ui::kMbOk);
        testsupport::Click(d, 1);
    });
    dlg.DoModal();
    app.SetMainWindow(nullptr);
    EXPECT_EQ(dlg.helps, 1);
    EXPECT_EQ(helpsWithBoxInFront, 1);
}

}  // namespace
