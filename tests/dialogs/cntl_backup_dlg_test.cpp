// The control file backup dialog on backup folders: every kind but data-file
// backups, later catalog entries above earlier ones of the same date, and
// the saved copies of each line at their control file's position.
#include "dialogs/cntl_backup_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dialogs/dialogs_test_env.h"
#include "ui/resource_ids.h"

namespace {

using dialogstest::CatalogBackup;
using testsupport::Click;

const std::vector<std::string> kCtlFiles = {"/db/ctl1.zan", "/db/ctl2.zan", "/db/ctl3.zan"};

class CntlBackupDlgTest : public dialogstest::DialogsTest {
  protected:
    void SetUp() override {
        folder = temp.File("backups");
        c1 = Copy("c1");
        c3 = Copy("c3");
        // Out of date order on purpose, and the second control file listed
        // before the first in X's section.
        dialogstest::WriteCatalog(
            folder,
            {{"X",
              "CNTL",
              "1997-6-1,8:0:0 first and third",
              {{kCtlFiles[2], c3}, {kCtlFiles[0], c1}}},
             {"Y",
              "FULL",
              "1998-3-1,8:0:0 first only",
              {{"/db/sys1.zan", Copy("d")}, {kCtlFiles[0], c1}}},
             {"T", "TBLS", "1999-1-1,0:0:0 data files", {{kCtlFiles[0], c1}}},
             {"Z", "diff", "1997-6-1,8:0:0 no control file", {{"/db/sys1.zan", Copy("d2")}}},
             {"E", "CNTL", "1999-9-9,9:9:9 empty section", {}},
             {"G", "CNTL", "1999-5-5,5:5:5 copies gone", {{kCtlFiles[0], temp.File("gone")}}}});
    }
    // Runs the dialog on the folder, chooses line; returns the copies OK puts in the choice.
    std::vector<std::string> Choose(int line) {
        recovery::CntlBackupChoice choice;
        choice.m_pCtlFiles = &kCtlFiles;
        choice.m_strFolder = folder;
        dialogs::CCntlBackupDlg dlg(choice, nullptr, tapes.Opener());
        const int result = RunModal(dlg, [&](ui::CDialog* d) {
            d->Combo(ids::kIdBackupList).SetCurSel(line);
            Click(d, ids::kIdOk);
        });
        EXPECT_EQ(result, ids::kIdOk);
        EXPECT_EQ(choice.m_source, recovery::BackupSource::kFolder);
        EXPECT_EQ(choice.m_strFolder, folder);  // unchanged by a folder result
        return choice.m_arrCtlSrc;
    }

    std::string folder, c1, c3;
};

TEST_F(CntlBackupDlgTest, OffersEveryKindButDataFileBackupsLaterEntriesFirstOnEqualDates) {
    recovery::CntlBackupChoice choice;
    choice.m_pCtlFiles = &kCtlFiles;
    choice.m_strFolder = folder;
    dialogs::CCntlBackupDlg dlg(choice, nullptr, tapes.Opener());
    RunModal(dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(Lines(d, ids::kIdBackupList),
                  (std::vector<std::string>{
                      "<latest backup>", "1999-5-5,5:5:5 copies gone", "1998-3-1,8:0:0 first only",
                      "1997-6-1,8:0:0 no control file", "1997-6-1,8:0:0 first and third"}));
        Click(d, ids::kIdCancel);
    });
    ASSERT_EQ(dlg.m_arrLines.size(), 5u);
    EXPECT_EQ(dlg.m_arrLines[0].key, "");
    EXPECT_TRUE(dlg.m_arrLines[0].savedFiles.empty());
    EXPECT_EQ(dlg.m_arrLines[3].key, "Z");
    EXPECT_EQ(dlg.m_arrLines[4].key, "X");
}

TEST_F(CntlBackupDlgTest, EachLineGivesItsOwnBackupsCopiesByPosition) {
    struct Case {
        int line;
        std::vector<std::string> copies;
    };
    const Case cases[] = {
        {0, {}},                       // line 0 is line 1: G, whose copy is gone
        {1, {}},           {2, {c1}},  // Y: the first only
        {3, {}},                       // Z: lines, none of them a control file
        {4, {c1, "", c3}},             // X: the first and the third
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Choose(c.line), c.copies);
    }
}

}  // namespace
