// The main window against a real instance server in a temporary installation:
// the start-up check with the instance running, stopped, and without an
// installation; the window menu, placement, icon, modes and help; and the
// database files button refilling the data-file list.
#include "app/recovery_dlg.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/db_error_report.h"
#include "app/db_files_dlg.h"
#include "app/instance_calls.h"
#include "db/call_timeout.h"
#include "db/db_error_codes.h"
#include "platform/version.h"
#include "tests/app/window_test_env.h"
#include "tests/support/fault_env.h"
#include "tests/support/recording_client.h"
#include "ui/placement.h"
#include "ui/resource_ids.h"
#include "zancommon/install.h"

namespace {

using apptest::SpinUntil;

// The main window, with the timer ticks it received recorded.
class ObservedRecoveryDlg : public app::CRecoveryDlg {
  public:
    // A test can pass its own function table here to run the window without a real server;
    // otherwise the default client library is used.
    explicit ObservedRecoveryDlg(const db::ClientLibrary& library = db::DefaultClientLibrary())
        : CRecoveryDlg(nullptr, library) {}
    void OnTimer(unsigned id) override {
        // The base class runs first, so a recorded tick means that the handling of that timer is
        // finished. OpenAndCheck relies on this order when it waits for the first entry.
        app::CRecoveryDlg::OnTimer(id);
        ticks.push_back(id);
    }
    std::vector<unsigned> ticks;
};

// Reads the texts from the control itself, so a test sees what the user would see and not what the
// lists in memory hold.
std::vector<std::string> ComboEntries(const ui::CDialog& dlg, int id) {
    std::vector<std::string> entries;
    ui::CComboBox combo = dlg.Combo(id);
    for (int i = 0; i < combo.GetCount(); ++i)
        entries.push_back(combo.GetLBText(i).value_or("").toStdString());
    return entries;
}

// Reduces the recorded messages to their numbers, in the order shown, so that one comparison
// checks number, order and count.
std::vector<unsigned> MessageIds(const testsupport::ScriptedUser& user) {
    std::vector<unsigned> ids;
    for (const auto& shown : user.messages) ids.push_back(shown.id);
    return ids;
}

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The version is set before a window is created because it decides about the icon; 6.1 is
        // on the side that gets one at once.
        app.Use(installation);
        platformEnv.SetVersionInfo(platform::VersionInfo{6, 1, 0, 2});
    }

    // Opens the window and waits for the start-up check; returns false when it never ran.
    bool OpenAndCheck() {
        // Replaces a window left from an earlier call, so a test can start over with a fresh one
        // that has no ticks yet.
        dlg = std::make_unique<ObservedRecoveryDlg>();
        if (!dlg->Create()) return false;
        return SpinUntil([&] { return !dlg->ticks.empty(); });
    }

    std::string DataFile(const char* name) const { return installation.Database() + "/" + name; }

    // The order counts: installation takes env by reference and has to come after it, and dlg
    // stands last so that the window is destroyed while the applications still exist.
    testsupport::FaultEnv platformEnv;
    testsupport::ScopedEnv env;
    apptest::Installation installation{env};
    apptest::LanguageModule module;
    ui::CApplication qtApp;
    testsupport::ScriptedApp app;
    testsupport::DialogWatchdog watchdog;
    std::unique_ptr<ObservedRecoveryDlg> dlg;
};

TEST_F(MainWindowTest, RunningInstanceGivesItsLayoutAndDisablesTheFileButton) {
    ASSERT_TRUE(installation.Start());
    // Stale lists in the settings file must give way to the running database's.
    installation.WriteSettings("[TBLFILE]\n/stale/old1.zan=\n");
    ASSERT_TRUE(OpenAndCheck());

    // Exactly one tick of the start-up timer, so the check ran once.
    EXPECT_EQ(dlg->ticks, std::vector<unsigned>{app::kStartupTimerId});
    // The tests below tell three values apart: 1 when the instance answered as running, 0 when it
    // was found stopped, and -1 when the window did not get as far as asking.
    EXPECT_EQ(dlg->m_db.m_nInstanceUp, 1);
    const std::vector<std::string> expected = {DataFile("sys1zntr.zan"), DataFile("rbs1zntr.zan"),
                                               DataFile("usr1zntr.zan"), DataFile("tmp1zntr.zan")};
    EXPECT_EQ(ComboEntries(*dlg, ids::kIdDataFiles), expected);
    EXPECT_EQ(dlg->Combo(ids::kIdDataFiles).GetCurSel(), 0);
    EXPECT_FALSE(dlg->IsDlgItemEnabled(ids::kIdDbFilesButton));
    EXPECT_TRUE(dlg->GetDlgItem(ids::kIdParameterSource)->isHidden())
        << "the running parameters were read: the line about the parameter file is not shown";
    EXPECT_FALSE(dlg->m_db.m_mapParameters.empty());
    EXPECT_EQ(app.user.busy, 0);
    EXPECT_TRUE(app.user.dbErrors.empty());
    EXPECT_TRUE(app.user.messages.empty());
    EXPECT_FALSE(dlg->EndedOnError());

    // The settings file now holds the running layout.
    db::CDbInstance reread;
    reread.ReadFileLists();
    EXPECT_EQ(reread.m_arrDataFiles, expected);
    EXPECT_FALSE(dlg->KillTimer(app::kStartupTimerId)) << "the start-up timer fires once";
}

TEST_F(MainWindowTest, StoppedInstanceTakesTheListsOfTheSettingsFile) {
    installation.WriteSettings(
        "[TBLFILE]\n/saved/a.zan=\n/saved/b.zan=\n[LOGFILE]\n/saved/l1.zan=1\n"
        "[CTLFILE]\n/saved/c1.zan=\n");
    ASSERT_TRUE(OpenAndCheck());

    EXPECT_EQ(dlg->m_db.m_nInstanceUp, 0);
    EXPECT_EQ(ComboEntries(*dlg, ids::kIdDataFiles),
              (std::vector<std::string>{"/saved/a.zan", "/saved/b.zan"}));
    EXPECT_EQ(dlg->Combo(ids::kIdDataFiles).GetCurSel(), 0);
    // The opposite of the running case: with the instance stopped the names come from the settings
    // file and may be edited.
    EXPECT_TRUE(dlg->IsDlgItemEnabled(ids::kIdDbFilesButton));
    EXPECT_TRUE(dlg->IsDlgItemEnabled(ids::kIdParameterSource));
    EXPECT_FALSE(dlg->GetDlgItem(ids::kIdParameterSource)->isHidden());
    EXPECT_TRUE(app.user.messages.empty());
    EXPECT_TRUE(app.user.dbErrors.empty());
    EXPECT_EQ(app.user.busy, 0);
    EXPECT_EQ(dlg->m_db.m_strConnect, "2:" + installation.Sid());
}

TEST_F(MainWindowTest, StoppedInstanceWithoutSavedListsTakesTheDefaultsWithMessage19) {
    // An empty file holds no lists, so the window falls back to names in the installation's own
    // directory: four data files, with sys1zntr.zan first.
    installation.WriteSettings("");
    ASSERT_TRUE(OpenAndCheck());

    EXPECT_EQ(dlg->m_db.m_nInstanceUp, 0);
    EXPECT_EQ(MessageIds(app.user), std::vector<unsigned>{19});
    EXPECT_EQ(ComboEntries(*dlg, ids::kIdDataFiles).front(), DataFile("sys1zntr.zan"));
    EXPECT_EQ(ComboEntries(*dlg, ids::kIdDataFiles).size(), 4u);
    EXPECT_TRUE(dlg->IsDlgItemEnabled(ids::kIdDbFilesButton));
}

TEST_F(MainWindowTest, NoInstallationShowsMessage4008AndContactsNothing) {
    // One missing variable is enough, and either of them gives the same message.
    const struct { const char* unset; } cases[] = {{"RDBMS73_CONTROL"}, {"ZANTIR_SID"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unset);
        // Declared inside the loop so that its scope ends with the row. The second row then lacks
        // its own variable and not the first one's too.
        testsupport::ScopedEnv scoped;
        scoped.Set(c.unset, std::nullopt);
        // The recorded messages outlive the window, so those of the previous row have to go.
        app.user.messages.clear();
        ObservedRecoveryDlg window;
        ASSERT_TRUE(window.Create());
        // The message is there as soon as Create returns: this test does not wait for a timer,
        // because none is started.
        EXPECT_EQ(MessageIds(app.user), std::vector<unsigned>{ids::kMsgNoInstallation});
        EXPECT_EQ(app.user.messages[0].type, ui::kMbIconExclamation);
        EXPECT_FALSE(window.KillTimer(app::kStartupTimerId)) << "no start-up timer was set";
        EXPECT_EQ(window.m_db.m_nInstanceUp, -1);
        EXPECT_EQ(window.Combo(ids::kIdDataFiles).GetCount(), 0);
        EXPECT_FALSE(window.IsDlgItemEnabled(ids::kIdDbFilesButton));
        EXPECT_TRUE(window.isVisible()) << "the window stays open";
        // The error is remembered for the end of the program although the window is still up.
        EXPECT_TRUE(window.EndedOnError());
        // An empty result means that the menu has no such item; a greyed item would give false.
        EXPECT_FALSE(window.SystemMenu().IsItemEnabled(ui::kIdmAbout).has_value())
            << "the window menu is not extended";
        window.EndDialog(ui::kIdCancel);
    }
}

TEST_F(MainWindowTest, UnreadableParameterFileStopsTheCheckBeforeTheProbe) {
    // The variables stay set, so the installation is still found and the check gets as far as
    // reading the parameter file.
    std::filesystem::remove(installation.InitFile());
    ASSERT_TRUE(OpenAndCheck());
    ASSERT_EQ(MessageIds(app.user), std::vector<unsigned>{54});
    EXPECT_EQ(app.user.messages[0].insertions, std::vector<std::string>{installation.InitFile()});
    EXPECT_EQ(dlg->m_db.m_nInstanceUp, -1) << "no instance was contacted";
    EXPECT_TRUE(dlg->EndedOnError()) << "the program's exit code tells of the failure";
    EXPECT_FALSE(dlg->IsDlgItemEnabled(ids::kIdDbFilesButton));
    EXPECT_EQ(dlg->Combo(ids::kIdDataFiles).GetCount(), 0);
    EXPECT_EQ(app.user.busy, 0);
}

TEST_F(MainWindowTest, ProbeRefusedWithAnUntoleratedCodeEndsTheWindow) {
    // An instance name the client library cannot connect to (12154), with a parameter file.
    const std::string sid = "BAD-SID";
    // Without a parameter file under the new name the check would stop at message 54 and not reach
    // the connection attempt this test is about.
    std::filesystem::copy_file(installation.InitFile(),
                               installation.Database() + "/init" + sid + ".zan");
    env.Set("ZANTIR_SID", sid);
    ASSERT_TRUE(OpenAndCheck());
    EXPECT_EQ(app.user.dbErrors, std::vector<int>{12154});
    // Unlike the missing parameter file, which leaves the window up, this error closes it, with
    // result 1.
    EXPECT_TRUE(dlg->EndedOnError());
    EXPECT_EQ(dlg->result(), 1);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(app.user.busy, 0);
}

TEST_F(MainWindowTest, AnotherTimerIdDoesNothing) {
    dlg = std::make_unique<ObservedRecoveryDlg>();
    ASSERT_TRUE(dlg->Create());
    // Called directly, as if another timer had fired. The observer records this call too, so the
    // real start-up tick becomes the second entry and the wait below is for a size of 2.
    dlg->OnTimer(app::kStartupTimerId + 1);
    EXPECT_EQ(dlg->m_db.m_nInstanceUp, -1);
    EXPECT_TRUE(dlg->m_db.m_arrDataFiles.empty()) << "no lists were read";
    EXPECT_EQ(dlg->Combo(ids::kIdDataFiles).GetCount(), 0);
    EXPECT_TRUE(app.user.messages.empty());

    // The start-up timer is still pending and runs the check.
    ASSERT_TRUE(SpinUntil([&] { return dlg->ticks.size() == 2; }));
    EXPECT_EQ(dlg->ticks[1], app::kStartupTimerId);
    EXPECT_EQ(dlg->m_db.m_nInstanceUp, 0);
    EXPECT_GT(dlg->Combo(ids::kIdDataFiles).GetCount(), 0);
}

TEST_F(MainWindowTest, WindowMenuMinimizeAndRestoreRules) {
    ASSERT_TRUE(OpenAndCheck());
    ui::CSystemMenu& menu = dlg->SystemMenu();
    std::vector<unsigned> commands;
    for (const auto& item : menu.Items()) commands.push_back(item.command);
    // The order is part of the check, since the texts below are looked up by position: 0 is
    // Restore, 2 Minimize and 6 About.
    EXPECT_EQ(commands, (std::vector<unsigned>{ui::kScRestore, ui::kScMove, ui::kScMinimize,
                                               ui::kMenuSeparator, ui::kScClose, ui::kMenuSeparator,
                                               ui::kIdmAbout}));
    EXPECT_EQ(menu.Items()[0].text, "string 14");
    EXPECT_EQ(menu.Items()[2].text, "string 15");
    EXPECT_EQ(menu.Items()[6].text, "string 12");

    // IsItemEnabled returns an optional, so comparing with false also demands that the item
    // exists: an empty optional equals neither false nor true.
    EXPECT_EQ(menu.IsItemEnabled(ui::kScRestore), false) << "Restore is grey when the window opens";
    EXPECT_EQ(menu.IsItemEnabled(ui::kScMinimize), true);

    dlg->OnSysCommand(ui::kScMinimize | 0x2);  // the low four bits do not count
    EXPECT_EQ(menu.IsItemEnabled(ui::kScMinimize), false);
    EXPECT_EQ(menu.IsItemEnabled(ui::kScRestore), true);

    // Each of the two commands greys its own item and enables the other, so after this one the
    // menu is back to how it opened.
    dlg->OnSysCommand(ui::kScRestore);
    EXPECT_EQ(menu.IsItemEnabled(ui::kScRestore), false);
    EXPECT_EQ(menu.IsItemEnabled(ui::kScMinimize), true);
    EXPECT_FALSE(dlg->isMinimized());
}

TEST_F(MainWindowTest, AboutOpensTheAboutBox) {
    ASSERT_TRUE(OpenAndCheck());
    // Without this flag the test would pass even if the command opened nothing, as the checks
    // inside the callback would not run.
    bool shown = false;
    testsupport::WhenDialogAppears(ids::kDlgAbout, [&](ui::CDialog* about) {
        shown = true;
        EXPECT_EQ(about->parentWidget(), dlg.get());
        EXPECT_TRUE(testsupport::Click(about, ids::kIdOk));
    });
    dlg->OnSysCommand(ui::kIdmAbout);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->SystemMenu().IsItemEnabled(ui::kScRestore), false) << "About changes no item";
}

TEST_F(MainWindowTest, PlacementRadiosAndDataFileListFollowTheMode) {
    ASSERT_TRUE(OpenAndCheck());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const ui::Point at =
        ui::CenterHighPosition(screen.width(), screen.height(), dlg->width(), dlg->height());
    EXPECT_EQ(dlg->pos(), QPoint(at.x, at.y));
    EXPECT_FALSE(dlg->windowIcon().isNull());

    // Mode 159 is chosen when the window opens, and it needs no data file, so the list starts out
    // disabled.
    EXPECT_EQ(dlg->IsDlgButtonChecked(159), 1);
    for (int id : {156, 157, 158}) EXPECT_EQ(dlg->IsDlgButtonChecked(id), 0) << id;
    EXPECT_FALSE(dlg->IsDlgItemEnabled(ids::kIdDataFiles));

    // Mode 157 is the one that works on a single data file. The steps go back to it before each of
    // the others, so 156, 158 and 159 each have to disable a list that was enabled.
    const struct {
        int radio;
        bool comboEnabled;
    } steps[] = {{157, true}, {156, false}, {157, true}, {158, false}, {157, true}, {159, false}};
    for (const auto& step : steps) {
        ASSERT_TRUE(testsupport::Click(dlg.get(), step.radio)) << step.radio;
        EXPECT_EQ(dlg->IsDlgItemEnabled(ids::kIdDataFiles), step.comboEnabled) << step.radio;
    }
    EXPECT_TRUE(testsupport::Click(dlg.get(), 161)) << "START is there and does nothing yet";
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(MainWindowTest, EnterStartsTheChosenModeEscapeEnds) {
    ASSERT_TRUE(OpenAndCheck());
    // Choose a mode as a user would, then press Enter where the focus is.
    ASSERT_TRUE(testsupport::Click(dlg.get(), 156));
    int opened = 0;
    // Registered before the key press, because the press does not return until the backup dialog
    // is closed. Cancelling it leaves the main window ready for the Escape below.
    testsupport::WhenDialogAppears(ids::kDlgFullBackup, [&](ui::CDialog* backups) {
        ++opened;
        EXPECT_TRUE(testsupport::Click(backups, ids::kIdCancel));
    });
    testsupport::PressKey(dlg->GetDlgItem(156), Qt::Key_Return);
    EXPECT_EQ(opened, 1) << "Enter pressed START: the full restore's backup dialog opened";
    EXPECT_TRUE(dlg->isVisible()) << "Enter does not end the program";

    testsupport::PressKey(dlg->GetDlgItem(156), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), ui::kIdCancel);
}

// Clicks and keys that come while a mode runs wait in the queue, as a user's
// do while the work keeps the event loop from running: they are dropped, not
// replayed once the mode returns.
TEST_F(MainWindowTest, InputDuringARecoveryIsDroppedNotReplayed) {
    // Stands in for the client library, so no server is needed and the test can act at the moment
    // of a chosen call.
    testsupport::RecordingClient client;
    dlg = std::make_unique<ObservedRecoveryDlg>(testsupport::RecordingClient::Table());
    ASSERT_TRUE(dlg->Create());
    ASSERT_TRUE(SpinUntil([&] { return !dlg->ticks.empty(); }));
    ASSERT_EQ(dlg->m_db.m_nInstanceUp, 0);
    // Makes sure that the button was usable beforehand; otherwise finding it disabled during the
    // work would prove nothing.
    ASSERT_TRUE(dlg->IsDlgItemEnabled(ids::kIdDbFilesButton));
    app.user.messages.clear();  // 19: no lists were kept

    QWidget* start = dlg->GetDlgItem(ids::kIdStart);
    const std::vector<int> controls = {ids::kIdStart,         ids::kIdOk,
                                       ids::kIdHelp,          ids::kIdModeFull,
                                       ids::kIdModeAutomatic, ids::kIdDbFilesButton};
    std::vector<int> enabledDuringWork;
    bool queued = false;
    // Notes which controls are still enabled, then queues the input. postEvent returns at once and
    // leaves delivery to the event loop, as with input from a busy user, and Qt takes ownership of
    // the posted events, so they are not deleted here.
    const auto userActs = [&] {
        for (int id : controls)
            if (dlg->IsDlgItemEnabled(id)) enabledDuringWork.push_back(id);
        // A second click on START, Enter and Escape, while the instance starts.
        const QPointF at = QRectF(start->rect()).center();
        QCoreApplication::postEvent(
            start, new QMouseEvent(QEvent::MouseButtonPress, at, start->mapToGlobal(at),
                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            start, new QMouseEvent(QEvent::MouseButtonRelease, at, start->mapToGlobal(at),
                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            start, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        QCoreApplication::postEvent(
            dlg.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    };
    // The calls may run away from the window thread: the user acts on it.
    client.onCall = [&](const testsupport::RecordingClient::Call& call) {
        // Acts on the first start of the instance alone. Should the input be replayed and start a
        // second recovery, that one is counted below but queues nothing more.
        if (call.what != "startup" || queued) return;
        queued = true;
        // A blocking queued call made from the window's own thread would wait for itself forever,
        // so there the function is called directly. From another thread the blocking call holds
        // the instance's start back until the input is in the queue.
        if (QThread::currentThread() == dlg->thread())
            userActs();
        else
            QMetaObject::invokeMethod(dlg.get(), userActs, Qt::BlockingQueuedConnection);
    };
    // The spin that follows waits for a condition that is never true, so it simply keeps the event
    // loop going. Input that was still queued would take effect there, before the checks.
    ASSERT_TRUE(testsupport::Click(dlg.get(), ids::kIdStart));  // the automatic recovery
    (void)SpinUntil([] { return false; }, 60);                  // what is queued comes now

    ASSERT_TRUE(queued);
    // The index is evaluated only when the check fails, and then the vector has an entry.
    EXPECT_TRUE(enabledDuringWork.empty())
        << "greyed while the mode runs: " << enabledDuringWork[0];
    EXPECT_EQ(MessageIds(app.user), std::vector<unsigned>{ids::kMsgAutomaticDone})
        << "the recovery ran once";
    // Counts the calls themselves, so a second start is found even if it showed no message.
    EXPECT_EQ(std::count_if(client.calls.begin(), client.calls.end(),
                            [](const auto& call) { return call.what == "startup"; }),
              1);
    EXPECT_TRUE(dlg->isVisible()) << "the Escape typed during the work did not end the program";
    for (int id : {ids::kIdStart, ids::kIdOk, ids::kIdHelp, ids::kIdModeFull})
        EXPECT_TRUE(dlg->IsDlgItemEnabled(id)) << id;
    EXPECT_FALSE(dlg->IsDlgItemEnabled(ids::kIdDbFilesButton))
        << "the database is open: its files are its own to name, as after a check that finds it "
           "running";
    EXPECT_EQ(app.user.busy, 0);
}

// The instance's server stopped, as a debugger or SIGSTOP leaves it: the
// program's first call to it never gets an answer.
TEST_F(MainWindowTest, AHungInstanceIsGivenUpOnAndTheWindowAnswersMeanwhile) {
    ASSERT_TRUE(installation.Start());
    const std::string lock = zantir::common::LockPath(installation.Home(), installation.Sid());
    // The lock file begins with the server's process number. atoi gives 0 for anything else, and
    // kill with 0 would signal the test's own process group, hence the check before it is used.
    const pid_t server = static_cast<pid_t>(std::atoi(testsupport::ReadAll(lock).c_str()));
    ASSERT_GT(server, 0);
    // Has to be set before the window opens, because the start-up check makes the call that is to
    // be given up.
    env.Set("ZANTIR_CALL_TIMEOUT", "2");
    // A stopped process keeps its connections open. The client therefore gets no error from the
    // system and would go on waiting without a limit of its own.
    ASSERT_EQ(::kill(server, SIGSTOP), 0);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    int ticksWhileWaiting = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Ticks before and after the call do not count. With one every 50 milliseconds a wait of 2
        // seconds has room for about 40, so asking for 10 leaves a slow machine some margin.
        if (app::InstanceCallPending()) ++ticksWhileWaiting;
    });
    ticker.start(50);
    // Empty until the close request is answered, which tells a request that was ignored from one
    // answered at once.
    std::optional<Clock::duration> closedAfter;
    app::SetClosedWhileWaiting([&] { closedAfter = Clock::now() - started; });
    // 400 milliseconds falls well inside the 2 second wait. An answer within the first second, as
    // demanded below, can then not be a result of the call having ended.
    QTimer::singleShot(400, [&] {
        ASSERT_TRUE(app::InstanceCallPending());
        dlg->close();  // the close box, while the call waits
    });
    // The result is kept and checked later: a failed assertion leaves the test at once, and the
    // server has to be continued first.
    const bool checked = OpenAndCheck();
    const Clock::duration took = Clock::now() - started;
    ::kill(server, SIGCONT);
    // The callback refers to local variables of this test and must not stay behind when they are
    // gone.
    app::SetClosedWhileWaiting({});
    ASSERT_TRUE(checked);

    EXPECT_GE(took, std::chrono::seconds(2));
    EXPECT_LT(took, std::chrono::seconds(15)) << "the program's limit, not the library's";
    EXPECT_GE(ticksWhileWaiting, 10) << "the window thread went on while the call waited";
    ASSERT_TRUE(closedAfter.has_value()) << "the close box was not answered during the wait";
    EXPECT_LT(*closedAfter, std::chrono::seconds(1));
    // Giving up is reported with the same code as a lost connection. The separate flag tells the
    // two apart, and the report then names the instance, the limit and the variable that sets it.
    EXPECT_EQ(app.user.dbErrors, std::vector<int>{db::kZanLostChannel});
    EXPECT_TRUE(db::LastCallTimedOut());
    const std::string report = app::DbErrorText(dlg->m_db, db::kZanLostChannel);
    EXPECT_NE(report.find("does not answer"), std::string::npos) << report;
    EXPECT_NE(report.find(installation.Sid()), std::string::npos) << report;
    EXPECT_NE(report.find("within 2 seconds"), std::string::npos) << report;
    EXPECT_NE(report.find("ZANTIR_CALL_TIMEOUT"), std::string::npos) << report;
    EXPECT_EQ(app.user.busy, 0);
}

TEST_F(MainWindowTest, ErrorReportsSayWhatTheCodeMeansHereAndWhatToDo) {
    ASSERT_TRUE(OpenAndCheck());
    // After a timed-out call code 3113 gets the text about an instance that does not answer; here
    // the ordinary text is wanted.
    ASSERT_FALSE(db::LastCallTimedOut());
    const struct {
        int code;
        // Fragments and not whole sentences, so the wording can change as long as the code and the
        // advice stay in.
        std::vector<std::string> named;  // what the report must name
    } cases[] = {
        {db::kZanNotMounted, {"1507", "control file", "Control file restore"}},
        {db::kZanLostChannel, {"3113", "Automatic recovery", installation.Home() + "/run"}},
    };
    for (const auto& c : cases) {
        const std::string report = app::DbErrorText(dlg->m_db, c.code);
        for (const std::string& word : c.named)
            EXPECT_NE(report.find(word), std::string::npos) << c.code << ": " << report;
    }
}

TEST_F(MainWindowTest, CannotBeMaximisedNorResizedOutOfItsLayout) {
    ASSERT_TRUE(OpenAndCheck());
    EXPECT_FALSE(dlg->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    const QSize size = dlg->size();
    // Equal limits leave one possible size, so the resize below, 400 wider and 300 higher, has no
    // effect.
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize()) << "a fixed size";
    dlg->resize(size.width() + 400, size.height() + 300);
    EXPECT_EQ(dlg->size(), size);
    EXPECT_GE(size.width(), dlg->minimumSizeHint().width()) << "room for every control";
    EXPECT_GE(size.height(), dlg->minimumSizeHint().height());
}

TEST_F(MainWindowTest, IconOnlyFromVersionFour) {
    // Replaces the 6.1 from SetUp before the window is built; 3.51 lies below the limit of 4.
    platformEnv.SetVersionInfo(platform::VersionInfo{3, 51, 0, 2});
    ObservedRecoveryDlg old;
    ASSERT_TRUE(old.Create());
    // The attribute tells whether the window was given an icon of its own. windowIcon would not
    // do, because Qt falls back to the application's icon there.
    EXPECT_FALSE(old.testAttribute(Qt::WA_SetWindowIcon));
    EXPECT_FALSE(old.OnQueryDragIcon().isNull());
    // On the old version the icon is set at this point, when minimising makes it visible, and not
    // at creation.
    old.OnSysCommand(ui::kScMinimize);
    ASSERT_TRUE(old.isMinimized());
    EXPECT_TRUE(old.testAttribute(Qt::WA_SetWindowIcon)) << "the minimised window shows icon 101";
    old.EndDialog(ui::kIdCancel);
}

TEST_F(MainWindowTest, HelpOpensTopic1080AndOkClosesIt) {
    ASSERT_TRUE(OpenAndCheck());
    ASSERT_TRUE(testsupport::Click(dlg.get(), ids::kIdHelp));
    EXPECT_EQ(qtApp.Help().Topic(), ids::kHelpMain);
    EXPECT_EQ(qtApp.Help().Requested().toStdString(), app.helpFile);
    ASSERT_NE(qtApp.Help().Window(), nullptr);
    EXPECT_TRUE(qtApp.Help().Window()->isVisible());

    ASSERT_TRUE(testsupport::Click(dlg.get(), ids::kIdOk));
    EXPECT_EQ(dlg->result(), ui::kIdOk);
    // The help window may have been deleted or just hidden, and both count as closed.
    EXPECT_TRUE(!qtApp.Help().Window() || !qtApp.Help().Window()->isVisible());
}

TEST_F(MainWindowTest, CloseQuitsHelpAndEscapeLeavesItOpen) {
    ASSERT_TRUE(OpenAndCheck());
    ASSERT_TRUE(testsupport::Click(dlg.get(), ids::kIdHelp));
    // Escape takes the path through reject, which leaves the help alone; OK and the close box take
    // it down with the window.
    dlg->reject();  // Escape
    EXPECT_EQ(dlg->result(), ui::kIdCancel);
    ASSERT_NE(qtApp.Help().Window(), nullptr);
    EXPECT_TRUE(qtApp.Help().Window()->isVisible());

    // A fresh window for the second half, since the first one has ended. The help may still be
    // open from before, and the click sends the request again.
    ASSERT_TRUE(OpenAndCheck());
    ASSERT_TRUE(testsupport::Click(dlg.get(), ids::kIdHelp));
    EXPECT_TRUE(dlg->close());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(!qtApp.Help().Window() || !qtApp.Help().Window()->isVisible());
}

// The database files button runs the real dialog over the window.
class DbFilesButtonTest : public MainWindowTest {
  protected:
    void SetUp() override {
        // The base class has to come first, because it prepares the installation whose settings
        // file is written next.
        MainWindowTest::SetUp();
        installation.WriteSettings(
            "[TBLFILE]\n/saved/a.zan=\n/saved/b.zan=\n[LOGFILE]\n/saved/l1.zan=1\n"
            "[CTLFILE]\n/saved/c1.zan=\n");
        // The hook is installed while dlg is still null. It captures this and looks dlg up when it
        // is called, so it finds the window opened below. The lists come by reference, so the
        // dialog edits the window's own.
        app.user.filesDialog = [this](auto& data, auto& logs, auto& groups, auto& ctls) {
            return app::RunDbFilesDialog(dlg.get(), data, logs, groups, ctls);
        };
        ASSERT_TRUE(OpenAndCheck());
        // The combo shows something else than its first entry before the button.
        dlg->Combo(ids::kIdDataFiles).SetCurSel(1);
    }

    // Adds name to the data files in the dialog, then presses answer.
    void AddDataFile(const QString& name, int answer) {
        // The name and the answer are captured by value, so the callback does not depend on how
        // long the arguments live. Control 125 takes the name and 127 adds it to the list.
        testsupport::WhenDialogAppears(ids::kDlgDbFiles, [name, answer](ui::CDialog* files) {
            EXPECT_TRUE(testsupport::Type(files, 125, name));
            EXPECT_TRUE(testsupport::Click(files, 127));
            EXPECT_TRUE(testsupport::Click(files, answer));
        });
        ASSERT_TRUE(testsupport::Click(dlg.get(), ids::kIdDbFilesButton));
    }
};

// The dialog edits the lists in place and does not undo them, so the window has to put back what
// it had. The selection moving from 1 to 0 shows that the combo was filled again and not just left
// as it was.
TEST_F(DbFilesButtonTest, CancelRestoresTheListsAndRefillsTheCombo) {
    AddDataFile("/saved/new.zan", ids::kIdCancel);
    EXPECT_EQ(app.user.filesDialogs, 1);
    const std::vector<std::string> before = {"/saved/a.zan", "/saved/b.zan"};
    EXPECT_EQ(dlg->m_db.m_arrDataFiles, before);
    EXPECT_EQ(ComboEntries(*dlg, ids::kIdDataFiles), before);
    EXPECT_EQ(dlg->Combo(ids::kIdDataFiles).GetCurSel(), 0);
    EXPECT_TRUE(app.user.messages.empty());
}

TEST_F(DbFilesButtonTest, OkKeepsTheEditedListsInTheComboAndTheSettingsFile) {
    AddDataFile("/saved/new.zan", ids::kIdOk);
    const std::vector<std::string> after = {"/saved/a.zan", "/saved/b.zan", "/saved/new.zan"};
    EXPECT_EQ(ComboEntries(*dlg, ids::kIdDataFiles), after);
    EXPECT_EQ(dlg->Combo(ids::kIdDataFiles).GetCurSel(), 0);
    // Read through a new object, so the third name has to have reached the settings file and not
    // just the window's memory.
    db::CDbInstance reread;
    reread.ReadFileLists();
    EXPECT_EQ(reread.m_arrDataFiles, after);
}

// Button 135 replaces the lists with the default names. The control files are checked in the
// window's own data, because the combo shows data files alone: one saved name has become two.
TEST_F(DbFilesButtonTest, DefaultsReachTheCombo) {
    testsupport::WhenDialogAppears(ids::kDlgDbFiles, [](ui::CDialog* files) {
        EXPECT_TRUE(testsupport::Click(files, 135));
        EXPECT_TRUE(testsupport::Click(files, ids::kIdOk));
    });
    ASSERT_TRUE(testsupport::Click(dlg.get(), ids::kIdDbFilesButton));
    EXPECT_EQ(ComboEntries(*dlg, ids::kIdDataFiles).front(), DataFile("sys1zntr.zan"));
    EXPECT_EQ(dlg->m_db.m_arrCtlFiles.size(), 2u);
}

}  // namespace
