// The program's own windows on the real language library, as a new user
// meets them: About, Database Files and the password prompt open centred over
// the main window; the password prompt comes back after a refusal saying so,
// with the refused text selected; the error report shows its text beside the
// icon and grows with it; Alt+E presses Defaults; Help opens beside the
// dialog at its topic.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "app/db_error_dlg.h"
#include "app/db_files_dlg.h"
#include "app/password_dlg.h"
#include "app/qt_user_port.h"
#include "tests/support/dialog_harness.h"
#include "tests/support/scripted_user.h"
#include "ui/application.h"
#include "ui/help_viewer.h"
#include "ui/placement.h"
#include "ui/resource_ids.h"
#include "ui/resource_module.h"

namespace {

// Runs the program's dialogs against the real language library, over a main window that is created
// and placed as in the program. The library is the first member and is therefore destroyed last,
// after the windows made from its templates.
class ProgramWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Loading comes before anything else, because the title and the dialog templates below are
        // looked up under the prefix that this library provides.
        ASSERT_TRUE(module.load()) << module.errorString().toStdString();
        ui::SetResourcePrefix(QStringLiteral(":/rstrs"));
        app.SetAppName(ui::Resources().LoadString(57344).value_or(QString()));
        context.helpFile = ZR_HELP_DIR "/bkhlp.hlp";
        // The main window, placed by its own formula, as the program opens it.
        ASSERT_TRUE(mainWindow.Create());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The position depends on the window's own size, which is known only once Create has built
        // it from the template.
        const ui::Point at = ui::CenterHighPosition(screen.width(), screen.height(),
                                                    mainWindow.width(), mainWindow.height());
        mainWindow.move(at.x, at.y);
        app.SetMainWindow(&mainWindow);
    }
    // The windows go first, then the prefix, then the library, so that nothing still on screen
    // needs resources that have been unloaded.
    void TearDown() override {
        app.Help().Quit();
        app.SetMainWindow(nullptr);
        mainWindow.EndDialog(1);
        ui::SetResourcePrefix({});
        module.unload();
    }

    QLibrary module{QStringLiteral(ZR_RSTRS_MODULE)};
    ui::CApplication app;
    testsupport::ScriptedApp context;
    testsupport::DialogWatchdog watchdog;
    ui::CDialog mainWindow{ids::kDlgMain};
    std::vector<std::string> dataFiles{"/db/sys1zntr.zan"}, logFiles{"/db/log1zntr.zan"},
        ctlFiles{"/db/ctl1zntr.zan"};
    std::vector<uint32_t> logGroups{1};
};

// Each case starts its dialog through the program's own entry point. The callback records the
// frame and cancels, which lets the blocking call return.
TEST_F(ProgramWindowsTest, DialogsOpenCentredOverTheMainWindow) {
    struct Case {
        const char* name;
        int templateId;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"About", ids::kDlgAbout, [this] { app::CAboutDlg(&mainWindow).DoModal(); }},
        {"Database Files", ids::kDlgDbFiles,
         [this] { app::RunDbFilesDialog(&mainWindow, dataFiles, logFiles, logGroups, ctlFiles); }},
        {"password prompt", ids::kDlgPassword,
         [this] {
             std::string password;
             app::QtUserPort().PromptPassword(&mainWindow, password);
         }},
    };
    for (const Case& c : cases) {
        QRect frame;
        testsupport::WhenDialogAppears(c.templateId, [&frame](ui::CDialog* d) {
            frame = d->frameGeometry();
            d->EndDialog(ui::kIdCancel);
        });
        c.run();
        // Centring halves the space left over, and an odd remainder cannot be split evenly: a
        // dialog 400 wide over a window 601 wide leaves 201, so 100 on one side and 101 on the
        // other. Hence one pixel is allowed each way.
        const QPoint off = frame.center() - mainWindow.frameGeometry().center();
        EXPECT_LE(std::abs(off.x()), 1) << c.name << " stands at " << frame.x() << "," << frame.y();
        EXPECT_LE(std::abs(off.y()), 1) << c.name << " stands at " << frame.x() << "," << frame.y();
    }
}

// Each round is preset with what was typed in the round before, as after a refused logon. An empty
// preset is a first prompt, which must not show the refusal line.
TEST_F(ProgramWindowsTest, PasswordPromptAfterARefusalSaysSoWithTheTextSelected) {
    // What the logon does: the prompt comes back preset with the password just refused.
    struct Showing {
        std::string preset;
        bool refusedLine;
        QString typed;
    };
    const Showing showings[] = {
        {"", false, "wrong"},
        {"wrong", true, "still wrong"},
        {"still wrong", true, "right"},
    };
    app::QtUserPort port;
    for (const Showing& s : showings) {
        // Starts as the opposite of what is expected, so the check fails if the callback never
        // runs.
        bool lineShown = !s.refusedLine;
        QString selected;
        testsupport::WhenDialogAppears(ids::kDlgPassword, [&](ui::CDialog* d) {
            // The control is there in both situations and is only hidden on a first prompt, so
            // visibility is what counts.
            lineShown = d->GetDlgItem(ids::kIdPasswordRefused)->isVisible();
            for (auto* label : d->findChildren<QLabel*>()) {
                // Only visible labels that wrap are measured. A wrapped text needs more height the
                // narrower its label is, so the height is compared with what the text needs at the
                // actual width.
                if (label->isVisible() && label->wordWrap()) {
                    EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                        << label->objectName().toStdString() << " is cut";
                }
            }
            auto* edit = qobject_cast<QLineEdit*>(d->GetDlgItem(ids::kIdPassword));
            // Focus and selection together let the user type the new password straight over the
            // refused one.
            EXPECT_EQ(d->focusWidget(), edit);
            selected = edit->selectedText();
            testsupport::Type(d, ids::kIdPassword, s.typed);  // replaces what is selected
            testsupport::Click(d, ui::kIdOk);
        });
        // The string goes both ways: on entry it presets the field, and after OK it holds what was
        // typed.
        std::string password = s.preset;
        EXPECT_TRUE(port.PromptPassword(&mainWindow, password));
        EXPECT_EQ(lineShown, s.refusedLine) << "preset '" << s.preset << "'";
        EXPECT_EQ(selected.toStdString(), s.preset);
        EXPECT_EQ(password, s.typed.toStdString());
    }
}

// The two cases differ only in their text, with the same error code, so any difference in height
// comes from the message.
TEST_F(ProgramWindowsTest, ErrorReportShowsItsTextBesideTheIconAndGrowsWithIt) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"one line", "ZAN-01034: Zantir not available"},
        {"an error stack",
         "ZAN-01157: cannot identify data file 3 - file not found\n"
         "ZAN-01110: data file 3: '/zannt/database/usr1zntr.zan'\n"
         "ZAN-27037: unable to obtain file status, the file or a folder on its path does not "
         "exist or cannot be read by the instance"},
    };
    std::vector<int> heights;
    for (const Case& c : cases) {
        app::CDbErrorDlg dlg(&mainWindow);
        dlg.m_nErrorCode = 1034;
        dlg.m_strMessage = c.text;
        QRect icon, text, frame;
        int textNeeds = 0;
        testsupport::WhenDialogAppears(ids::kDlgDbError, [&](ui::CDialog* d) {
            QWidget* iconLabel = d->GetDlgItem(4004);
            auto* textLabel = qobject_cast<QLabel*>(d->GetDlgItem(4003));
            // Positions are mapped into the dialog's coordinates, because a label's own geometry
            // is relative to its parent, which need not be the dialog.
            icon = QRect(iconLabel->mapTo(d, QPoint(0, 0)), iconLabel->size());
            text = QRect(textLabel->mapTo(d, QPoint(0, 0)), textLabel->size());
            textNeeds = textLabel->heightForWidth(textLabel->width());
            frame = d->frameGeometry();
            d->EndDialog(ui::kIdOk);
        });
        dlg.DoModal();
        // QRect::right() is the last pixel inside the rectangle, so a difference of 16 means 15
        // free pixels between icon and text.
        EXPECT_LE(text.left() - icon.right(), 16) << c.name << ": a band between icon and text";
        EXPECT_GE(text.height(), textNeeds) << c.name << ": the text is cut";
        EXPECT_LE(text.top(), icon.top() + 2) << c.name;
        heights.push_back(frame.height());

        // The report keeps its own place: centred, a little above the middle.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Worked out after DoModal from the dialog's final size, since the dialog grows with its
        // text and its centred place moves with it.
        const ui::Point at =
            ui::CenterHighPosition(screen.width(), screen.height(), dlg.width(), dlg.height());
        EXPECT_EQ(frame.topLeft(), QPoint(at.x, at.y)) << c.name;
    }
    // Stops the test before the indexing below if a round did not add its height.
    ASSERT_EQ(heights.size(), 2u);
    EXPECT_GT(heights[1], heights[0]) << "three lines need a taller dialog than one";
}

// The list starts with a single file, so a count of 4 can only come from the Defaults button.
TEST_F(ProgramWindowsTest, DatabaseFilesDefaultsByKeyboardAndHelpBesideIt) {
    dataFiles = {"/elsewhere/only.zan"};
    QRect dialogFrame, helpFrame;
    QString helpTitle;
    testsupport::WhenDialogAppears(ids::kDlgDbFiles, [&](ui::CDialog* d) {
        // The mnemonic is a shortcut, and Qt matches shortcuts only in the active window.
        QApplication::setActiveWindow(d);
        QTest::keyClick(d, Qt::Key_E, Qt::AltModifier);  // D&efaults
        // A mnemonic presses its button as a click shown on screen: released a moment later.
        EXPECT_TRUE(QTest::qWaitFor([d] { return d->Combo(125).GetCount() == 4; }))
            << "Alt+E puts back the four default data files";
        ASSERT_TRUE(testsupport::Click(d, ids::kIdHelp));
        ASSERT_NE(app.Help().Window(), nullptr);
        // Title and frames are copied while the dialog is open, because the help window may go
        // away with the dialog that asked for it.
        helpTitle = app.Help().Window()->windowTitle();
        helpFrame = app.Help().Window()->frameGeometry();
        dialogFrame = d->frameGeometry();
        testsupport::Click(d, ui::kIdCancel);
    });
    app::RunDbFilesDialog(&mainWindow, dataFiles, logFiles, logGroups, ctlFiles);
    // The viewer still knows its topic after the dialog has closed, so this can be checked outside
    // the callback.
    EXPECT_EQ(app.Help().Topic(), 1060);
    EXPECT_EQ(helpTitle, "Zantir Recovery - Database Files");
    // This screen is too narrow for both side by side: the help leaves the dialog's middle free.
    EXPECT_FALSE(helpFrame.contains(dialogFrame.center()))
        << dialogFrame.x() << "," << dialogFrame.width() << " help " << helpFrame.x() << ","
        << helpFrame.width() << " main " << mainWindow.frameGeometry().x() << ","
        << mainWindow.frameGeometry().width();
}

}  // namespace
