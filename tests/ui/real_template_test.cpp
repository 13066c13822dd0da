// The framework over the real templates of the language library.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTextBrowser>

#include "tests/support/dialog_harness.h"
#include "ui/application.h"
#include "ui/dialog.h"
#include "ui/resource_module.h"

namespace {

// Loads the real language library for each test and unloads it afterwards. TearDown does not close
// the help window, so a test that opens help must call Quit itself while the resources are still
// loaded.
class RealTemplateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(module.load()) << module.errorString().toStdString();
        ui::SetResourcePrefix(QStringLiteral(":/rstrs"));
    }
    void TearDown() override {
        ui::SetResourcePrefix({});
        module.unload();
    }

    QLibrary module{QStringLiteral(ZR_RSTRS_MODULE)};
    ui::CApplication app;
    testsupport::DialogWatchdog watchdog;
};

// Drives the template inside DoModal: its controls exist, its radio buttons form one group, and
// its combo box behaves as the code above it expects.
TEST_F(RealTemplateTest, MainWindowTemplateDrivesOffscreen) {
    ui::CDialog dlg(111);
    testsupport::WhenDialogAppears(111, [](ui::CDialog* d) {
        for (int id : {159, 156, 157, 158, 154, 161, 162, 129, 101, 1})
            EXPECT_NE(d->GetDlgItem(id), nullptr) << id;
        // The arguments are the first and last button of the group and the one to check. Starting
        // from 159 gives the click on 157 something to clear.
        d->CheckRadioButton(156, 159, 159);
        ASSERT_TRUE(testsupport::Click(d, 157));
        EXPECT_EQ(d->IsDlgButtonChecked(159), 0) << "radios of the mode group exclude each other";
        EXPECT_EQ(d->IsDlgButtonChecked(157), 1);
        ui::CComboBox files = d->Combo(154);
        files.AddString("/db/usr1zntr.zan");
        // Inserting at 0 pushes the first string to index 1, which is where the search below must
        // find it, ignoring case. The search starts at -1 so that it covers the list from the top.
        files.InsertString(0, "/db/sys1zntr.zan");
        // A plain QComboBox selects the first item added to an empty list. Here nothing may be
        // selected until somebody chooses.
        EXPECT_EQ(files.GetCurSel(), ui::kCbErr);
        EXPECT_EQ(files.FindStringExact(-1, "/DB/USR1ZNTR.ZAN"), 1);
        EXPECT_TRUE(testsupport::Click(d, 1));
    });
    // The click on button 1 at the end of the callback closes the dialog, and the button's number
    // is its result.
    EXPECT_EQ(dlg.DoModal(), 1);
}

TEST_F(RealTemplateTest, StringTableHoldsTheTitleAndFormatTexts) {
    auto title = ui::Resources().LoadString(57344);
    ASSERT_TRUE(title.has_value());
    EXPECT_FALSE(title->isEmpty());
    // value_or turns a missing string into an empty one, so an absent id fails the contains check
    // and is reported by its number.
    for (unsigned id : {16u, 54u, 55u})
        EXPECT_TRUE(ui::Resources().LoadString(id).value_or("").contains("%s")) << id;
    EXPECT_FALSE(ui::Resources().LoadIcon(101).isNull());
}

#ifdef ZR_HELP_DIR
// For each topic the title, the start of the page and the contents entry must show the same
// heading, which ties the numbers used by the program to the shipped help files.
TEST_F(RealTemplateTest, HelpFilesOpenAtTheirTopicsTitledWithTheirHeadings) {
    app.SetAppName(ui::Resources().LoadString(57344).value_or(QString()));
    struct Case {
        const char* file;
        int topic;
        const char* heading;
    };
    const Case cases[] = {
        {"bkhlp.hlp", 1080, "Main Window"},
        {"bkhlp.hlp", 1060, "Database Files"},
        {"bkhlp.hlp", 2060, "Password for INTERNAL"},
        {"zan.hlp", 1034, "ZAN-01034: Zantir not available"},
        {"zan.hlp", 9301, "ZAN-09301: local instance cannot be started"},
    };
    for (const Case& c : cases) {
        QString path = QStringLiteral(ZR_HELP_DIR "/") + c.file;
        EXPECT_TRUE(app.Help().Open(path, c.topic)) << c.file;
        ui::CHelpWindow* window = app.Help().Window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->CurrentTopic(), c.topic);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Zantir Recovery - ") + c.heading)
            << c.file << " " << c.topic;
        EXPECT_TRUE(window->Page()->toPlainText().startsWith(c.heading))
            << c.file << " " << c.topic;
        EXPECT_EQ(window->Contents()->currentText(), c.heading);
    }
    // Closes the viewer before TearDown unloads the library.
    app.Help().Quit();
}

// The requested folder is empty, so the file must come from the program's own help. Open is true
// for both files whether or not each has a topic 1080, as it answers for the file only.
TEST_F(RealTemplateTest, HelpMissingFromTheGivenFolderComesFromTheProgramsOwn) {
    QTemporaryDir emptyHelp;  // as in an installation whose help folder was never filled
    ASSERT_TRUE(emptyHelp.isValid());
    for (const char* file : {"bkhlp.hlp", "zan.hlp"}) {
        const QString requested = emptyHelp.filePath(QString::fromLatin1(file));
        EXPECT_TRUE(app.Help().Open(requested, 1080)) << file;
        // Requested keeps the path as it was asked for, while File gives the one that was really
        // opened, so the two differ here.
        EXPECT_EQ(app.Help().Requested(), requested);
        // Canonical paths resolve links and dot segments, so two spellings of the same file
        // compare equal.
        EXPECT_EQ(QFileInfo(app.Help().File()).canonicalFilePath(),
                  QFileInfo(QStringLiteral(ZR_HELP_DIR "/") + file).canonicalFilePath());
    }
    // The fallback has no such file either, so Open has to report failure.
    EXPECT_FALSE(app.Help().Open(emptyHelp.filePath("other.hlp"), 1));
    app.Help().Quit();
}
#endif

}  // namespace
