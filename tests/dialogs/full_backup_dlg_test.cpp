// The full backup dialog on backup folders: which catalog entries it offers
// and in what order, what OK takes from the catalog, the folder text, and
// Browse through the folder picker.
#include "dialogs/full_backup_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dialogs/dialogs_test_env.h"
#include "ui/resource_ids.h"

namespace {

using dialogstest::CatalogBackup;
using testsupport::Click;
using testsupport::PressKey;
using testsupport::Type;

// Runs the full backup dialog on a catalog that SetUp writes into a temporary folder, and checks
// the list it offers and what OK writes into the caller's choice. The three file lists here feed
// both sides: Full builds the catalog sections from them, and Choice points the dialog at them as
// the files to restore. The dialog works on the choice by reference, so a test may still change it
// between constructing the dialog and RunModal, and reads the results from it afterwards.
const std::vector<std::string> kDataFiles = {"/db/sys1.zan", "/db/usr1.zan"};
const std::vector<std::string> kLogFiles = {"/db/log1.zan"};
// Two files, so that a backup can hold one control file and lack the other, as B2 does.
const std::vector<std::string> kCtlFiles = {"/db/ctl1.zan", "/db/ctl2.zan"};

class FullBackupDlgTest : public dialogstest::DialogsTest {
  protected:
    // A complete full backup: every data and log file, and the control files given.
    CatalogBackup Full(const std::string& key, const std::string& description,
                       const std::vector<std::string>& ctlFiles = kCtlFiles) {
        // The lines go in as data, log, control, so with these lists the log file sits at index 2,
        // which SetUp relies on.
        CatalogBackup b{key, "FULL", description, {}};
        // substr(4) cuts off "/db/", so for key B1 the file /db/sys1.zan is saved as B1_sys1.zan.
        // Copy really creates that file.
        for (const auto* list : {&kDataFiles, &kLogFiles, &ctlFiles})
            for (const std::string& file : *list)
                b.files.emplace_back(file, Copy(key + "_" + file.substr(4)));
        return b;
    }
    void SetUp() override {
        folder = temp.File("backups");
        // B4 and B5 carry later dates than the complete backups, so if either were offered by
        // mistake it would appear at the top and be taken as the latest.
        CatalogBackup incomplete = Full("B4", "1999-1-1,0:0:0 no log copy");
        incomplete.files.erase(incomplete.files.begin() + 2);  // the log file's line
        CatalogBackup tbls{"B5", "TBLS", "1999-2-1,0:0:0 data files", {}};
        for (const std::string& file : kDataFiles)
            tbls.files.emplace_back(file, Copy("B5_" + file.substr(4)));
        // The catalog order is deliberately not the date order, and B1 and B3 name the same moment
        // with and without leading zeros.
        dialogstest::WriteCatalog(
            folder, {Full("B1", "1997-5-28,14:3:0 first"),
                     Full("B2", "1998-1-1,0:0:0 newest", {kCtlFiles[0]}),
                     Full("B3", "1997-05-28,14:03:00 same day as the first"), incomplete, tbls});
    }
    // Returns the choice the full restore gives the dialog on the folder.
    recovery::FullBackupChoice Choice() const {
        // The choice holds only pointers to the lists. They are constants of the namespace and so
        // outlive every dialog.
        recovery::FullBackupChoice choice;
        choice.m_pDataFiles = &kDataFiles;
        choice.m_pLogFiles = &kLogFiles;
        choice.m_pCtlFiles = &kCtlFiles;
        choice.m_strFolder = folder;
        choice.m_source = recovery::BackupSource::kFolder;
        return choice;
    }
    // Returns the saved copies the catalog gives key for files.
    std::vector<std::string> Copies(const std::string& key, const std::vector<std::string>& files) {
        // Repeats the naming rule of Full without creating anything, so a change to one must be
        // made in the other.
        std::vector<std::string> copies;
        for (const std::string& file : files)
            copies.push_back(temp.File(key + "_" + file.substr(4)));
        return copies;
    }

    std::string folder;
};

TEST_F(FullBackupDlgTest, OffersCompleteFullBackupsNewestFirstEqualDatesInCatalogOrder) {
    recovery::FullBackupChoice choice = Choice();
    dialogs::CFullBackupDlg dlg(choice, nullptr, tapes.Opener());
    RunModal(dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(Lines(d, ids::kIdBackupList),
                  (std::vector<std::string>{"<latest backup>", "1998-1-1,0:0:0 newest",
                                            "1997-5-28,14:3:0 first",
                                            "1997-05-28,14:03:00 same day as the first"}));
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCurSel(), 0);
        EXPECT_TRUE(d->IsDlgItemEnabled(ids::kIdOk));
        Click(d, ids::kIdCancel);
    });
    std::vector<std::string> keys;
    // The lines run parallel to the list box: entry 0, the latest backup, has no key of its own,
    // and the others carry their catalog keys.
    for (const recovery::FolderBackup& line : dlg.m_arrLines) keys.push_back(line.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"", "B2", "B1", "B3"}));
}

TEST_F(FullBackupDlgTest, OkLooksUpEveryFileOfTheChosenBackup) {
    struct Case {
        int line;
        std::string key;
    };
    for (const Case& c : {Case{0, "B2"}, Case{1, "B2"}, Case{2, "B1"}, Case{3, "B3"}}) {
        SCOPED_TRACE(c.line);
        recovery::FullBackupChoice choice = Choice();
        dialogs::CFullBackupDlg dlg(choice, nullptr, tapes.Opener());
        const int result = RunModal(dlg, [&](ui::CDialog* d) {
            d->Combo(ids::kIdBackupList).SetCurSel(c.line);
            Click(d, ids::kIdOk);
        });
        ASSERT_EQ(result, ids::kIdOk);
        EXPECT_EQ(choice.m_source, recovery::BackupSource::kFolder);
        EXPECT_EQ(choice.m_arrDataSrc, Copies(c.key, kDataFiles));
        EXPECT_EQ(choice.m_arrLogSrc, Copies(c.key, kLogFiles));
        // B2 holds only the first control file: the second gets empty text.
        std::vector<std::string> ctl = Copies(c.key, kCtlFiles);
        // The result keeps one entry per requested file, in the same order, so a missing copy
        // leaves a gap instead of moving later entries up.
        if (c.key == "B2") ctl[1].clear();
        EXPECT_EQ(choice.m_arrCtlSrc, ctl);
    }
}

TEST_F(FullBackupDlgTest, FolderResultIsTheTextWithoutTrailingSpaces) {
    recovery::FullBackupChoice choice = Choice();
    dialogs::CFullBackupDlg dlg(choice, nullptr, tapes.Opener());
    // Cleared after construction, which works because the dialog reads the folder only when it
    // opens.
    choice.m_strFolder.clear();
    const int result = RunModal(dlg, [&](ui::CDialog* d) {
        // Without any backup even the line for the latest one is left out.
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 0);
        EXPECT_FALSE(d->IsDlgItemEnabled(ids::kIdOk));
        // Every change of the text reads the catalog again.
        ASSERT_TRUE(Type(d, ids::kIdBackupFolder, QString::fromStdString(folder + "  ")));
        // The latest line and the three complete backups. The catalog is found although the typed
        // text ends in two spaces.
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 4);
        Click(d, ids::kIdOk);
    });
    ASSERT_EQ(result, ids::kIdOk);
    EXPECT_EQ(choice.m_strFolder, folder);
    EXPECT_EQ(choice.m_arrDataSrc.size(), kDataFiles.size());
    EXPECT_EQ(choice.m_arrLogSrc.size(), kLogFiles.size());
    EXPECT_EQ(choice.m_arrCtlSrc.size(), kCtlFiles.size());
}

TEST_F(FullBackupDlgTest, NoFullBackupIsOfferedWithoutControlFiles) {
    // Declared before the dialog, because the choice keeps a pointer to it.
    const std::vector<std::string> none;
    recovery::FullBackupChoice choice = Choice();
    dialogs::CFullBackupDlg dlg(choice, nullptr, tapes.Opener());
    choice.m_pCtlFiles = &none;
    RunModal(dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 0);
        EXPECT_FALSE(d->IsDlgItemEnabled(ids::kIdOk));
        Click(d, ids::kIdCancel);
    });
}

TEST_F(FullBackupDlgTest, EnterTakesTheNewestBackup) {
    recovery::FullBackupChoice choice = Choice();
    dialogs::CFullBackupDlg dlg(choice, nullptr, tapes.Opener());
    const int result = RunModal(dlg, [&](ui::CDialog* d) { PressKey(FocusOf(d), Qt::Key_Enter); });
    ASSERT_EQ(result, ids::kIdOk);
    EXPECT_EQ(choice.m_arrDataSrc, Copies("B2", kDataFiles));
}

TEST_F(FullBackupDlgTest, BrowseCancelChangesNothing) {
    recovery::FullBackupChoice choice = Choice();
    dialogs::CFullBackupDlg dlg(choice, nullptr, tapes.Opener());
    RunModal(dlg, [&](ui::CDialog* d) {
        const std::vector<std::string> before = Lines(d, ids::kIdBackupList);
        // A line other than the preset 0, so that a needless reload resetting the selection would
        // be noticed.
        d->Combo(ids::kIdBackupList).SetCurSel(2);
        // Has to be scheduled before the click on Browse, because that click returns only after
        // the picker has closed.
        testsupport::WhenDialogAppears(ids::kDlgFolder, [&](ui::CDialog* picker) {
            // Move elsewhere first: Cancel must still change nothing.
            ASSERT_TRUE(Type(picker, ids::kIdFolderFileName, QStringLiteral("..")));
            PressKey(picker->GetDlgItem(ids::kIdFolderFileName), Qt::Key_Return);
            EXPECT_TRUE(picker->isVisible());
            Click(picker, ids::kIdCancel);
        });
        ASSERT_TRUE(Click(d, ids::kIdBrowse));
        EXPECT_EQ(d->GetDlgItemText(ids::kIdBackupFolder).toStdString(), folder);
        EXPECT_EQ(Lines(d, ids::kIdBackupList), before);
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCurSel(), 2);
        Click(d, ids::kIdCancel);
    });
}

TEST_F(FullBackupDlgTest, BrowseOkTakesThePickedFolderAndReadsIt) {
    recovery::FullBackupChoice choice = Choice();
    dialogs::CFullBackupDlg dlg(choice, nullptr, tapes.Opener());
    choice.m_strFolder = temp.Path();  // the parent of the backup folder: no catalog
    const int result = RunModal(dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 0);
        testsupport::WhenDialogAppears(ids::kDlgFolder, [&](ui::CDialog* picker) {
            EXPECT_EQ(picker->GetDlgItemText(ids::kIdFolderLabel).toStdString(), temp.Path());
            // A relative name, which works because the picker starts in the folder of the dialog,
            // as just checked.
            ASSERT_TRUE(Type(picker, ids::kIdFolderFileName, QStringLiteral("backups")));
            PressKey(picker->GetDlgItem(ids::kIdFolderFileName), Qt::Key_Return);
            Click(picker, ids::kIdOk);
        });
        ASSERT_TRUE(Click(d, ids::kIdBrowse));
        EXPECT_EQ(d->GetDlgItemText(ids::kIdBackupFolder).toStdString(), folder);
        // Taking over the picked folder must reload the list as typing does: from no lines to
        // four.
        EXPECT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 4);
        Click(d, ids::kIdOk);
    });
    ASSERT_EQ(result, ids::kIdOk);
    EXPECT_EQ(choice.m_strFolder, folder);
    EXPECT_EQ(choice.m_arrDataSrc, Copies("B2", kDataFiles));
}

}  // namespace
