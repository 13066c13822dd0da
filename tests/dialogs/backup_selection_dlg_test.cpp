// What the three backup selection dialogs share, run on each of them: the
// tape drive list and the preset medium, reading a tape (messages 6 to 10,
// the busy cursor), the date order of the list, OK's line rules, the drive
// left open after OK from tape, Enter on a fresh dialog, and Help.
#include <gtest/gtest.h>

#include <QApplication>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/cntl_backup_dlg.h"
#include "dialogs/full_backup_dlg.h"
#include "dialogs/tbls_backup_dlg.h"
#include "tests/dialogs/dialogs_test_env.h"
#include "tests/media/tape_image_builder.h"
#include "ui/message_box.h"
#include "ui/resource_ids.h"

namespace {

using dialogs::CBackupSelectionDlg;
using dialogstest::TapeSlot;
using testsupport::Click;
using testsupport::PressKey;
using testsupport::Select;

// The paths start with the four characters "/db/", which FolderOfEveryKind cuts off with substr(4)
// to name its saved copies. The choices point at these lists instead of copying them, so the lists
// must outlive every dialog, as namespace constants do.
const std::vector<std::string> kDataFiles = {"/db/sys1.zan", "/db/usr1.zan"};
const std::vector<std::string> kLogFiles = {"/db/log1.zan"};
const std::vector<std::string> kCtlFiles = {"/db/ctl1.zan", "/db/ctl2.zan"};

// Dates are in the form the dialogs list them: no field is padded with zeros, so 28 May 1997 at
// 14:03 reads "1997-5-28,14:3:0". WriteTape writes the same two dates as numbers; change one and
// the other has to follow.
const std::string kOlder = "1997-5-28,14:3:0";
const std::string kNewest = "1998-1-1,0:0:0";
const std::string kLatestLine = "<latest backup>";

// One row of the parameter table: what the shared tests need to build one of the dialogs, and the
// values in which the dialogs differ.
struct DialogKind {
    // Ends the generated test names, so it has to be unique among the rows and hold only
    // characters that GoogleTest allows in a name.
    const char* name;
    int templateId;
    int helpTopic;
    // Makes the dialog of the kind on its choice, and the choice, which must outlive it.
    std::function<std::unique_ptr<CBackupSelectionDlg>(media::TapeOpener,
                                                       std::shared_ptr<recovery::BackupChoice>&)>
        make;
    unsigned noneInFolder;  // what the empty list says: none of its kind in the folder
    unsigned noneOnTape;    // and on the tape
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
// failing test would show the row as raw bytes.
void PrintTo(const DialogKind& kind, std::ostream* os) { *os << kind.name; }

// The order counts: RecreateChoiceTest takes its two dialogs from here as kKinds[1] and kKinds[2],
// so a row put in before them would change which dialogs it runs on.
const DialogKind kKinds[] = {
    {"Full", ids::kDlgFullBackup, ids::kHelpFullBackup,
     [](media::TapeOpener opener,
        std::shared_ptr<recovery::BackupChoice>& made) -> std::unique_ptr<CBackupSelectionDlg> {
         // The choice is made in its own type, which this dialog's constructor takes, and then
         // shared with the fixture through the base pointer. The local pointer goes when the
         // lambda returns, so it is the copy in made that keeps the choice alive under the dialog.
         auto choice = std::make_shared<recovery::FullBackupChoice>();
         choice->m_pDataFiles = &kDataFiles;
         choice->m_pLogFiles = &kLogFiles;
         choice->m_pCtlFiles = &kCtlFiles;
         made = choice;
         return std::make_unique<dialogs::CFullBackupDlg>(*choice, nullptr, std::move(opener));
     },
     ids::kStrNoFullBackupInFolder, ids::kStrNoFullBackupOnTape},
    {"Cntl", ids::kDlgCntlBackup, ids::kHelpCntlBackup,
     [](media::TapeOpener opener,
        std::shared_ptr<recovery::BackupChoice>& made) -> std::unique_ptr<CBackupSelectionDlg> {
         auto choice = std::make_shared<recovery::CntlBackupChoice>();
         choice->m_pCtlFiles = &kCtlFiles;
         made = choice;
         return std::make_unique<dialogs::CCntlBackupDlg>(*choice, nullptr, std::move(opener));
     },
     ids::kStrNoCtlBackupInFolder, ids::kStrNoCtlBackupOnTape},
    {"Tbls", ids::kDlgTblsBackup, ids::kHelpTblsBackup,
     [](media::TapeOpener opener,
        std::shared_ptr<recovery::BackupChoice>& made) -> std::unique_ptr<CBackupSelectionDlg> {
         auto choice = std::make_shared<recovery::TblsBackupChoice>();
         // This dialog restores a single data file. The one named here is in each backup of
         // WriteTape and of FolderOfEveryKind, so the shared tests can expect the same lines from
         // it as from the other two.
         choice->m_strFileName = "/db/sys1.zan";
         made = choice;
         return std::make_unique<dialogs::CTblsBackupDlg>(*choice, nullptr, std::move(opener));
     },
     ids::kStrNoDataFileBackupInFolder, ids::kStrNoDataFileBackupOnTape},
};

// Each TEST_P below runs once for each row of kKinds, on a fixture of its own. Within one test the
// drives and the recorded messages carry over from one dialog to the next, so a test that loops
// over cases has to set or clear them itself.
class SelectionDialogTest : public dialogstest::DialogsTest,
                            public ::testing::WithParamInterface<DialogKind> {
  protected:
    // Returns a new dialog of the kind; its choice lives as long as the test.
    std::unique_ptr<CBackupSelectionDlg> Make() {
        // emplace_back adds an empty pointer and returns a reference to it, which make fills in. A
        // later call may move the pointers as the vector grows, but not the choices they point to,
        // so dialogs made earlier keep a valid choice.
        return GetParam().make(tapes.Opener(), choices.emplace_back());
    }

    // A tape of three full backups that every dialog lists (they hold a data
    // file and a control file): an older one, the newest, and one as old as
    // the first.
    std::string WriteTape(const std::string& name) {
        mediatest::TapeImageBuilder tape;
        tape.Label();
        const auto backup = [&](uint16_t year, uint16_t month, uint16_t day, uint16_t hour,
                                uint16_t minute) {
            // A filemark parts the data file from the control file, and a setmark closes the
            // backup.
            tape.BackupHeader(0, year, month, day, hour, minute, 0)
                .File("/db/sys1.zan", "data")
                .Filemark()
                .File("/db/ctl1.zan", "control")
                .Setmark();
        };
        backup(1997, 5, 28, 14, 3);
        backup(1998, 1, 1, 0, 0);
        backup(1997, 5, 28, 14, 3);
        return temp.Write(name, tape.Image());
    }
    // Presets the dialog to read drive TAPE0.
    static void PresetTape(CBackupSelectionDlg& dlg, const std::string& drive = "TAPE0") {
        // To be called before RunModal, since the dialog reads its preset as it starts.
        // m_strFolder works both ways: it brings the drive name in, and after OK from tape it
        // holds the date of the backup taken. Cancel leaves the drive name there.
        dlg.Choice().m_source = recovery::BackupSource::kTape;
        dlg.Choice().m_strFolder = drive;
    }

    // Writes folder "backups" with three backups every dialog offers, each saving every
    // file of the lists; returns its path.
    std::string FolderOfEveryKind() {
        const std::string folder = temp.File("backups");
        // Does not fail if the folder is there already, so a test may call this once for each pass
        // of a loop; the copies and the catalog are then written again in the same place.
        std::filesystem::create_directories(folder);
        std::vector<dialogstest::CatalogBackup> backups;
        // Oldest first, the reverse of the order in which the dialogs list them, so a list in
        // catalog order would be noticed.
        const std::vector<std::pair<std::string, std::string>> made = {
            {"B1", "1997-5-28,14:3:0 oldest"},
            {"B2", "1997-6-1,0:0:0 older"},
            {"B3", "1998-1-1,0:0:0 newest"}};
        for (const auto& [key, description] : made) {
            dialogstest::CatalogBackup b{key, "FULL", description, {}};
            // Two data files, one log file and two control files make five copies for each backup.
            // For key "B1" and "/db/sys1.zan" the copy is "backups/B1_sys1.zan" and holds "saved
            // B1"; the key in the name keeps the three backups from overwriting each other's
            // copies.
            for (const auto* list : {&kDataFiles, &kLogFiles, &kCtlFiles})
                for (const std::string& file : *list)
                    b.files.emplace_back(
                        file, temp.Write("backups/" + key + "_" + file.substr(4), "saved " + key));
            backups.push_back(std::move(b));
        }
        dialogstest::WriteCatalog(folder, backups);
        return folder;
    }

    std::vector<std::shared_ptr<recovery::BackupChoice>> choices;  // the dialogs' choices
};

TEST_P(SelectionDialogTest, NoTapeDriveForcesTheFolderChoice) {
    struct Case {
        recovery::BackupSource source;
        std::string preset;
        std::string editShown;  // a tape preset leaves the edit as the template has it
    };
    // With no drive to offer, a tape preset falls back to the folder choice, and "TAPE0" must not
    // turn up in the folder field as if it were a path. A folder preset is shown as it came.
    const Case cases[] = {
        {recovery::BackupSource::kTape, "TAPE0", ""},
        {recovery::BackupSource::kFolder, "/some/folder", "/some/folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        std::unique_ptr<CBackupSelectionDlg> dlg = Make();  // the bank has no drives
        dlg->Choice().m_source = c.source;
        dlg->Choice().m_strFolder = c.preset;
        RunModal(*dlg, [&](ui::CDialog* d) {
            EXPECT_FALSE(d->IsDlgItemEnabled(ids::kIdSourceTape));
            EXPECT_FALSE(d->IsDlgItemEnabled(ids::kIdTapeChoiceLabel));
            EXPECT_FALSE(d->IsDlgItemEnabled(ids::kIdTapeDrives));
            EXPECT_EQ(d->IsDlgButtonChecked(ids::kIdSourceTape), 0);
            EXPECT_EQ(d->IsDlgButtonChecked(ids::kIdSourceFolder), 1);
            EXPECT_TRUE(d->IsDlgItemEnabled(ids::kIdBackupFolder));
            EXPECT_EQ(d->GetDlgItemText(ids::kIdBackupFolder).toStdString(), c.editShown);
            EXPECT_EQ(d->Combo(ids::kIdTapeDrives).GetCount(), 0);
            Click(d, ids::kIdCancel);
        });
    }
}

TEST_P(SelectionDialogTest, DrivesAreListedUpToTheFirstThatDoesNotOpen) {
    const std::string image = WriteTape("t.tap");
    // The fourth drive would open, but the listing stops at TAPE2 and never gets to it, so two
    // names are expected and not three.
    tapes.drives = {{image}, {image}, {"", {}, 0}, {image}};  // TAPE2 does not open
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    RunModal(*dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(Lines(d, ids::kIdTapeDrives), (std::vector<std::string>{"TAPE0", "TAPE1"}));
        // The listing opens a drive just to learn that it is there, and has to close it again. No
        // drive is read here, as the preset is not a tape.
        EXPECT_EQ(tapes.alive, 0) << "a drive stayed open after the listing";
        Click(d, ids::kIdCancel);
    });
}

TEST_P(SelectionDialogTest, PresetDriveIsSelectedOrElseTheFirst) {
    const std::string image = WriteTape("t.tap");
    struct Case {
        std::string preset;
        int selected;
    };
    // The preset is matched without regard to case, so "tape1" finds TAPE1 at index 1. A name that
    // is not in the list, or no name, falls back to index 0.
    for (const Case& c : {Case{"TAPE1", 1}, Case{"tape1", 1}, Case{"TAPE7", 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.preset);
        tapes.drives = {{image}, {image}};
        std::unique_ptr<CBackupSelectionDlg> dlg = Make();
        PresetTape(*dlg, c.preset);
        RunModal(*dlg, [&](ui::CDialog* d) {
            EXPECT_EQ(d->IsDlgButtonChecked(ids::kIdSourceTape), 1);
            EXPECT_EQ(d->IsDlgButtonChecked(ids::kIdSourceFolder), 0);
            EXPECT_EQ(d->Combo(ids::kIdTapeDrives).GetCurSel(), c.selected);
            EXPECT_FALSE(d->IsDlgItemEnabled(ids::kIdBackupFolder));
            EXPECT_FALSE(d->IsDlgItemEnabled(ids::kIdBrowse));
            // OK is enabled before the user touches anything, because the selected drive was read
            // while the dialog started.
            EXPECT_TRUE(d->IsDlgItemEnabled(ids::kIdOk));
            Click(d, ids::kIdCancel);
        });
    }
}

TEST_P(SelectionDialogTest, TapeListIsNewestFirstWithEqualDatesInTapeOrder) {
    tapes.drives = {{WriteTape("t.tap")}};
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    PresetTape(*dlg);
    RunModal(*dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(Lines(d, ids::kIdBackupList),
                  (std::vector<std::string>{kLatestLine, kNewest, kOlder, kOlder}));
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCurSel(), 0);
        Click(d, ids::kIdCancel);
    });
    EXPECT_TRUE(Messages().empty());
    // One entry with the value 1: the tape was prepared a single time, with one busy cursor up. A
    // second entry would mean that the listing of the drives, or a second reading, had prepared
    // the tape too.
    EXPECT_EQ(tapes.busyAtPrepare, (std::vector<int>{1})) << "no busy cursor around Prepare";
    EXPECT_EQ(app.user.busy, 0);
}

// Each case ends in one message and a dialog with no drive selected, an empty list and OK
// disabled, so nothing can be confirmed from a tape that was not read.
TEST_P(SelectionDialogTest, TapeFailuresShowTheirMessageAndClearTheDrive) {
    struct Case {
        const char* what;
        TapeSlot slot;
        unsigned message;
    };
    mediatest::TapeImageBuilder unreadable;
    unreadable.Label().Filemark();  // a filemark where the first backup header should be
    mediatest::TapeImageBuilder unlabelled;
    // The tape has a label, but with another text than the builder's usual one. The dialog answers
    // it as it does a blank tape, so the two cases share a message.
    unlabelled.Label("zantir_tape");
    const std::string good = WriteTape("good.tap");
    // The held drive has to open for the listing, or it would not be offered at all, and then
    // refuse to open for reading; the 1 in its slot allows that first open. Of the load errors,
    // the missing medium has a message of its own, while the device error gets the general one.
    const Case cases[] = {
        {"drive held by another program", {good, {}, 1}, ids::kMsgTapeOpenFailed},
        {"no tape in the drive", {"", platform::kTapeNoMediaInDrive}, ids::kMsgNoTape},
        {"drive fails to load", {"", platform::kTapeIoDevice}, ids::kMsgTapePrepareFailed},
        {"tape of another program",
         {temp.Write("other.tap", unlabelled.Image())},
         ids::kMsgNoBackupLabel},
        {"blank tape", {""}, ids::kMsgNoBackupLabel},
        {"damaged catalog",
         {temp.Write("bad.tap", unreadable.Image())},
         ids::kMsgTapeCatalogFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture lives through all the cases, and the check below compares the whole list of
        // messages, so those of the case before have to go.
        app.user.messages.clear();
        tapes.drives = {c.slot};
        std::unique_ptr<CBackupSelectionDlg> dlg = Make();
        PresetTape(*dlg);
        RunModal(*dlg, [&](ui::CDialog* d) {
            EXPECT_EQ(d->Combo(ids::kIdTapeDrives).GetCurSel(), -1);
            EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 0);
            EXPECT_FALSE(d->IsDlgItemEnabled(ids::kIdOk));
            Click(d, ids::kIdCancel);
        });
        ASSERT_EQ(Messages(), std::vector<unsigned>{c.message});
        EXPECT_EQ(app.user.messages[0].type, ui::kMbIconExclamation);
        EXPECT_EQ(app.user.busy, 0) << "busy cursor left on";
    }
}

// A tape cut inside its third backup: the two read whole before it are
// offered, and the damage is said over the program's window, since the
// dialog reads the preset tape before it shows.
TEST_P(SelectionDialogTest, ATapeDamagedAfterSomeBackupsOffersThoseAndSaysSo) {
    const std::string image = testsupport::ReadAll(WriteTape("whole.tap"));
    // The third backup's file ends the image 100 bytes early.
    tapes.drives = {{temp.Write("cut.tap", image.substr(0, image.size() - 100))}};
    // Declared before the dialog so that it is destroyed after it. A Qt parent deletes the
    // children it still has, and the dialog belongs to the unique_ptr, so the dialog must be gone
    // first.
    ui::CDialog owner(ids::kDlgMain, nullptr);
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    // setParent with the parent alone would reset the window flags and turn the dialog into a
    // plain child widget; passing its own flags keeps it a window.
    dlg->setParent(&owner, dlg->windowFlags());
    PresetTape(*dlg);
    const int result = RunModal(*dlg, [&](ui::CDialog* d) {
        // The cut takes away the second backup of 1997-5-28, so kOlder is listed once and the list
        // has three lines instead of four.
        EXPECT_EQ(Lines(d, ids::kIdBackupList),
                  (std::vector<std::string>{kLatestLine, kNewest, kOlder}));
        EXPECT_TRUE(d->IsDlgItemEnabled(ids::kIdOk));
        EXPECT_EQ(d->Combo(ids::kIdTapeDrives).GetCurSel(), 0) << "the drive stays chosen";
        Click(d, ids::kIdOk);
    });
    ASSERT_EQ(Messages(), std::vector<unsigned>{ids::kMsgTapeDamagedAfter});
    // The message names kNewest, the second backup on the tape and the last one read whole before
    // the damage.
    EXPECT_EQ(app.user.messages[0].insertions, std::vector<std::string>{kNewest});
    EXPECT_EQ(app.user.messages[0].owner, static_cast<ui::Window*>(&owner));
    EXPECT_EQ(result, ids::kIdOk);
    EXPECT_EQ(dlg->Choice().m_strFolder, kNewest);
    dlg.reset();
}

TEST_P(SelectionDialogTest, ChoosingTheDriveAgainRetriesTheTape) {
    // The preset drive has no tape and the other has a good one. The first reading fails before
    // the body of RunModal runs, so its message is already there on entry.
    TapeSlot empty{"", platform::kTapeNoMediaInDrive};
    tapes.drives = {empty, {WriteTape("t.tap")}};
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    PresetTape(*dlg);
    RunModal(*dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgNoTape});
        ASSERT_TRUE(Select(d, ids::kIdTapeDrives, 1));
        // Selecting a drive reads it at once, with no further button: the line for the latest and
        // three backups. The message list checked at the end shows that this second reading added
        // none.
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 4);
        EXPECT_TRUE(d->IsDlgItemEnabled(ids::kIdOk));
        Click(d, ids::kIdCancel);
    });
    EXPECT_EQ(Messages(), std::vector<unsigned>{ids::kMsgNoTape});
}

TEST_P(SelectionDialogTest, LineZeroTakesTheSameBackupAsLineOne) {
    tapes.drives = {{WriteTape("t.tap")}};
    for (int line : {0, 1, 2}) {
        SCOPED_TRACE(line);
        std::unique_ptr<CBackupSelectionDlg> dlg = Make();
        PresetTape(*dlg);
        const int result = RunModal(*dlg, [&](ui::CDialog* d) {
            d->Combo(ids::kIdBackupList).SetCurSel(line);
            Click(d, ids::kIdOk);
        });
        EXPECT_EQ(result, ids::kIdOk);
        EXPECT_EQ(dlg->Choice().m_source, recovery::BackupSource::kTape);
        EXPECT_EQ(dlg->Choice().m_strFolder, line == 2 ? kOlder : kNewest);
        // The fixture keeps each choice to the end of the test, so without this the drive would
        // stay open while the next pass opens TAPE0 again.
        dlg->Choice().m_tape.reset();  // the restore is done with the drive
    }
}

TEST_P(SelectionDialogTest, OkFromTapeHandsTheOpenDriveToTheChoice) {
    const std::string image = WriteTape("t.tap");
    tapes.drives = {{image}, {image}};
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    PresetTape(*dlg, "TAPE1");
    ASSERT_EQ(RunModal(*dlg, [&](ui::CDialog* d) { Click(d, ids::kIdOk); }), ids::kIdOk);
    // The reference stays good after dlg.reset(), because the choice belongs to the fixture and
    // not to the dialog. It has to be taken first, while there is still a dialog to ask.
    recovery::BackupChoice& choice = dlg->Choice();
    dlg.reset();
    ASSERT_NE(choice.m_tape, nullptr);
    EXPECT_TRUE(choice.m_tape->m_bOpen);
    // The choice gets the device path that Windows uses to open the drive, while the list and the
    // preset use the bare name TAPE1.
    EXPECT_EQ(choice.m_tape->m_strDeviceName, "\\\\.\\TAPE1");
    // Three dates against four lines in the list: the line for the latest backup belongs to the
    // dialog and is not on the tape.
    EXPECT_EQ(choice.m_tape->m_arrDates.size(), 3u);
    EXPECT_EQ(tapes.alive, 1) << "the dialog's going closed the drive the choice holds";
    choice.m_tape.reset();
    EXPECT_EQ(tapes.alive, 0);
}

TEST_P(SelectionDialogTest, CancelAndOkFromAFolderHandNoDrive) {
    const std::string image = WriteTape("t.tap");
    tapes.drives = {{image}};
    // Both ways out are tried after the tape was read, since either could leave the drive open or
    // hand it over. With a folder as the source, OK must give no drive, just as Cancel does.
    for (const int button : {ids::kIdCancel, ids::kIdOk}) {
        SCOPED_TRACE(button);
        std::unique_ptr<CBackupSelectionDlg> dlg = Make();
        PresetTape(*dlg);
        const int result = RunModal(*dlg, [&](ui::CDialog* d) {
            // The drive was read at once; the folder is chosen after it.
            EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 4);
            ASSERT_TRUE(Click(d, ids::kIdSourceFolder));
            ASSERT_TRUE(testsupport::Type(d, ids::kIdBackupFolder,
                                          QString::fromStdString(FolderOfEveryKind())));
            Click(d, button);
        });
        EXPECT_EQ(result, button);
        recovery::BackupChoice& choice = dlg->Choice();
        dlg.reset();
        EXPECT_EQ(choice.m_tape, nullptr);
        EXPECT_EQ(tapes.alive, 0);
    }
}

TEST_P(SelectionDialogTest, OkWithNoLineSelectedKeepsTheDialogOpen) {
    tapes.drives = {{WriteTape("t.tap")}};
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    PresetTape(*dlg);
    const int result = RunModal(*dlg, [&](ui::CDialog* d) {
        // Takes away the selection that a new list starts with. OK then has no backup to return,
        // so it must neither close the dialog nor write to the choice.
        d->Combo(ids::kIdBackupList).SetCurSel(-1);
        ASSERT_TRUE(Click(d, ids::kIdOk));
        EXPECT_TRUE(d->isVisible());
        Click(d, ids::kIdCancel);
    });
    EXPECT_EQ(result, ids::kIdCancel);
    EXPECT_EQ(dlg->Choice().m_strFolder, "TAPE0");  // Cancel keeps the in values
    EXPECT_EQ(dlg->Choice().m_source, recovery::BackupSource::kTape);
}

TEST_P(SelectionDialogTest, EnterOnAFreshDialogTakesTheNewestBackup) {
    tapes.drives = {{WriteTape("t.tap")}};
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    PresetTape(*dlg);
    const int result = RunModal(*dlg, [&](ui::CDialog* d) {
        // The key goes to the widget that has the focus when the dialog opens, not to OK itself,
        // so this also covers the way from that widget to the default button.
        QWidget* focus = FocusOf(d);
        ASSERT_NE(focus, nullptr) << "nothing has the focus";
        PressKey(focus, Qt::Key_Return);
    });
    EXPECT_EQ(result, ids::kIdOk);
    EXPECT_EQ(dlg->Choice().m_strFolder, kNewest);
}

TEST_P(SelectionDialogTest, FolderWithoutCatalogLeavesOkDisabled) {
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    // The source is not set here. The bank has no drives, so the dialog takes the folder choice in
    // either case.
    dlg->Choice().m_strFolder = temp.Path();
    RunModal(*dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 0);
        EXPECT_FALSE(d->IsDlgItemEnabled(ids::kIdOk));
        PressKey(FocusOf(d), Qt::Key_Return);  // Enter does nothing either
        EXPECT_TRUE(d->isVisible());
        Click(d, ids::kIdCancel);
    });
    EXPECT_TRUE(Messages().empty());
}

TEST_P(SelectionDialogTest, AnEmptyListSaysWhyUnderIt) {
    // The test goes through the reasons for an empty list in one dialog: a folder with no catalog,
    // a catalog with nothing for this dialog, an empty folder field, and a tape with a label but
    // no backups. Each has its own note, and the empty field has none.
    const std::string none = temp.File("none");
    std::filesystem::create_directories(none);
    // A catalog whose one backup holds another database's file: nothing for any dialog.
    const std::string other = temp.File("other");
    dialogstest::WriteCatalog(other, {{"B1",
                                       "TBLS",
                                       "1999-1-1,0:0:0 other file",
                                       {{"/elsewhere/x.zan", temp.Write("x.zan", "x")}}}});
    mediatest::TapeImageBuilder blank;
    blank.Label();  // a backup tape that holds no backup yet
    const std::string blankTape = temp.Write("blank.tap", blank.Image());
    tapes.drives = {{blankTape}};

    const auto note = [](ui::CDialog* d) {
        return d->GetDlgItemText(ids::kIdBackupListNote).toStdString();
    };
    const auto text = [](unsigned id) { return ui::FormatMessage(id).toStdString(); };
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    dlg->Choice().m_strFolder = none;
    RunModal(*dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(note(d), text(ids::kStrNoCatalogInFolder));
        // Setting the text reads the new folder at once, as typing would, so list and note can be
        // checked on the next lines.
        d->SetDlgItemText(ids::kIdBackupFolder, QString::fromStdString(other));
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 0);
        EXPECT_EQ(note(d), text(GetParam().noneInFolder));
        d->SetDlgItemText(ids::kIdBackupFolder, QString());
        EXPECT_EQ(note(d), "") << "a field not filled in needs no word";
        Click(d, ids::kIdSourceTape);
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 0);
        EXPECT_EQ(note(d), text(GetParam().noneOnTape));
        Click(d, ids::kIdCancel);
    });
    // Guards the comparisons above: if the message text could not be found and came back empty, an
    // empty note would match it and the test would prove nothing.
    EXPECT_FALSE(text(ids::kStrNoCatalogInFolder).empty());
    EXPECT_TRUE(Messages().empty()) << "an empty list is no failure: no message box";

    // With backups listed the line is empty.
    tapes.drives = {{WriteTape("t.tap")}};
    std::unique_ptr<CBackupSelectionDlg> again = Make();
    PresetTape(*again);
    RunModal(*again, [&](ui::CDialog* d) {
        EXPECT_GT(d->Combo(ids::kIdBackupList).GetCount(), 0);
        EXPECT_EQ(note(d), "");
        Click(d, ids::kIdCancel);
    });
}

TEST_P(SelectionDialogTest, ChoosingTheFolderPutsTheCursorInItsField) {
    tapes.drives = {{WriteTape("t.tap")}};
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    PresetTape(*dlg);
    RunModal(*dlg, [&](ui::CDialog* d) {
        // QApplication::focusWidget gives the focus of the active window, so the dialog has to be
        // made active before it is asked.
        QApplication::setActiveWindow(d);
        // If the field had the focus already, the check after the click would pass without the
        // click having moved it.
        ASSERT_NE(QApplication::focusWidget(), d->GetDlgItem(ids::kIdBackupFolder));
        Click(d, ids::kIdSourceFolder);  // as its mnemonic (Alt+F) does
        EXPECT_EQ(QApplication::focusWidget(), d->GetDlgItem(ids::kIdBackupFolder));
        Click(d, ids::kIdCancel);
    });
}

TEST_P(SelectionDialogTest, TheFirstDriveIsChosenAndTapeReadsItAtOnce) {
    tapes.drives = {{WriteTape("t.tap")}, {WriteTape("u.tap")}};
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    dlg->Choice().m_strFolder = temp.Path();  // the folder choice, as without a preset tape
    RunModal(*dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(d->IsDlgButtonChecked(ids::kIdSourceFolder), 1);
        EXPECT_EQ(d->Combo(ids::kIdTapeDrives).GetCurSel(), 0) << "the first drive is shown";
        // Choosing the tape as the source is enough to read the drive already shown. The list is
        // therefore filled though no drive was picked from the combo.
        Click(d, ids::kIdSourceTape);
        EXPECT_EQ(Lines(d, ids::kIdBackupList),
                  (std::vector<std::string>{kLatestLine, kNewest, kOlder, kOlder}))
            << "the tape was read without choosing the drive again";
        EXPECT_TRUE(d->IsDlgItemEnabled(ids::kIdOk));
        Click(d, ids::kIdCancel);
    });
}

TEST_P(SelectionDialogTest, DamagedTapeBackupsAreMarkedAndTheNextOlderIsPreset) {
    tapes.drives = {{WriteTape("t.tap")}};
    const std::string newestMarked = kNewest + " (damaged)";
    const std::string olderMarked = kOlder + " (damaged)";
    struct Case {
        const char* what;
        std::vector<recovery::BackupRef> damaged;
        std::vector<std::string> lines;
        int preset;
    };
    const Case cases[] = {
        {"nothing damaged", {}, {kLatestLine, kNewest, kOlder, kOlder}, 0},
        {"the newest damaged",
         {{"TAPE0", kNewest}},
         {kLatestLine, newestMarked, kOlder, kOlder},
         2},
        {"recorded with the drive in another case",
         {{"tape0", kNewest}},
         {kLatestLine, newestMarked, kOlder, kOlder},
         2},
        {"a backup of another drive",
         {{"TAPE1", kNewest}},
         {kLatestLine, kNewest, kOlder, kOlder},
         0},
        {"an older one damaged",
         {{"TAPE0", kOlder}},
         {kLatestLine, kNewest, olderMarked, olderMarked},
         0},
        {"every one damaged",
         {{"TAPE0", kOlder}, {"TAPE0", kNewest}},
         {kLatestLine, newestMarked, olderMarked, olderMarked},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CBackupSelectionDlg> dlg = Make();
        PresetTape(*dlg);
        // Set before RunModal, because the marks are added as the list is filled at the start. The
        // dialog keeps a pointer, so the vector has to live as long as the dialog uses it.
        dlg->m_pDamaged = &c.damaged;
        const int result = RunModal(*dlg, [&](ui::CDialog* d) {
            EXPECT_EQ(Lines(d, ids::kIdBackupList), c.lines);
            EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCurSel(), c.preset);
            Click(d, ids::kIdOk);
        });
        ASSERT_EQ(result, ids::kIdOk);
        // The preset is taken as it stands, by its date without the mark.
        const std::string& taken = c.preset == 2 ? kOlder : kNewest;
        EXPECT_EQ(dlg->Choice().m_strFolder, taken);
        // The location is the name of the drive as listed, "TAPE0", also in the case recorded as
        // "tape0". Together with the date it has the form of the entries in the damaged list.
        EXPECT_EQ(dlg->Choice().m_backup.location, "TAPE0");
        EXPECT_EQ(dlg->Choice().m_backup.date, taken);
        dlg->Choice().m_tape.reset();  // the restore is done with the drive
    }
}

TEST_P(SelectionDialogTest, AMarkedLineChosenAnywayGivesItsDate) {
    tapes.drives = {{WriteTape("t.tap")}};
    const std::vector<recovery::BackupRef> damaged = {{"TAPE0", kNewest}};
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    PresetTape(*dlg);
    dlg->m_pDamaged = &damaged;
    ASSERT_EQ(RunModal(*dlg,
                       [&](ui::CDialog* d) {
                           d->Combo(ids::kIdBackupList).SetCurSel(1);
                           Click(d, ids::kIdOk);
                       }),
              ids::kIdOk);
    EXPECT_EQ(dlg->Choice().m_strFolder, kNewest);
    EXPECT_EQ(dlg->Choice().m_backup.date, kNewest);
}

TEST_P(SelectionDialogTest, DamagedFolderBackupsAreMarkedAndTheNextOlderIsPreset) {
    const std::string folder = FolderOfEveryKind();
    // For a folder the date of a record is the whole description from the catalog, with the words
    // after the time. The location is the folder without the trailing spaces that the preset below
    // has.
    const std::vector<recovery::BackupRef> damaged = {{folder, "1998-1-1,0:0:0 newest"},
                                                      {folder, "1997-6-1,0:0:0 older"}};
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    dlg->Choice().m_strFolder = folder + "  ";  // the folder as typed, trailing spaces and all
    dlg->m_pDamaged = &damaged;
    const int result = RunModal(*dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(Lines(d, ids::kIdBackupList),
                  (std::vector<std::string>{kLatestLine, "1998-1-1,0:0:0 newest (damaged)",
                                            "1997-6-1,0:0:0 older (damaged)",
                                            "1997-5-28,14:3:0 oldest"}));
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCurSel(), 3);
        Click(d, ids::kIdOk);
    });
    ASSERT_EQ(result, ids::kIdOk);
    EXPECT_EQ(dlg->Choice().m_source, recovery::BackupSource::kFolder);
    // The spaces typed after the folder are gone, so a record made from this result would match
    // the same folder however it was typed.
    EXPECT_EQ(dlg->Choice().m_backup.location, folder);
    EXPECT_EQ(dlg->Choice().m_backup.date, "1997-5-28,14:3:0 oldest");
}

// A catalog that is there but cannot be read whole is said, naming it and
// why, once however often the folder is read again; a readable one after it
// is listed as ever.
TEST_P(SelectionDialogTest, ACatalogThatCannotBeReadWholeIsReportedOnce) {
    const std::string folder = temp.File("big");
    std::filesystem::create_directory(folder);
    const std::string catalog = folder + "/vsbackup.ini";
    testsupport::WriteFile(catalog, "[BACKUP]\n");
    // Larger than any settings file is read: its holes cost no disk.
    std::filesystem::resize_file(catalog, (64ull << 20) + 1);
    // This backup holds both data files, the log file and one of the control files, which is
    // enough for each of the three dialogs to offer it.
    dialogstest::WriteCatalog(temp.File("good"), {{"B1",
                                                   "FULL",
                                                   kOlder,
                                                   {{"/db/sys1.zan", Copy("S1")},
                                                    {"/db/usr1.zan", Copy("U1")},
                                                    {"/db/log1.zan", Copy("L1")},
                                                    {"/db/ctl1.zan", Copy("C1")}}}});
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    dlg->Choice().m_strFolder = folder;
    RunModal(*dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 0);
        EXPECT_FALSE(d->IsDlgItemEnabled(ids::kIdOk));
        // With and without the trailing space it is the same folder, but each change of the text
        // reads it again. With the reading at the start that makes three, and still one message is
        // expected at the end.
        d->SetDlgItemText(ids::kIdBackupFolder, QString::fromStdString(folder + " "));
        d->SetDlgItemText(ids::kIdBackupFolder, QString::fromStdString(folder));
        EXPECT_FALSE(d->IsDlgItemEnabled(ids::kIdOk));
        d->SetDlgItemText(ids::kIdBackupFolder, QString::fromStdString(temp.File("good")));
        // The line for the latest backup and the single backup of the good catalog. The failure
        // before it must not keep the list empty or OK disabled.
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 2);
        EXPECT_TRUE(d->IsDlgItemEnabled(ids::kIdOk));
        Click(d, ids::kIdCancel);
    });
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgCatalogUnreadable);
    // The message gets the path of the catalog file, not just the folder, and the system's own
    // text for the error, here that of a file too large.
    EXPECT_EQ(app.user.messages[0].insertions,
              (std::vector<std::string>{catalog, std::strerror(EFBIG)}));
}

TEST_P(SelectionDialogTest, HelpOpensTheDialogsTopic) {
    // Owns the help window that the Help button opens. It is declared before the dialog and so
    // outlives it.
    ui::CApplication application;
    app.helpFile = temp.Write("bkhlp.hlp", "<html><body><a name=\"2000\">x</a></body></html>");
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    RunModal(*dlg, [&](ui::CDialog* d) {
        ASSERT_TRUE(Click(d, ids::kIdHelp));
        EXPECT_EQ(application.Help().Topic(), GetParam().helpTopic);
        EXPECT_EQ(application.Help().Requested().toStdString(), app.helpFile);
        application.Help().Quit();
        Click(d, ids::kIdCancel);
    });
}

// The name of the row ends the name of each test, as in
// "Dialogs/SelectionDialogTest.HelpOpensTheDialogsTopic/Full", so a failure tells which dialog it
// was.
INSTANTIATE_TEST_SUITE_P(Dialogs, SelectionDialogTest, ::testing::ValuesIn(kKinds),
                         [](const auto& p) { return std::string(p.param.name); });

// The dialogs with a re-create choice (control files, data file).
class RecreateChoiceTest : public SelectionDialogTest {};

TEST_P(RecreateChoiceTest, RecreateEmptiesAndDisablesTheListAndEnablesOk) {
    tapes.drives = {{WriteTape("t.tap")}};
    std::unique_ptr<CBackupSelectionDlg> dlg = Make();
    PresetTape(*dlg);
    const int result = RunModal(*dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(d->IsDlgButtonChecked(ids::kIdSourceRecreate), 0);
        ASSERT_TRUE(Click(d, ids::kIdSourceRecreate));
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 0);
        EXPECT_FALSE(d->IsDlgItemEnabled(ids::kIdBackupList));
        EXPECT_FALSE(d->IsDlgItemEnabled(ids::kIdTapeDrives));
        EXPECT_FALSE(d->IsDlgItemEnabled(ids::kIdBackupFolder));
        EXPECT_FALSE(d->IsDlgItemEnabled(ids::kIdBrowse));
        // Re-creating the file needs no backup, so here OK is enabled with an empty list, while
        // for tape and folder an empty list disables it.
        EXPECT_TRUE(d->IsDlgItemEnabled(ids::kIdOk));
        EXPECT_EQ(d->IsDlgButtonChecked(ids::kIdSourceTape), 0);
        EXPECT_EQ(d->IsDlgButtonChecked(ids::kIdSourceFolder), 0);

        // Back to the tape: the list is read again and the re-create choice goes.
        ASSERT_TRUE(Click(d, ids::kIdSourceTape));
        EXPECT_EQ(d->IsDlgButtonChecked(ids::kIdSourceRecreate), 0);
        EXPECT_TRUE(d->IsDlgItemEnabled(ids::kIdBackupList));
        EXPECT_TRUE(d->IsDlgItemEnabled(ids::kIdTapeDrives));
        // The list was emptied by the re-create choice, so the four lines can only come from
        // reading the tape again.
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 4);

        // Chosen a second time so that OK is pressed with a drive read and a list filled just
        // before; neither may show in the result.
        ASSERT_TRUE(Click(d, ids::kIdSourceRecreate));
        ASSERT_TRUE(Click(d, ids::kIdOk));
    });
    EXPECT_EQ(result, ids::kIdOk);
    EXPECT_EQ(dlg->Choice().m_source, recovery::BackupSource::kRecreate);
    // The folder field of the choice keeps the drive name that came in. After OK from tape it
    // would hold a date, so m_source has to be looked at before this value is used.
    EXPECT_EQ(dlg->Choice().m_strFolder, "TAPE0");
}

// Only the control file and data file rows, as the full backup dialog has no re-create choice. The
// tests of the base suite are not run again here: GoogleTest registers a TEST_P for the suite it
// names, not for classes derived from it.
INSTANTIATE_TEST_SUITE_P(Dialogs, RecreateChoiceTest, ::testing::Values(kKinds[1], kKinds[2]),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
