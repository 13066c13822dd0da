// Dialogs built from a fixture template: controls by number, the
// notification table, results, modeless runs and one-shot timers.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>

#include "tests/support/dialog_harness.h"
#include "tests/ui/fixture_dialog.h"
#include "ui/application.h"
#include "ui/resource_module.h"

namespace {

using testsupport::ActiveDialog;
using testsupport::Click;
using testsupport::WhenDialogAppears;
using uitest::FixtureDlg;

// Most tests here pass a script to Run, which acts as the user while DoModal blocks; the checks
// after Run then read the dialog's log and result.
class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override { ui::SetResourcePrefix(QStringLiteral(":/fixtures/ui")); }
    void TearDown() override { ui::SetResourcePrefix({}); }

    // Runs the fixture dialog modally, script acting on it once it is up.
    int Run(FixtureDlg& dlg, std::function<void(FixtureDlg&)> script) {
        // The script is copied into the callback, while dlg is held by reference because it
        // outlives the modal run. Only a dialog over template 900 sets it off.
        WhenDialogAppears(900, [&dlg, script](ui::CDialog*) { script(dlg); });
        return dlg.DoModal();
    }

    ui::CApplication app;
    testsupport::DialogWatchdog watchdog;
};

long Count(const std::vector<std::string>& log, const std::string& entry) {
    return std::count(log.begin(), log.end(), entry);
}

TEST_F(DialogTest, ControlsAreFoundByNumber) {
    FixtureDlg dlg;
    int result = Run(dlg, [](FixtureDlg& d) {
        for (int id : {1, 2, 10, 11, 12, 13, 14, 15, 16, 17, 20, 101})
            EXPECT_NE(d.GetDlgItem(id), nullptr) << id;
        EXPECT_EQ(d.GetDlgItem(999), nullptr);
        EXPECT_EQ(ActiveDialog(900), &d);
        EXPECT_EQ(ActiveDialog(901), nullptr);
        EXPECT_EQ(d.windowTitle(), "Fixture dialog");

        d.SetDlgItemText(14, "typed");
        d.SetDlgItemText(17, "label text");
        EXPECT_EQ(d.GetDlgItemText(14), "typed");
        EXPECT_EQ(d.GetDlgItemText(17), "label text");
        EXPECT_EQ(d.GetDlgItemText(999), "");

        d.EnableDlgItem(20, false);
        EXPECT_FALSE(d.IsDlgItemEnabled(20));
        // Click reports false for a disabled control, so the log gets no "action" from it.
        EXPECT_FALSE(Click(&d, 20));
        d.EnableDlgItem(20, true);
        d.ShowDlgItem(17, false);
        EXPECT_TRUE(d.GetDlgItem(17)->isHidden());
        d.ShowDlgItem(17, true);
        EXPECT_FALSE(d.GetDlgItem(17)->isHidden());

        d.CheckDlgButton(13, 1);
        EXPECT_EQ(d.IsDlgButtonChecked(13), 1);
        // A check box has three states here; 2 is neither checked nor unchecked and must be read
        // back as 2.
        d.CheckDlgButton(13, 2);
        EXPECT_EQ(d.IsDlgButtonChecked(13), 2);
        d.CheckDlgButton(13, 0);
        EXPECT_EQ(d.IsDlgButtonChecked(13), 0);
        // Pressing OK ends the run; without it DoModal would wait until the watchdog steps in.
        EXPECT_TRUE(Click(&d, 1));
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Count(dlg.log, "ok"), 1) << "OK of the button box must reach OnOK exactly once";
    EXPECT_EQ(Count(dlg.log, "init"), 1);
}

TEST_F(DialogTest, RadioButtonsExcludeEachOtherOnlyWhenClicked) {
    FixtureDlg dlg;
    Run(dlg, [](FixtureDlg& d) {
        d.CheckRadioButton(10, 12, 10);
        EXPECT_EQ(d.IsDlgButtonChecked(10), 1);
        // A click by the user clears the other buttons of the group, unlike CheckDlgButton further
        // down.
        ASSERT_TRUE(Click(&d, 11));
        EXPECT_EQ(d.IsDlgButtonChecked(10), 0);
        EXPECT_EQ(d.IsDlgButtonChecked(11), 1);
        ASSERT_TRUE(Click(&d, 12));
        EXPECT_EQ(d.IsDlgButtonChecked(11), 0);
        EXPECT_EQ(d.IsDlgButtonChecked(12), 1);
        // The program unchecks a checked radio and checks one without touching the rest.
        d.CheckDlgButton(12, 0);
        // Now no button of the group is checked, a state that an exclusive group in Qt does not
        // allow by itself.
        EXPECT_EQ(d.IsDlgButtonChecked(12), 0);
        d.CheckDlgButton(10, 1);
        d.CheckDlgButton(11, 1);
        EXPECT_EQ(d.IsDlgButtonChecked(10), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(11), 1);
        // Sets the whole range 10 to 12 at once: it clears both buttons checked above and leaves
        // only 12.
        d.CheckRadioButton(10, 12, 12);
        EXPECT_EQ(d.IsDlgButtonChecked(10) + d.IsDlgButtonChecked(11), 0);
        EXPECT_EQ(d.IsDlgButtonChecked(12), 1);
        d.EndDialog(1);
    });
    // Number 10 is bound as well, but only the program changes it, so a count of 1 also shows that
    // CheckRadioButton and CheckDlgButton notify nobody. The click on 12 has no table entry.
    EXPECT_EQ(Count(dlg.log, "radio"), 1) << "only the click on 11 is bound";
}

TEST_F(DialogTest, NotificationTableBindsEachNotification) {
    FixtureDlg dlg;
    Run(dlg, [](FixtureDlg& d) {
        d.Combo(15).AddString("one");
        d.Combo(15).AddString("two");
        d.Combo(15).SetCurSel(0);  // the program's own selection notifies nobody
        EXPECT_TRUE(testsupport::Select(&d, 15, 1));
        EXPECT_TRUE(Click(&d, 20));
        EXPECT_TRUE(testsupport::Type(&d, 14, "ab"));
        d.SetDlgItemText(14, "set");  // an edit field notifies program changes too
        EXPECT_TRUE(testsupport::Type(&d, 16, "x"));
        d.SetDlgItemText(16, "by program");
        EXPECT_TRUE(d.SendCommand(101));
        EXPECT_FALSE(d.SendCommand(555));
        d.EndDialog(1);
    });
    // The three "edit" entries are the keys a and b and then the program's "set". Typing x into
    // combo 16 gives "drop", while the text the program sets there adds nothing. Command 555 is
    // not in the table, so it is refused and leaves no entry.
    const std::vector<std::string> expected = {"init", "list", "action", "edit",
                                               "edit", "edit", "drop",   "help"};
    EXPECT_EQ(dlg.log, expected);
}

TEST_F(DialogTest, EndingGivesTheResult) {
    struct Case {
        const char* how;
        std::function<void(FixtureDlg&)> end;
        int result;
    };
    // Escape and the close box must give the same result as Cancel, 2.
    const Case cases[] = {
        {"OK", [](FixtureDlg& d) { Click(&d, 1); }, 1},
        {"Cancel", [](FixtureDlg& d) { Click(&d, 2); }, 2},
        {"Escape", [](FixtureDlg& d) { testsupport::PressKey(&d, Qt::Key_Escape); }, 2},
        {"close box", [](FixtureDlg& d) { d.close(); }, 2},
        {"EndDialog", [](FixtureDlg& d) { d.EndDialog(7); }, 7},
    };
    for (const Case& c : cases) {
        // Each way of ending gets a new dialog, so no result carries over from the case before.
        FixtureDlg dlg;
        EXPECT_EQ(Run(dlg, c.end), c.result) << c.how;
        EXPECT_FALSE(dlg.isVisible()) << c.how;
    }
}

TEST_F(DialogTest, EndDialogDuringInitReturnsWithoutShowing) {
    FixtureDlg dlg;
    // The result must be kept although the dialog is not up yet. No script is registered, since no
    // window is to appear.
    dlg.init = [](FixtureDlg& d) { d.EndDialog(9); };
    EXPECT_EQ(dlg.DoModal(), 9);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(DialogTest, MissingTemplateOrModuleFailsTheRun) {
    FixtureDlg missing(nullptr, 999);
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_FALSE(missing.Create());
    // Template 900 exists, so from here only the missing prefix can make the run fail.
    ui::SetResourcePrefix({});
    FixtureDlg noModule;
    EXPECT_EQ(noModule.DoModal(), -1);
    EXPECT_EQ(noModule.log.size(), 0u) << "no OnInitDialog without controls";
}

TEST_F(DialogTest, ModelessRunShowsWithoutBlocking) {
    FixtureDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(dlg.isVisible());
    // Create returns with the dialog up and no modal window, so the test goes on and clicks in it
    // directly.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(Click(&dlg, 20));
    dlg.EndDialog(1);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"init", "action"}));
}

TEST_F(DialogTest, OneShotTimersFireOnceAndCanBeKilled) {
    FixtureDlg dlg;
    bool killedWasRunning = false;
    dlg.init = [&](FixtureDlg& d) {
        EXPECT_EQ(d.SetTimer(11778, 1), 11778u);
        // Even with no delay the timer cannot fire before the event loop runs, so KillTimer still
        // finds it running and returns true.
        d.SetTimer(5, 0);
        killedWasRunning = d.KillTimer(5);
        // The delay of 60 against 1 leaves timer 11778 time to fire again if it repeated, so the
        // count of 1 below means something. The fixture ends the dialog with 50 on timer 2.
        d.SetTimer(2, 60);  // ends the dialog
    };
    EXPECT_EQ(dlg.DoModal(), 50);
    // A timer that has fired is no longer running, so there is nothing left to kill.
    bool killAfterFire = dlg.KillTimer(11778);
    EXPECT_TRUE(killedWasRunning);
    EXPECT_FALSE(killAfterFire);
    EXPECT_EQ(Count(dlg.log, "timer 11778"), 1);
    EXPECT_EQ(Count(dlg.log, "timer 5"), 0);
    EXPECT_EQ(Count(dlg.log, "timer 2"), 1);
}

TEST_F(DialogTest, DataExchangeShowsMembersAndValidatesOnOk) {
    std::string name = "abc";
    int checked = 1;
    std::string choice = "typed";
    FixtureDlg dlg;
    // The same function serves both directions: it fills the controls from the variables when the
    // dialog opens and reads them back on OK. The variables are captured by reference and so must
    // outlive the run.
    dlg.exchange = [&](ui::CDataExchange& dx) {
        dx.Text(14, name);
        dx.MaxChars(14, name, 5);
        dx.Check(13, checked);
        dx.CBString(16, choice);
    };
    bool refused = false;
    int result = Run(dlg, [&](FixtureDlg& d) {
        EXPECT_EQ(d.GetDlgItemText(14), "abc");
        EXPECT_EQ(d.IsDlgButtonChecked(13), 1);
        EXPECT_EQ(d.GetDlgItemText(16), "typed");
        auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(14));
        edit->setMaxLength(32767);  // a text longer than the limit, as a preset may be
        // Seven characters against a limit of 5, so OK is refused; "short" has exactly 5 and
        // passes.
        d.SetDlgItemText(14, "toolong");
        Click(&d, 1);
        refused = d.isVisible();
        d.SetDlgItemText(14, "short");
        // The box was checked from the value 1, so one click clears it and OK stores 0.
        Click(&d, 13);
        d.SetDlgItemText(16, "other");
        Click(&d, 1);
    });
    EXPECT_TRUE(refused) << "a text over the limit keeps the dialog open";
    EXPECT_EQ(result, 1);
    EXPECT_EQ(name, "short");
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(choice, "other");
}

// Stands outside the fixture, whose own watchdog would also be watching, so the prefix is set and
// cleared by hand.
TEST(DialogWatchdog, ClosesADialogAFailedScriptLeftOpen) {
    ui::SetResourcePrefix(QStringLiteral(":/fixtures/ui"));
    ui::CApplication app;
    int result = 0;
    // The macro passes only if the block reports this one failure. The watchdog therefore lives
    // inside the block, and its short limit of 20 ends the unanswered dialog quickly.
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::DialogWatchdog watchdog(20);
            FixtureDlg dlg;  // nobody answers it
            result = dlg.DoModal();
        },
        "the watchdog closed a window left open");
    EXPECT_EQ(result, ui::kIdCancel);
    // Here the script waits for a window that never opens, which must be reported too. The
    // watchdog goes out of scope inside the macro, so a failure it raises at its end is still
    // caught.
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::DialogWatchdog watchdog;
            testsupport::WhenDialogAppears(900, [](ui::CDialog*) {});  // never shown
        },
        "never found its window");
    ui::SetResourcePrefix({});
}

}  // namespace
