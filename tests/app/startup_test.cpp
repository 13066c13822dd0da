// Start-up of the application object: the paths from installation variables,
// the choice of the language library with each row of its failure table, the
// platform check, and the run of the main window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <optional>

#include "app/instance_calls.h"
#include "app/language_code.h"
#include "app/recovery_app.h"
#include "db/call_timeout.h"
#include "platform/file_owner.h"
#include "platform/install_vars.h"
#include "tests/app/app_test_env.h"
#include "tests/support/dialog_harness.h"
#include "tests/support/second_account.h"
#include "tests/support/temp_folder.h"
#include "ui/resource_ids.h"
#include "ui/resource_module.h"

namespace {

using apptest::AppTestEnv;
using apptest::Module;

// One row of the start-up table. The rows name their fields, so a field left out keeps the default
// given here, and the named ones have to stay in declaration order. A null messageText means that
// no message box may appear, and icon is compared only when messageText is set.
struct StartCase {
    const char* name = "";
    std::string language = {};
    std::vector<std::pair<std::string, Module>> files = {};
    // An empty value stands for a platform whose version can't be read, a case that fails the
    // start. A row that is expected to start therefore has to set it.
    std::optional<platform::VersionInfo> version = {};
    bool starts = false;
    const char* title = nullptr;        // application title after the start
    const char* messageText = nullptr;  // the one message box shown, or null for none
    // The default also matches the boxes that report a library load error, and the loop picks the
    // expected caption by it.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

const platform::VersionInfo kNt{6, 1, 0, platform::kPlatformNt};
const platform::VersionInfo kWin32s{3, 10, 0, platform::kPlatformWin32s};

// The rows show that the two kinds of language fail differently. With US, in either case of
// letters, a missing or unloadable library is reported in a box. With FR the start falls back to
// rstrsus.so, and when that fails too it ends without a box.
TEST(StartUp, LanguageLibraryAndPlatformFailureTable) {
    // The box for a failed load holds nothing but the decimal error number. Both strings have to
    // outlive the table, because its rows keep the c_str() pointers.
    const std::string noEntry = std::to_string(platform::kErrorFileNotFound);
    const std::string badFormat = std::to_string(platform::kErrorBadFormat);
    const StartCase cases[] = {
        {.name = "US library present",
         .language = "US",
         .files = {{"rstrsUS.so", Module::kUs}},
         .version = kNt,
         .starts = true,
         .title = "Test US"},
        {.name = "US library missing",
         .language = "US",
         .version = kNt,
         .starts = false,
         .messageText = noEntry.c_str()},
        {.name = "US library not loadable",
         .language = "US",
         .files = {{"rstrsUS.so", Module::kGarbage}},
         .version = kNt,
         .starts = false,
         .messageText = badFormat.c_str()},
        {.name = "lower-case us, its library missing",
         .language = "us",
         .files = {{"rstrsFR.so", Module::kFr}},
         .version = kNt,
         .starts = false,
         .messageText = noEntry.c_str()},
        {.name = "lower-case us",
         .language = "us",
         .files = {{"rstrsus.so", Module::kUs}},
         .version = kNt,
         .starts = true,
         .title = "Test US"},
        {.name = "the library search ignores case",
         .language = "us",
         .files = {{"rstrsUS.so", Module::kUs}},
         .version = kNt,
         .starts = true,
         .title = "Test US"},
        {.name = "other language, own library",
         .language = "FR",
         .files = {{"rstrsFR.so", Module::kFr}, {"rstrsus.so", Module::kUs}},
         .version = kNt,
         .starts = true,
         .title = "Test FR"},
        {.name = "other language falls back to rstrsus.so",
         .language = "FR",
         .files = {{"rstrsus.so", Module::kUs}},
         .version = kNt,
         .starts = true,
         .title = "Test US"},
        {.name = "other language, own library not loadable",
         .language = "FR",
         .files = {{"rstrsFR.so", Module::kGarbage}, {"rstrsus.so", Module::kUs}},
         .version = kNt,
         .starts = true,
         .title = "Test US"},
        {.name = "other language, no library at all",
         .language = "FR",
         .version = kNt,
         .starts = false},
        {.name = "other language, fallback not loadable",
         .language = "FR",
         .files = {{"rstrsus.so", Module::kGarbage}},
         .version = kNt,
         .starts = false},
        {.name = "version unavailable",
         .language = "US",
         .files = {{"rstrsUS.so", Module::kUs}},
         .version = std::nullopt,
         .starts = false},
        {.name = "Win32s",
         .language = "US",
         .files = {{"rstrsUS.so", Module::kUs}},
         .version = kWin32s,
         .starts = false,
         .messageText = "Win32s is not supported (fixture).",
         .icon = QMessageBox::Warning},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own environment, filled before the application exists. Being declared
        // first, it is also destroyed after the application that reads it.
        AppTestEnv env;
        env.SetLanguage(c.language);
        env.SetVersion(c.version);
        for (const auto& [file, module] : c.files) env.Place(file, module);

        app::CRecoveryApp app;
        // Taken before InitInstance, because a successful load replaces the application name with
        // the library's title, and the boxes shown earlier still carry the old one.
        const QString programName = app.AppName();
        testsupport::MessageBoxRecorder boxes;
        bool started = app.InitInstance();
        EXPECT_EQ(started, c.starts);
        if (c.messageText) {
            // A fatal check, since the lines below index the first box. A failure here leaves the
            // whole test, so the rows after it are not run.
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text.toStdString(), c.messageText);
            EXPECT_EQ(boxes.Boxes()[0].icon, c.icon);
            // Before the library is loaded the caption is the program's name; after, its title.
            EXPECT_EQ(boxes.Boxes()[0].title,
                      c.icon == QMessageBox::NoIcon ? programName : "Test US");
        } else {
            // The streamed text is evaluated only when the check fails, so an empty list is never
            // indexed.
            EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes()[0].text.toStdString();
        }
        // A row that must not start has a null title, which can't be compared with a string.
        if (c.starts) {
            EXPECT_NE(app.ResourceLib(), nullptr);
            EXPECT_EQ(app.AppName().toStdString(), c.title);
        }
        // Called for the failed starts too. In either case no library and no resource prefix may
        // be left, or one row could influence the next.
        app.ExitInstance();
        EXPECT_EQ(app.ResourceLib(), nullptr);
        EXPECT_TRUE(ui::Resources().Prefix().isEmpty());
    }
}

// The program works on an installation only as the account that owns its folders.
TEST(StartUp, AnInstallationOfAnotherAccountIsRefusedNamingItsOwner) {
    testsupport::TempFolder folders;
    const std::string db = folders.File("database"), home = folders.File("home");
    ASSERT_TRUE(std::filesystem::create_directory(db) && std::filesystem::create_directory(home));
    // The test creates the folders itself, so the account it runs under is their owner and the
    // name expected in the refusals.
    const std::string me = platform::AccountName(::geteuid());
    struct Case {
        const char* name;
        std::optional<uid_t> runAs;  // the effective user the program sees
        std::optional<std::string> dbVar, homeVar;
        std::string message;  // "" when it starts
    } cases[] = {
        {"own installation", std::nullopt, db, home, ""},
        {"no folders at all", 4242, folders.File("gone"), std::nullopt, ""},
        {"database folder of another", 4242, db, home,
         "Fixture: " + db + " belongs to " + me + ", not uid 4242; runuser -u " + me +
             " -- zanrecover"},
        {"only the installation folder of another", 4242, folders.File("gone"), home,
         "Fixture: " + home + " belongs to " + me + ", not uid 4242; runuser -u " + me +
             " -- zanrecover"},
    };
    // The database folder is looked at first: when both folders belong to another account, the
    // message names that one. With a database path that doesn't exist, the installation folder is
    // named instead. With neither folder there, nothing is refused, even for user 4242.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppTestEnv env;
        env.SetLanguage("US");
        env.Place("rstrsUS.so", Module::kUs);
        env.SetEnv("RDBMS73_CONTROL", c.dbVar);
        env.SetEnv("ZANTIR_HOME", c.homeVar);
        // Changes only the user that the program sees. The folders keep their real owner, so 4242
        // becomes a stranger to them without a second account on the machine.
        env.Platform().SetEffectiveUser(c.runAs);
        app::CRecoveryApp app;
        testsupport::MessageBoxRecorder boxes;
        EXPECT_EQ(app.InitInstance(), c.message.empty());
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.Boxes().empty());
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text.toStdString(), c.message);
            EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Warning);
        }
        app.ExitInstance();
    }
}

// Root, the program's effective user in CI, on a folder a second account owns.
TEST(StartUp, RootIsRefusedOnTheInstallationOfASecondAccount) {
    testsupport::SecondAccount account;
    ZR_REQUIRE_SECOND_ACCOUNT(account);
    testsupport::TempFolder folders;
    const std::string db = folders.File("database");
    ASSERT_TRUE(std::filesystem::create_directory(db));
    // Here the ownership on disk really changes and no effective user is simulated, unlike in the
    // table above. The expected text therefore says "not root", where the table has the bare "uid
    // 4242".
    ASSERT_EQ(account.Give(db), 0);
    AppTestEnv env;
    env.SetLanguage("US");
    env.Place("rstrsUS.so", Module::kUs);
    env.SetEnv("RDBMS73_CONTROL", db);
    // Leaves the database folder as the only possible reason for the refusal.
    env.SetEnv("ZANTIR_HOME", std::nullopt);
    app::CRecoveryApp app;
    testsupport::MessageBoxRecorder boxes;
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.toStdString(), "Fixture: " + db + " belongs to " +
                                                       account.Name() + ", not root; runuser -u " +
                                                       account.Name() + " -- zanrecover");
    app.ExitInstance();
}

// Standard buttons (Yes, No, Cancel) are the framework's texts: they follow the
// library that was loaded, and go with it.
TEST(StartUp, FrameworkTextsFollowTheLoadedLibrary) {
    struct Case {
        const char* name;
        std::string language;
        std::vector<std::pair<std::string, Module>> files;
        const char* yes;  // the Yes button's text while the program runs
    };
    // The middle row separates the language code from the library: the code is FR, but the US
    // library is the one loaded, so the button stays English.
    const Case cases[] = {
        {"own library", "FR", {{"rstrsFR.so", Module::kFr}, {"rstrsus.so", Module::kUs}}, "&Oui"},
        {"fallback to rstrsus.so", "FR", {{"rstrsus.so", Module::kUs}}, "&Yes"},
        {"English", "US", {{"rstrsUS.so", Module::kUs}}, "&Yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppTestEnv env;
        env.SetLanguage(c.language);
        env.SetVersion(kNt);
        for (const auto& [file, module] : c.files) env.Place(file, module);
        app::CRecoveryApp app;
        ASSERT_TRUE(app.InitInstance());
        // This is the context and source text under which Qt looks up its standard Yes button.
        // Without a matching translation, translate() returns the source text, which is why "&Yes"
        // is right for the US library.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes").toStdString(), c.yes);
        app.ExitInstance();
        // The FR row gives this check its force: "&Oui" has to turn back into "&Yes" once the
        // library is gone.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes").toStdString(), "&Yes");
    }
}

// The fallback library is present, so the unreadable version is what makes the start fail. The
// test never calls ExitInstance itself, so the null library at the end shows that Start() releases
// it on the failure path.
TEST(StartUp, FailedStartEndsThroughExitInstance) {
    AppTestEnv env;
    env.SetLanguage("FR");
    env.Place("rstrsus.so", Module::kUs);
    env.SetVersion(std::nullopt);
    app::CRecoveryApp app;
    EXPECT_EQ(app.Start(), 1) << "a failed start is no success";
    EXPECT_EQ(app.ResourceLib(), nullptr);
}

TEST(StartUp, PathsFromInstallationVariables) {
    struct Case {
        std::optional<std::string> helpTools;
        std::optional<std::string> qmtl;
        const char* help;
        const char* settings;
        const char* defs;
    };
    // An unset variable gives the bare file name, but an empty one still gets the separator: QMTL
    // "" leads to "/qmtl.ini". A trailing slash isn't removed, so "/q/" gives "/q//qmtl.ini". A
    // %QMTL% inside the help path is expanded, and a help path of 300 characters counts as unset.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "bkhlp.hlp", "qmtl.ini", "params1.dat"},
        {"/opt/zantir/help", "/opt/zantir/qmtl", "/opt/zantir/help/bkhlp.hlp",
         "/opt/zantir/qmtl/qmtl.ini", "/opt/zantir/qmtl/params1.dat"},
        {"/help/", "/q/", "/help//bkhlp.hlp", "/q//qmtl.ini", "/q//params1.dat"},
        {"%QMTL%/h", "/base", "/base/h/bkhlp.hlp", "/base/qmtl.ini", "/base/params1.dat"},
        {std::string(300, 'x'), "", "bkhlp.hlp", "/qmtl.ini", "/params1.dat"},
    };
    for (const Case& c : cases) {
        AppTestEnv env;
        env.SetLanguage("US");
        env.Place("rstrsUS.so", Module::kUs);
        env.SetEnv("MSHELP_TOOLS", c.helpTools);
        env.SetEnv("QMTL", c.qmtl);
        app::CRecoveryApp app;
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(app.HelpFile(), c.help);
        EXPECT_EQ(app.SettingsFile(), c.settings);
        EXPECT_EQ(app.ParamDefsFile(), c.defs);
        EXPECT_EQ(ui::CurrentApp(), &app);
        app.ExitInstance();
    }
}

TEST(StartUp, CallsToTheInstanceGetTheProgramsTimeLimitUnlessOneIsSet) {
    struct Case {
        std::optional<std::string> set;  // ZANTIR_CALL_TIMEOUT before the start
        std::string after;               // its value after
        int seconds;                     // the limit the client library applies
    };
    // The start writes its default only when the variable is unset. A value already there stays as
    // it is even if the library can't use it: "soon" is still "soon" afterwards, while the limit
    // applied is 120.
    const Case cases[] = {
        {std::nullopt, std::to_string(db::kDefaultCallTimeoutSeconds),
         db::kDefaultCallTimeoutSeconds},
        {"7", "7", 7},
        // A value the library does not take leaves the library's own limit.
        {"soon", "soon", 120},
        {"0", "0", 120},
        {"86400", "86400", 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set.value_or("unset"));
        AppTestEnv env;
        env.SetLanguage("US");
        env.Place("rstrsUS.so", Module::kUs);
        env.SetEnv("ZANTIR_CALL_TIMEOUT", c.set);
        app::CRecoveryApp app;
        ASSERT_TRUE(app.InitInstance());
        // The variable and the limit are checked separately, since they differ for the values that
        // the library rejects.
        EXPECT_EQ(platform::InstallVariable("ZANTIR_CALL_TIMEOUT").value_or(""), c.after);
        EXPECT_EQ(db::CallTimeoutSeconds(), c.seconds);
        app.ExitInstance();
    }
}

TEST(StartUp, RunReachesTheMainWindowAndEndsTheProgram) {
    AppTestEnv env;
    env.SetLanguage("US");
    env.Place("rstrsUS.so", Module::kUs);
    // No installation: the main window says so (message 4008) and opens without its check.
    env.SetEnv("RDBMS73_CONTROL", std::nullopt);
    testsupport::DialogWatchdog watchdog;
    app::CRecoveryApp app;
    bool sawMain = false;
    // Registered before Start(), which doesn't return until the main window has closed. The click
    // in the handler is what ends the run.
    testsupport::WhenDialogAppears(ids::kDlgMain, [&](ui::CDialog* dlg) {
        sawMain = app.MainWindow() == dlg;
        EXPECT_TRUE(testsupport::Click(dlg, 1));
    });
    {
        testsupport::MessageBoxRecorder boxes;
        EXPECT_EQ(app.Start(), 1) << "the program ended on the error it showed";
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Warning);
    }
    EXPECT_TRUE(sawMain);
    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_EQ(app.ResourceLib(), nullptr);
    // Zero shows that the click closed the window, and not the watchdog.
    EXPECT_EQ(watchdog.Closed(), 0);
}

// The library loads and supplies the title "Test US", but the main window can't be built from it.
// The failure therefore comes after InitInstance's work and is reported under the library's title.
TEST(StartUp, MainWindowMissingFromTheLanguageLibraryIsReportedAndFails) {
    AppTestEnv env;
    env.SetLanguage("US");
    env.Place("rstrsUS.so", Module::kNoMainWindow);
    env.SetEnv("RDBMS73_CONTROL", std::nullopt);
    testsupport::DialogWatchdog watchdog;
    app::CRecoveryApp app;
    // Declared outside the block so that it can be checked after the recorder is gone.
    int exitCode = 0;
    {
        testsupport::MessageBoxRecorder boxes;
        exitCode = app.Start();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(boxes.Boxes()[0].title, "Test US");
        EXPECT_TRUE(boxes.Boxes()[0].text.contains("Test US"))
            << boxes.Boxes()[0].text.toStdString();
    }
    // Any nonzero code will do here, whereas the tests above require exactly 1.
    EXPECT_NE(exitCode, 0);
    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_EQ(app.ResourceLib(), nullptr);
}

TEST(LanguageCode, CutToTheBufferLessTwo) {
    testsupport::FaultEnv env;
    env.SetLanguageCode(std::string(120, 'L'));
    // Of the 120 characters, 97 are kept, three fewer than the size passed. By the same count a
    // size of 2 leaves no room, so even "us" comes back empty below.
    EXPECT_EQ(app::GetLanguageCode(100).size(), 97u);
    env.SetLanguageCode("us");
    EXPECT_EQ(app::GetLanguageCode(100), "us") << "the code is kept exactly as returned";
    EXPECT_EQ(app::GetLanguageCode(2), "");
}

}  // namespace
