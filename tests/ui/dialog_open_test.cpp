// How a dialog opens: centred over its owner unless it placed itself, the
// focus on its first control with an edit box's text selected, and painted
// on request before a long call.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <cstdlib>

#include "tests/support/dialog_harness.h"
#include "tests/ui/fixture_dialog.h"
#include "ui/application.h"
#include "ui/resource_module.h"

namespace {

using uitest::FixtureDlg;

// Opens dialogs modally and looks at them from a script that runs while they are up. The members
// are built in order, so the application exists before the watchdog and outlives it.
class DialogOpenTest : public ::testing::Test {
  protected:
    void SetUp() override { ui::SetResourcePrefix(QStringLiteral(":/fixtures/ui")); }
    void TearDown() override {
        // The main window is a widget local to a test, so its pointer must not stay set for later.
        app.SetMainWindow(nullptr);
        ui::SetResourcePrefix({});
    }

    // Runs dlg modally; returns its frame as it stood when it was up.
    QRect OpenedFrame(FixtureDlg& dlg) {
        QRect frame;
        // The script has to be registered before DoModal, which does not return until the script
        // ends the dialog. The frame is read before EndDialog, while the window is still up.
        testsupport::WhenDialogAppears(dlg.TemplateId(), [&frame](ui::CDialog* d) {
            frame = d->frameGeometry();
            d->EndDialog(1);
        });
        dlg.DoModal();
        return frame;
    }

    ui::CApplication app;
    // Closes a dialog that no script ended and fails the test, which would otherwise stay in
    // DoModal.
    testsupport::DialogWatchdog watchdog;
};

// The available geometry leaves out panels and task bars, unlike the full screen rectangle.
QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST_F(DialogOpenTest, OpensCentredOverItsOwner) {
    enum class Owner { kParent, kMainWindow, kNone };
    struct Case {
        const char* name;
        Owner owner;
        QRect ownerAt;
    };
    const Case cases[] = {
        {"over its parent", Owner::kParent, {150, 90, 600, 400}},
        {"over the main window when it has no parent", Owner::kMainWindow, {40, 30, 500, 300}},
        {"over the screen without either", Owner::kNone, {}},
    };
    for (const Case& c : cases) {
        QWidget owner;
        owner.setGeometry(c.ownerAt);
        // In the case without an owner this widget stays hidden and is passed to nobody, so the
        // dialog has only the screen to go by.
        if (c.owner != Owner::kNone) owner.show();
        if (c.owner == Owner::kMainWindow) app.SetMainWindow(&owner);
        FixtureDlg dlg(c.owner == Owner::kParent ? &owner : nullptr);
        const QRect frame = OpenedFrame(dlg);
        // Cleared before owner goes out of scope at the end of this round.
        app.SetMainWindow(nullptr);

        const QRect under = c.owner == Owner::kNone ? WorkArea() : owner.frameGeometry();
        const QPoint off = frame.center() - under.center();
        // Before its first showing a window's frame is known only from its owner's.
        const QSize unknownFrame =
            c.owner == Owner::kNone ? (frame.size() - dlg.size()) / 2 : QSize(0, 0);
        // One pixel allows for rounding when sizes are odd. Without an owner, half the frame's
        // extra size is added: a frame 12 pixels wider than its dialog allows 6 more, so 7 in all.
        EXPECT_LE(std::abs(off.x()), 1 + unknownFrame.width()) << c.name;
        EXPECT_LE(std::abs(off.y()), 1 + unknownFrame.height()) << c.name;
        EXPECT_NE(frame.topLeft(), QPoint(0, 0)) << c.name;
    }
}

TEST_F(DialogOpenTest, StaysOnScreenBesideAnOwnerAtTheEdge) {
    const QRect area = WorkArea();
    QWidget owner;
    // The owner reaches 49 pixels past the right edge and 39 past the bottom. Its centre lies
    // about 50 pixels inside the right edge, so a dialog wider than about 100 would cross it if
    // merely centred.
    owner.setGeometry(area.right() - 150, area.bottom() - 80, 200, 120);
    owner.show();
    FixtureDlg dlg(&owner);
    const QRect frame = OpenedFrame(dlg);
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y();
}

TEST_F(DialogOpenTest, ADialogThatPlacesItselfKeepsItsPlace) {
    QWidget owner;
    owner.setGeometry(150, 90, 600, 400);
    owner.show();
    FixtureDlg dlg(&owner);
    // The move happens inside OnInitDialog, before the dialog is shown, so the centring has to
    // notice it and stand back.
    dlg.init = [](FixtureDlg& d) { d.move(5, 7); };
    EXPECT_EQ(OpenedFrame(dlg).topLeft(), QPoint(5, 7));
}

TEST_F(DialogOpenTest, FirstControlGetsTheFocusWithItsTextSelected) {
    struct Case {
        const char* name;
        int templateId;
        std::function<void(FixtureDlg&)> prepare;
        int focused;       // control that has the focus when the dialog is up
        QString selected;  // the text selected in it ("" for none)
    };
    // With template 901 the focus moves on as controls are disabled: 30 first, then 31, then the
    // default button 1. With 900 it goes to radio button 10, or to 11 when that is the checked one
    // of the group.
    const Case cases[] = {
        {"edit box", 901, [](FixtureDlg&) {}, 30, "wrong text"},
        {"drop-down combo", 901, [](FixtureDlg& d) { d.EnableDlgItem(30, false); }, 31,
         "typed name"},
        {"the default button rather than another push button", 901,
         [](FixtureDlg& d) {
             d.EnableDlgItem(30, false);
             d.EnableDlgItem(31, false);
         },
         1, ""},
        {"first radio button", 900, [](FixtureDlg&) {}, 10, ""},
        {"checked radio button of the group", 900,
         [](FixtureDlg& d) { d.CheckRadioButton(10, 12, 11); }, 11, ""},
    };
    for (const Case& c : cases) {
        FixtureDlg dlg(nullptr, c.templateId);
        dlg.init = [&c](FixtureDlg& d) {
            // Looking the controls up first lets one init serve both templates. The texts are set
            // before prepare runs.
            if (d.GetDlgItem(30)) d.SetDlgItemText(30, "wrong text");
            if (d.GetDlgItem(31)) d.SetDlgItemText(31, "typed name");
            c.prepare(d);
        };
        QWidget* focus = nullptr;
        QWidget* expected = nullptr;
        QString selected;
        testsupport::WhenDialogAppears(c.templateId, [&](ui::CDialog* d) {
            // focusWidget gives the child chosen for the focus even when the window itself is not
            // active, which a test run cannot count on.
            focus = d->focusWidget();
            expected = d->GetDlgItem(c.focused);
            // Only a line edit or an editable combo box can have selected text; for other controls
            // selected stays empty, as the table expects.
            if (auto* edit = qobject_cast<QLineEdit*>(expected)) selected = edit->selectedText();
            if (auto* combo = qobject_cast<QComboBox*>(expected); combo && combo->lineEdit())
                selected = combo->lineEdit()->selectedText();
            d->EndDialog(1);
        });
        dlg.DoModal();
        // Stops here on null, since the next check calls a method on expected.
        ASSERT_NE(expected, nullptr) << c.name;
        // In an editable combo box the inner line edit may hold the focus, so a child of the
        // expected control counts too.
        EXPECT_TRUE(focus == expected || expected->isAncestorOf(focus)) << c.name;
        EXPECT_EQ(selected, c.selected) << c.name;
    }
}

TEST_F(DialogOpenTest, TypingIntoTheFirstEditBoxReplacesItsText) {
    FixtureDlg dlg(nullptr, 901);
    dlg.init = [](FixtureDlg& d) { d.SetDlgItemText(30, "wrong"); };
    QString typed;
    testsupport::WhenDialogAppears(901, [&](ui::CDialog* d) {
        // The keys replace "wrong" only because opening the dialog selected it; otherwise the old
        // text would remain beside the new.
        testsupport::Type(d, 30, "right");
        typed = d->GetDlgItemText(30);
        d->EndDialog(1);
    });
    dlg.DoModal();
    EXPECT_EQ(typed, "right");
}

TEST_F(DialogOpenTest, FocusSetByTheDialogItselfIsLeftAlone) {
    FixtureDlg dlg;
    // False from OnInitDialog says that the dialog has set the focus itself, so control 20 must
    // keep it.
    dlg.initResult = false;
    dlg.init = [](FixtureDlg& d) { d.GetDlgItem(20)->setFocus(); };
    QWidget* focus = nullptr;
    testsupport::WhenDialogAppears(900, [&](ui::CDialog* d) {
        focus = d->focusWidget();
        d->EndDialog(1);
    });
    dlg.DoModal();
    EXPECT_EQ(focus, dlg.GetDlgItem(20));
}

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // False passes the event on, so the widget still paints itself.
        return false;
    }
};

TEST_F(DialogOpenTest, UpdateWindowPaintsWithoutTheEventLoop) {
    FixtureDlg dlg;
    EXPECT_FALSE(dlg.UpdateWindow()) << "a dialog not shown cannot be painted";
    // Declared after dlg and so destroyed first; Qt drops an event filter when its object is
    // destroyed.
    PaintCounter counter;
    ASSERT_TRUE(dlg.Create());
    dlg.installEventFilter(&counter);
    // Showing a widget only schedules its painting, and no event loop has run since Create. The
    // paint counted after UpdateWindow must therefore come from that call itself.
    ASSERT_EQ(counter.paints, 0) << "painting waits for the event loop";
    EXPECT_TRUE(dlg.UpdateWindow());
    EXPECT_GE(counter.paints, 1);
    dlg.EndDialog(1);
}

}  // namespace
