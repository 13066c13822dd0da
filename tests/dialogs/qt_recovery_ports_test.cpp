// The recovery operations' windows on Qt: each choice runs its dialog over
// the owner and hands back the out members and the open drive; the progress
// windows live as long as what the port returned; Wait keeps painting.
#include "dialogs/qt_recovery_ports.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "config/database_folder.h"
#include "dialogs/progress_dlg.h"
#include "dialogs/tape_progress_dlg.h"
#include "tests/dialogs/dialogs_test_env.h"
#include "tests/support/scoped_env.h"
#include "tests/support/tool_runner.h"
#include "tests/support/zanadm_installation.h"
#include "ui/resource_ids.h"

namespace {

using dialogstest::PaintCounter;
using testsupport::Click;

// Returns the visible top-level windows of class W.
template <class W>
std::vector<W*> Windows() {
    std::vector<W*> found;
    // topLevelWidgets lists the windows of the whole process, hidden ones and dialogs with a
    // parent among them. The cast drops windows of another class and isVisible the hidden ones, so
    // an empty result means that no such window is on screen. The pointers own nothing and go
    // stale once a window is destroyed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<W*>(w); window && window->isVisible())
            found.push_back(window);
    return found;
}

// A window that owns dialogs, as the main window does.
class OwnerWindow : public ui::CDialog {
  public:
    OwnerWindow() : ui::CDialog(ids::kDlgAbout) {}
};

// Members are destroyed in reverse order of declaration: ports before the state it works on,
// installation before the env it was made with. Keep that order when adding members. The tests
// read state directly to see what the ports recorded in it.
class QtRecoveryPortsTest : public dialogstest::DialogsTest {
  protected:
    // The opener is handed over before MakeBackups fills tapes.drives, so drives has to be read
    // when a tape is opened and not at this point.
    void SetUp() override { ports.SetTapeOpener(tapes.Opener()); }

    // Makes an installation with zanadm and a full backup of it by zanbackup,
    // into a folder and onto a tape image; returns false when a tool failed.
    bool MakeBackups() {
        installation = std::make_unique<testsupport::ZanadmInstallation>(env, ZR_ZANADM, 'D');
        if (!installation->ok()) return false;
        database = installation->Database();
        for (const std::string target : {"--folder", "--tape"}) {
            const std::string where =
                target == "--folder" ? temp.File("backup") : temp.File("t.tap");
            const testsupport::ToolResult backup =
                testsupport::RunTool(ZR_ZANBACKUP, {"full", "--home", installation->Home(), "--sid",
                                                    installation->Sid(), target, where});
            // gtest's ASSERT macros return without a value, so they cannot be used in a function
            // returning bool. EXPECT reports the tool's output, the next line leaves the method,
            // and the callers stop on the false result with ASSERT_TRUE.
            EXPECT_EQ(backup.exitCode, 0) << backup.Output();
            if (backup.exitCode != 0) return false;
        }
        tapes.drives = {{temp.File("t.tap")}};
        dataFiles = config::DefaultDataFiles(database);
        logFiles = config::DefaultLogFiles(database);
        ctlFiles = config::DefaultCtlFiles(database);
        return true;
    }

    testsupport::ScopedEnv env;
    std::unique_ptr<testsupport::ZanadmInstallation> installation;
    recovery::RunState state;
    dialogs::CQtRecoveryPorts ports{state};
    std::string database;
    std::vector<std::string> dataFiles, logFiles, ctlFiles;
};

TEST_F(QtRecoveryPortsTest, FullBackupFromAFolderWrittenByTheBackupTool) {
    ASSERT_TRUE(MakeBackups());
    OwnerWindow owner;
    owner.setGeometry(40, 30, 720, 540);  // on the offscreen screen of 800 x 600
    owner.show();
    recovery::FullBackupChoice choice;
    choice.m_pDataFiles = &dataFiles;
    choice.m_pLogFiles = &logFiles;
    choice.m_pCtlFiles = &ctlFiles;
    // The trailing space is deliberate: the choice has to come back with the folder name trimmed,
    // as the check of m_strFolder below shows.
    choice.m_strFolder = temp.File("backup") + " ";
    // The callback has to be registered before ChooseFullBackup, which returns only after the
    // dialog is closed; registered later, nothing would be there to click OK.
    testsupport::WhenDialogAppears(ids::kDlgFullBackup, [&](ui::CDialog* d) {
        EXPECT_EQ(d->parentWidget(), &owner);
        EXPECT_LE((d->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(),
                  2)
            << "not centred over its owner";
        // The line for the latest backup plus the one backup that MakeBackups wrote into this
        // folder.
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 2);
        Click(d, ids::kIdOk);
    });
    ASSERT_TRUE(ports.ChooseFullBackup(&owner, choice));
    EXPECT_EQ(choice.m_source, recovery::BackupSource::kFolder);
    EXPECT_EQ(choice.m_strFolder, temp.File("backup"));
    ASSERT_EQ(choice.m_arrDataSrc.size(), dataFiles.size());
    ASSERT_EQ(choice.m_arrLogSrc.size(), logFiles.size());
    ASSERT_EQ(choice.m_arrCtlSrc.size(), ctlFiles.size());
    for (size_t i = 0; i < dataFiles.size(); ++i) {
        // Strips the database folder and the slash after it: with database /x/db, /x/db/usr1.zan
        // becomes usr1.zan and its copy is expected as BACKUP1_usr1.zan in the backup folder.
        const std::string name = dataFiles[i].substr(database.size() + 1);
        EXPECT_EQ(choice.m_arrDataSrc[i], temp.File("backup/BACKUP1_" + name));
    }
    EXPECT_EQ(choice.m_arrCtlSrc[1], temp.File("backup/BACKUP1_ctl2zntr.zan"));
}

TEST_F(QtRecoveryPortsTest, FullBackupFromATapeWrittenByTheBackupToolHandsOverTheOpenDrive) {
    ASSERT_TRUE(MakeBackups());
    recovery::FullBackupChoice choice;
    choice.m_pDataFiles = &dataFiles;
    choice.m_pLogFiles = &logFiles;
    choice.m_pCtlFiles = &ctlFiles;
    // On input this names the drive; for a tape result the same member comes back holding the date
    // of the backup taken, which is compared with the list line below.
    choice.m_strFolder = "TAPE0";
    choice.m_source = recovery::BackupSource::kTape;
    std::string date;
    testsupport::WhenDialogAppears(ids::kDlgFullBackup, [&](ui::CDialog* d) {
        date = d->Combo(ids::kIdBackupList).GetLBText(1).value_or(QString()).toStdString();
        Click(d, ids::kIdOk);
    });
    ASSERT_TRUE(ports.ChooseFullBackup(nullptr, choice));
    EXPECT_EQ(choice.m_source, recovery::BackupSource::kTape);
    EXPECT_FALSE(date.empty());
    EXPECT_EQ(choice.m_strFolder, date);
    ASSERT_NE(choice.m_tape, nullptr);
    EXPECT_TRUE(choice.m_tape->m_bOpen);
    EXPECT_EQ(choice.m_tape->m_arrDates, std::vector<std::string>{date});
    // The dialog has closed by now, yet one drive is still open: its ownership moved into the
    // choice, and resetting m_tape is what closes it.
    EXPECT_EQ(tapes.alive, 1);
    choice.m_tape.reset();
    EXPECT_EQ(tapes.alive, 0) << "dropping the choice did not close the drive";
}

TEST_F(QtRecoveryPortsTest, CancelLeavesTheChoiceAsItWas) {
    recovery::CntlBackupChoice cntl;
    cntl.m_strFolder = temp.Path();
    testsupport::WhenDialogAppears(ids::kDlgCntlBackup,
                                   [](ui::CDialog* d) { Click(d, ids::kIdCancel); });
    EXPECT_FALSE(ports.ChooseControlFileBackup(nullptr, cntl));
    EXPECT_EQ(cntl.m_strFolder, temp.Path());
    EXPECT_EQ(cntl.m_source, recovery::BackupSource::kFolder);
    EXPECT_EQ(cntl.m_tape, nullptr);
}

TEST_F(QtRecoveryPortsTest, ControlFileAndDataFileChoicesCarryTheirResults) {
    const std::string folder = temp.File("backups");
    const std::string c2 = Copy("c2");
    const std::string d1 = Copy("d1");
    dialogstest::WriteCatalog(
        folder, {{"K", "FULL", "1998-1-1,0:0:0", {{"/db/ctl2.zan", c2}, {"/db/usr1.zan", d1}}}});
    const std::vector<std::string> ctl = {"/db/ctl1.zan", "/db/ctl2.zan"};

    recovery::CntlBackupChoice cntl;
    cntl.m_pCtlFiles = &ctl;
    cntl.m_strFolder = folder;
    testsupport::WhenDialogAppears(ids::kDlgCntlBackup,
                                   [](ui::CDialog* d) { Click(d, ids::kIdOk); });
    ASSERT_TRUE(ports.ChooseControlFileBackup(nullptr, cntl));
    EXPECT_EQ(cntl.m_source, recovery::BackupSource::kFolder);
    // The sources run parallel to m_pCtlFiles: ctl1.zan has no copy in this backup and keeps its
    // place as an empty string, ctl2.zan gets c2.
    EXPECT_EQ(cntl.m_arrCtlSrc, (std::vector<std::string>{"", c2}));

    recovery::TblsBackupChoice tbls;
    tbls.m_strFileName = "/db/usr1.zan";
    tbls.m_strFolder = folder;
    testsupport::WhenDialogAppears(ids::kDlgTblsBackup,
                                   [](ui::CDialog* d) { Click(d, ids::kIdOk); });
    ASSERT_TRUE(ports.ChooseDataFileBackup(nullptr, tbls));
    EXPECT_EQ(tbls.m_source, recovery::BackupSource::kFolder);
    EXPECT_EQ(tbls.m_strSavedCopy, d1);
    EXPECT_EQ(tbls.m_strFolder, folder);

    // No folder is given: creating the file anew needs no backup. m_bMayRecreate stays at its
    // default, which therefore has to leave the button enabled.
    recovery::TblsBackupChoice anew;
    anew.m_strFileName = "/db/usr1.zan";
    testsupport::WhenDialogAppears(ids::kDlgTblsBackup, [](ui::CDialog* d) {
        Click(d, ids::kIdSourceRecreate);
        Click(d, ids::kIdOk);
    });
    ASSERT_TRUE(ports.ChooseDataFileBackup(nullptr, anew));
    EXPECT_EQ(anew.m_source, recovery::BackupSource::kRecreate);
}

TEST_F(QtRecoveryPortsTest, TheRunsDamagedBackupsReachEveryChoice) {
    const std::string folder = temp.File("backups");
    const std::string c1 = Copy("c1"), c2 = Copy("c2"), d1 = Copy("d1"), d2 = Copy("d2");
    dialogstest::WriteCatalog(
        folder,
        {{"K1", "FULL", "1997-5-28,14:3:0 older", {{"/db/ctl1.zan", c1}, {"/db/usr1.zan", d1}}},
         {"K2", "FULL", "1998-1-1,0:0:0 newest", {{"/db/ctl1.zan", c2}, {"/db/usr1.zan", d2}}}});
    const std::vector<std::string> ctl = {"/db/ctl1.zan"};
    // Recorded later in the run, as a restore that found the newest damaged does.
    state.damagedBackups.push_back({folder, "1998-1-1,0:0:0 newest"});
    const auto takePreset = [](ui::CDialog* d) {
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetLBText(1).value_or(QString()).toStdString(),
                  "1998-1-1,0:0:0 newest (damaged)");
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCurSel(), 2);
        Click(d, ids::kIdOk);
    };
    recovery::CntlBackupChoice cntl;
    cntl.m_pCtlFiles = &ctl;
    cntl.m_strFolder = folder;
    testsupport::WhenDialogAppears(ids::kDlgCntlBackup, takePreset);
    ASSERT_TRUE(ports.ChooseControlFileBackup(nullptr, cntl));
    EXPECT_EQ(cntl.m_arrCtlSrc, std::vector<std::string>{c1});
    EXPECT_EQ(cntl.m_backup.location, folder);
    EXPECT_EQ(cntl.m_backup.date, "1997-5-28,14:3:0 older");

    recovery::TblsBackupChoice tbls;
    tbls.m_strFileName = "/db/usr1.zan";
    tbls.m_strFolder = folder;
    testsupport::WhenDialogAppears(ids::kDlgTblsBackup, takePreset);
    ASSERT_TRUE(ports.ChooseDataFileBackup(nullptr, tbls));
    EXPECT_EQ(tbls.m_strSavedCopy, d1);
    EXPECT_EQ(tbls.m_backup.date, "1997-5-28,14:3:0 older");

    // An empty list and not a null pointer stands for having no log files, so m_pLogFiles still
    // points at something.
    const std::vector<std::string> data = {"/db/usr1.zan"}, none;
    recovery::FullBackupChoice full;
    full.m_pDataFiles = &data;
    full.m_pLogFiles = &none;
    full.m_pCtlFiles = &ctl;
    full.m_strFolder = folder;
    testsupport::WhenDialogAppears(ids::kDlgFullBackup, takePreset);
    ASSERT_TRUE(ports.ChooseFullBackup(nullptr, full));
    EXPECT_EQ(full.m_arrDataSrc, std::vector<std::string>{d1});
    EXPECT_EQ(full.m_backup.date, "1997-5-28,14:3:0 older");
}

TEST_F(QtRecoveryPortsTest, ProgressWindowsLiveAsLongAsWhatThePortReturned) {
    OwnerWindow owner;
    owner.show();
    std::unique_ptr<recovery::ProgressWindow> copy = ports.ShowProgress(&owner, 1000);
    ASSERT_NE(copy, nullptr);
    // These are plain pointers to a window that copy keeps alive. After copy.reset() shown must
    // not be used, which is why the list is fetched anew there.
    const auto shown = Windows<dialogs::CProgressDlg>();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front()->parentWidget(), &owner);
    copy->Step("/backup/a", "/db/a", 400);
    EXPECT_EQ(shown.front()->GetDlgItemText(ids::kIdProgressPercent).toStdString(), "20%");
    EXPECT_EQ(state.progressTotal, 400u);
    copy->Step("", "", 0);
    copy.reset();
    EXPECT_TRUE(Windows<dialogs::CProgressDlg>().empty());
    // By the time the window is gone the total is back at 0, so the next copy does not start from
    // these 400.
    EXPECT_EQ(state.progressTotal, 0u);
}

TEST_F(QtRecoveryPortsTest, TheTapeCounterGoesOnAcrossWindows) {
    // The string only tells the passes apart. Pass 1 calls NextFile once and shows 1; pass 2 opens
    // a new window, calls it twice and shows 3, because the count of 1 stayed in the state after
    // the first window closed at the end of its pass.
    for (const std::string expected : {"1", "2"}) {
        std::unique_ptr<recovery::TapeProgressWindow> window = ports.ShowTapeProgress(nullptr);
        ASSERT_NE(window, nullptr);
        window->NextFile();
        if (expected == "2") window->NextFile();
        const auto shown = Windows<dialogs::CTapeProgressDlg>();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown.front()->GetDlgItemText(ids::kIdTapeFileCounter).toStdString(),
                  expected == "1" ? "1" : "3");
    }
    EXPECT_EQ(state.tapeFileCounter, 3u);
    EXPECT_TRUE(Windows<dialogs::CTapeProgressDlg>().empty());
}

TEST_F(QtRecoveryPortsTest, AWindowItsOwnerTookAlongIsNotTouchedAgain) {
    auto owner = std::make_unique<OwnerWindow>();
    owner->show();
    // The dialog is a child of the owner, so Qt deletes it with the owner while window, the object
    // the port returned, lives on. Its methods have to notice this and do nothing: not even the
    // file counter moves, and destroying window must not delete the dialog a second time.
    std::unique_ptr<recovery::TapeProgressWindow> window = ports.ShowTapeProgress(owner.get());
    owner.reset();  // the dialog went with its owner
    window->NextFile();
    window->Advance(1, 2);
    window.reset();
    EXPECT_EQ(state.tapeFileCounter, 0u);
}

TEST_F(QtRecoveryPortsTest, TheFarewellSeesEachProgressWindowJustBeforeItGoes) {
    struct Seen {
        int templateId;
        bool visible;
        std::string text;  // what the window showed then
    };
    // Declared before the windows so that it outlives them: the farewell writes to it when one
    // closes.
    std::vector<Seen> seen;
    ports.SetProgressFarewell([&](QWidget* window) {
        auto* dialog = qobject_cast<ui::CDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        const int id = dialog->TemplateId();
        seen.push_back({id, window->isVisible(),
                        dialog
                            ->GetDlgItemText(id == ids::kDlgProgress ? ids::kIdProgressPercent
                                                                     : ids::kIdTapeFileCounter)
                            .toStdString()});
    });
    std::unique_ptr<recovery::ProgressWindow> copy = ports.ShowProgress(nullptr, 1000);
    copy->Step("/backup/a", "/db/a", 500);
    ASSERT_EQ(Windows<dialogs::CProgressDlg>().size(), 1u);
    // Read while the window is open, so the farewell is compared with what was really shown and
    // the test does not depend on how the percentage is worked out.
    const std::string percent = Windows<dialogs::CProgressDlg>()
                                    .front()
                                    ->GetDlgItemText(ids::kIdProgressPercent)
                                    .toStdString();
    copy.reset();
    std::unique_ptr<recovery::TapeProgressWindow> tape = ports.ShowTapeProgress(nullptr);
    tape->NextFile();
    tape.reset();
    // A window its owner took along is gone: nothing is left to see.
    auto owner = std::make_unique<OwnerWindow>();
    owner->show();
    tape = ports.ShowTapeProgress(owner.get());
    owner.reset();
    tape.reset();
    // Three windows were opened but only two seen: the third was deleted by its owner before tape
    // was reset, so the farewell was not called for it.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].templateId, ids::kDlgProgress);
    EXPECT_TRUE(seen[0].visible);
    EXPECT_FALSE(percent.empty());
    EXPECT_EQ(seen[0].text, percent);
    EXPECT_EQ(seen[1].templateId, ids::kDlgTapeProgress);
    EXPECT_TRUE(seen[1].visible);
    EXPECT_EQ(seen[1].text, "1");

    // An empty farewell sees nothing more.
    ports.SetProgressFarewell({});
    copy = ports.ShowProgress(nullptr, 1000);
    copy.reset();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(QtRecoveryPortsTest, WaitKeepsTheWindowsPainted) {
    std::unique_ptr<recovery::ProgressWindow> copy = ports.ShowProgress(nullptr, 1000);
    auto shown = Windows<dialogs::CProgressDlg>();
    ASSERT_EQ(shown.size(), 1u);
    PaintCounter counter;
    shown.front()->installEventFilter(&counter);
    shown.front()->update();  // a repaint the window system asks for
    bool timerRan = false;
    // A timer of 0 fires only from the event loop, and update() above merely queues a paint event.
    // Both checks therefore need Wait to process events; a plain sleep would leave the paint and
    // the timer undone.
    QTimer::singleShot(0, [&] { timerRan = true; });
    ports.Wait(50);
    EXPECT_GT(counter.paints, 0) << "nothing was painted while waiting";
    EXPECT_TRUE(timerRan);
}

}  // namespace
