// The database error report and the password prompt.
#include "app/db_error_report.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include "app/db_error_dlg.h"
#include "app/password_dlg.h"
#include "app/recovery_app.h"
#include "tests/app/started_app_test.h"
#include "tests/support/dialog_harness.h"
#include "ui/placement.h"
#include "ui/resource_ids.h"

namespace {

// Checks the error text and the two dialogs through a fake session inside the started application.
// A dialog test first registers a callback with WhenDialogAppears and then makes the call that
// opens the dialog; that call returns when the dialog has closed, so the callback has to press a
// button that ends it. FakeSession notes in mutable members how its const query was called, and
// the table test reads those notes after DbErrorText has returned.
class FakeSession : public ui::DbErrorSource {
  public:
    bool loggedOn = false;
    std::string libraryText;
    mutable std::vector<int> sizesAsked;
    // Stays -1 until the library is asked, so a call that did not come cannot pass for a busy
    // count of 0.
    mutable int busyDuringCall = -1;

    bool IsLoggedOn() const override { return loggedOn; }
    // Cuts the text as a buffer of the given size would: 5000 letters asked for with 1999 give
    // 1999, and a shorter text comes back whole.
    std::string LibraryErrorText(int /*code*/, int size) const override {
        sizesAsked.push_back(size);
        busyDuringCall = ui::App()->Busy().Count();
        return libraryText.substr(0, static_cast<std::size_t>(size));
    }
};

class AppDialogTest : public apptest::StartedAppTest {};

TEST_F(AppDialogTest, ErrorTextByCodeAndSession) {
    struct Case {
        const char* name;
        bool loggedOn;
        int code;
        std::string expected;
        bool asksLibrary;
    };
    // Longer than the size asked for, so the expected 1999 letters show that the limit was passed
    // on and the cut text was used.
    const std::string longText(5000, 'x');
    const Case cases[] = {
        {"9301 logged on", true, 9301, "Fixture: the local instance cannot be started.", false},
        {"9301 without session", false, 9301, "Fixture: the local instance cannot be started.",
         false},
        // Without a session the library's one line says no more than the code.
        {"no session", false, 1034, "Fixture: no session (ZAN-1034)", true},
        {"no padding", false, 7, "Fixture: no session (ZAN-7)", true},
        {"logged on", true, 1157, std::string(1999, 'x'), true},
        // A refused start leaves no session, but the instance's report names the file.
        {"no session, a report of lines", false, 205,
         "ZAN-00205: error in identifying control file\nZAN-00202: control file: '/db/c1.zan'",
         true},
    };
    for (const Case& c : cases) {
        FakeSession session;
        session.loggedOn = c.loggedOn;
        // The 205 row alone gets a text with a line break. Without a session that text is shown in
        // full, while the single long line given to codes 1034 and 7 yields to the short message.
        session.libraryText = c.code == 205 ? c.expected : longText;
        EXPECT_EQ(app::DbErrorText(session, c.code), c.expected) << c.name;
        // Comparing the whole vector checks the number of calls as well as the size: one entry
        // means asked exactly once, an empty vector not asked.
        EXPECT_EQ(session.sizesAsked, c.asksLibrary ? std::vector<int>{1999} : std::vector<int>{})
            << c.name;
        if (c.asksLibrary && c.loggedOn) {
            EXPECT_EQ(session.busyDuringCall, 1) << "busy while the library is asked";
        }
        // The busy count has to be back at 0 on the paths that skip the library too, or the wait
        // state would outlast the report.
        EXPECT_EQ(app.Busy().Count(), 0) << c.name;
    }
}

TEST_F(AppDialogTest, ErrorDialogShowsTextCaptionPlacementAndHelp) {
    struct Case {
        std::optional<std::string> helpTools;
        std::string helpFile;
    };
    // With the variable unset the help file is the bare name; with a directory in it the name is
    // appended after a slash.
    const Case cases[] = {{std::nullopt, "zan.hlp"},
                          {"/opt/zantir/help", "/opt/zantir/help/zan.hlp"}};
    for (const Case& c : cases) {
        env.SetEnv("MSHELP_TOOLS", c.helpTools);
        FakeSession session;
        testsupport::WhenDialogAppears(ids::kDlgDbError, [&](ui::CDialog* d) {
            EXPECT_EQ(d->GetDlgItemText(4003), "Fixture: no session (ZAN-1034)");
            EXPECT_EQ(d->windowTitle(), "Test US");
            EXPECT_FALSE(qobject_cast<QLabel*>(d->GetDlgItem(4004))->pixmap().isNull());
            QRect screen = d->screen()->geometry();
            // The expected place is worked out from the dialog's real size, so the check does not
            // depend on fonts or screen.
            ui::Point at =
                ui::CenterHighPosition(screen.width(), screen.height(), d->width(), d->height());
            EXPECT_EQ(d->pos(), QPoint(at.x, at.y));
            EXPECT_TRUE(testsupport::Click(d, 4002));
            EXPECT_EQ(app.Help().Requested().toStdString(), c.helpFile);
            EXPECT_EQ(app.Help().Topic(), 1034);
            // The help opened by the button must be gone first, otherwise its window would satisfy
            // the F1 check below.
            app.Help().Quit();
            // F1, the help command of every dialog, opens the error's help too.
            ASSERT_TRUE(!app.Help().Window() || !app.Help().Window()->isVisible());
            // F1 is turned into the help command for the registered main window. The registration
            // is taken back right after the key press, before this dialog closes.
            app.SetMainWindow(d);
            testsupport::PressKey(d->GetDlgItem(1), Qt::Key_F1);
            app.SetMainWindow(nullptr);
            ASSERT_NE(app.Help().Window(), nullptr);
            EXPECT_TRUE(app.Help().Window()->isVisible()) << "F1 opened the help";
            EXPECT_EQ(app.Help().Topic(), 1034);
            app.Help().Quit();
            EXPECT_TRUE(testsupport::Click(d, 1));
        });
        app.User().ShowDbError(session, 1034, nullptr);
        EXPECT_EQ(watchdog.Closed(), 0);
    }
}

TEST_F(AppDialogTest, ErrorTextIsShownAsPlainText) {
    FakeSession session;
    session.loggedOn = true;
    // The tags matter: a QLabel left to detect the format itself could take this text for rich
    // text and swallow them.
    session.libraryText = "ZAN-01157: cannot identify data file 3 - <b>file</b> not found";
    testsupport::WhenDialogAppears(ids::kDlgDbError, [&](ui::CDialog* d) {
        auto* label = qobject_cast<QLabel*>(d->GetDlgItem(4003));
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text().toStdString(), session.libraryText);
        testsupport::Click(d, 1);
    });
    app.User().ShowDbError(session, 1157, nullptr);
}

TEST_F(AppDialogTest, PasswordPromptLimitsHidesAndReturns) {
    std::string password = "preset";
    QString shownPreset;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    testsupport::WhenDialogAppears(ids::kDlgPassword, [&](ui::CDialog* d) {
        auto* edit = qobject_cast<QLineEdit*>(d->GetDlgItem(114));
        shownPreset = edit->text();
        echo = edit->echoMode();
        // The preset's 6 letters would leave room for 24 of the 30; an emptied field lets the
        // limit show at the 31st letter.
        edit->clear();
        EXPECT_TRUE(testsupport::Type(d, 114, QString(31, 'p')));
        EXPECT_EQ(edit->text().size(), 30) << "the 31st character cannot be typed";
        EXPECT_TRUE(testsupport::Click(d, 101));
        EXPECT_TRUE(testsupport::Click(d, 1));
    });
    EXPECT_TRUE(app.User().PromptPassword(nullptr, password));
    EXPECT_EQ(shownPreset, "preset");
    EXPECT_EQ(echo, QLineEdit::Password);
    // The caller's string is replaced as a whole: nothing of the preset is left in front of the 30
    // letters.
    EXPECT_EQ(password, std::string(30, 'p'));
    EXPECT_EQ(app.Help().Requested().toStdString(), app.HelpFile());
    EXPECT_EQ(app.Help().Topic(), ids::kHelpPassword);
    app.Help().Quit();

    testsupport::WhenDialogAppears(ids::kDlgPassword, [](ui::CDialog* d) {
        testsupport::Type(d, 114, "typed");
        testsupport::Click(d, 2);
    });
    // The callback types into the field before it presses button 2, so an unchanged string shows
    // that the typed text was not copied back.
    std::string kept = "kept";
    EXPECT_FALSE(app.User().PromptPassword(nullptr, kept));
    EXPECT_EQ(kept, "kept") << "Cancel leaves the password as it was";
}

}  // namespace
