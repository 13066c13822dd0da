// The data file backup dialog on backup folders: every kind but control-file
// backups holding an existing copy of the data file, earlier catalog entries
// above later ones of the same date, and the copy of the chosen line.
#include "dialogs/tbls_backup_dlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/dialogs/dialogs_test_env.h"
#include "ui/resource_ids.h"

namespace {

using testsupport::Click;

const std::string kDataFile = "/db/usr1.zan";

class TblsBackupDlgTest : public dialogstest::DialogsTest {
  protected:
    void SetUp() override {
        folder = temp.File("backups");
        full = Copy("full");
        tbls = Copy("tbls");
        other = Copy("other");
        const std::string gone = Copy("gone");
        // Each entry tests one rule. F and T have the same date in two spellings, and T names the
        // file in capitals; D shows that another kind is accepted. C is left out for its kind, G
        // because its copy is deleted below, S because it holds another file. These three carry
        // the newest dates, so one let in by mistake would come above the others.
        dialogstest::WriteCatalog(
            folder,
            {{"F", "full", "1997-6-1,8:0:0 full", {{"/db/sys1.zan", Copy("s")}, {kDataFile, full}}},
             {"C", "CNTL", "1999-1-1,0:0:0 control files", {{kDataFile, Copy("c")}}},
             {"T", "TBLS", "1997-06-01,08:00:00 data file", {{"/DB/USR1.ZAN", tbls}}},
             {"D", "DIFF", "1998-1-1,0:0:0 other kind", {{kDataFile, other}}},
             {"G", "TBLS", "1999-2-2,0:0:0 copy deleted", {{kDataFile, gone}}},
             {"S", "TBLS", "1999-3-3,0:0:0 other file", {{"/db/sys1.zan", Copy("s2")}}}});
        std::filesystem::remove(gone);
    }
    // Returns the choice the data-file restore gives the dialog on the folder.
    recovery::TblsBackupChoice Choice() const {
        recovery::TblsBackupChoice choice;
        choice.m_strFileName = kDataFile;
        choice.m_strFolder = folder;
        return choice;
    }

    std::string folder, full, tbls, other;
};

TEST_F(TblsBackupDlgTest, OffersBackupsWithAnExistingCopyEarlierEntriesFirstOnEqualDates) {
    recovery::TblsBackupChoice choice = Choice();
    dialogs::CTblsBackupDlg dlg(choice, nullptr, tapes.Opener());
    RunModal(dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(d->GetDlgItemText(ids::kIdDataFileName).toStdString(), kDataFile);
        // Newest first, so 1998 comes before 1997. F stays above T, as in the catalog, because
        // their dates are equal once read as numbers.
        EXPECT_EQ(
            Lines(d, ids::kIdBackupList),
            (std::vector<std::string>{"<latest backup>", "1998-1-1,0:0:0 other kind",
                                      "1997-6-1,8:0:0 full", "1997-06-01,08:00:00 data file"}));
        Click(d, ids::kIdCancel);
    });
    std::vector<std::string> copies;
    for (const recovery::FolderBackup& line : dlg.m_arrLines)
        copies.push_back(line.savedFiles.empty() ? std::string() : line.savedFiles.front());
    EXPECT_EQ(copies, (std::vector<std::string>{"", other, full, tbls}));
}

TEST_F(TblsBackupDlgTest, OkTakesTheCopyOfTheChosenLine) {
    struct Case {
        int line;
        std::string copy;
    };
    for (const Case& c : {Case{0, other}, Case{1, other}, Case{2, full}, Case{3, tbls}}) {
        SCOPED_TRACE(c.line);
        recovery::TblsBackupChoice choice = Choice();
        dialogs::CTblsBackupDlg dlg(choice, nullptr, tapes.Opener());
        const int result = RunModal(dlg, [&](ui::CDialog* d) {
            d->Combo(ids::kIdBackupList).SetCurSel(c.line);
            Click(d, ids::kIdOk);
        });
        ASSERT_EQ(result, ids::kIdOk);
        EXPECT_EQ(choice.m_source, recovery::BackupSource::kFolder);
        EXPECT_EQ(choice.m_strSavedCopy, c.copy);
        EXPECT_EQ(choice.m_strFolder, folder);  // unchanged by a folder result
    }
}

}  // namespace

namespace {

TEST_F(TblsBackupDlgTest, CreatingAnewIsOfferedOnlyForAMissingFile) {
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing);
        recovery::TblsBackupChoice choice = Choice();
        dialogs::CTblsBackupDlg dlg(choice, nullptr, tapes.Opener());
        // Set after the dialog is constructed but before it runs: the dialog works on this very
        // choice and must not read the flag in its constructor, or the value set here would come
        // too late.
        choice.m_bMayRecreate = missing;
        // Starts as the opposite of what is expected, so the check after the run fails if the
        // callback did not run.
        bool offered = !missing;
        RunModal(dlg, [&](ui::CDialog* d) {
            offered = d->IsDlgItemEnabled(ids::kIdSourceRecreate);
            // Click reports whether the button could be clicked, so it has to return false while
            // the button is disabled.
            EXPECT_EQ(Click(d, ids::kIdSourceRecreate), missing);
            Click(d, ids::kIdCancel);
        });
        EXPECT_EQ(offered, missing);
    }
}

}  // namespace
