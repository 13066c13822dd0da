// CBackupCatalog: the catalog path, the three selection rules, saved-copy
// look-up, read limits and hostile catalogs.
#include "media/backup_catalog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "tests/support/fault_env.h"
#include "tests/support/temp_folder.h"

namespace {

using media::CBackupCatalog;
using media::CBackupEntry;
using testsupport::TempFolder;

// Runs CBackupCatalog on real vsbackup.ini files in temporary folders and compares what it offers.
// In such a file the [BACKUP] section lists keys with a kind, a time and a description, and the
// section named after a key maps original paths to saved copies. Each test writes copies and
// catalog first, then asks the three selection calls, GetSavedCopy or ReadError. The full and data
// file rules list entries in catalog order, the control file rule in reverse, so tests look for
// the newest backup at the back or at the front.
TEST(BackupCatalogPath, TrailingBlanksOnlyAreRemoved) {
    // Spaces at the end go, while a tab, leading spaces and a final slash stay. Three spaces
    // shrink to an empty folder name, which gives /vsbackup.ini.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"/backups/mon", "/backups/mon/vsbackup.ini"},
        {"/backups/mon   ", "/backups/mon/vsbackup.ini"},
        {"/backups/mon/", "/backups/mon//vsbackup.ini"},
        {"/backups/mon\t", "/backups/mon\t/vsbackup.ini"},
        {"  /backups/mon", "  /backups/mon/vsbackup.ini"},
        {"", "/vsbackup.ini"},
        {"   ", "/vsbackup.ini"},
    };
    for (const auto& [folder, path] : cases)
        EXPECT_EQ(CBackupCatalog(folder).Path(), path) << folder;
}

// The database and a backup folder holding saved copies S1, U1, L1, C1, C2.
class BackupCatalogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each copy contains its own two-letter name, which the data file test relies on when it
        // expects a size of 2.
        for (const char* name : {"S1", "U1", "L1", "C1", "C2"}) folder.Write(name, name);
        // GONE is named here but not written, so B3 has a missing log copy and B4 a missing first
        // control file. NEXT stands in the list in two spellings and has a section of its own, to
        // show that it is still not taken for a backup.
        folder.Write("vsbackup.ini", Expand(R"([BACKUP]
NEXT=FULL 2000-1-1,0:0:0 never offered
B1=FULL 1997-5-28,14:3:0 complete
B2=FULL 1997-5-29,0:0:0 lacks usr1
B3=full 1997-5-30,0:0:0 log copy missing
B4=FULL 1997-6-1,0:0:0 only the second control file
B5=TBLS 1997-6-2,0:0:0 data file in another case
B6=CNTL 1997-6-3,0:0:0 control files listed in reverse
B7=DIFF 1997-6-4,0:0:0 another kind
B8=CNTL
B9=cntl 1997-6-5,0:0:0 no section
next=CNTL 2000-1-1,0:0:0 never offered either

[B1]
/db/sys1.zan=$/S1
/db/usr1.zan=$/U1
/db/log1.zan=$/L1
/db/ctl1.zan=$/C1
/db/ctl2.zan=$/C2
[B2]
/db/sys1.zan=$/S1
/db/log1.zan=$/L1
/db/ctl1.zan=$/C1
[B3]
/db/sys1.zan=$/S1
/db/usr1.zan=$/U1
/db/log1.zan=$/GONE
/db/ctl1.zan=$/C1
[B4]
/db/sys1.zan=$/S1
/db/usr1.zan=$/U1
/db/log1.zan=$/L1
/db/ctl1.zan=$/GONE
/db/ctl2.zan=$/C2
[B5]
/DB/USR1.ZAN=$/U1
[B6]
/db/ctl2.zan=$/C2
/db/CTL1.zan=$/C1
[B7]
/db/usr1.zan=$/U1
/db/ctl2.zan=$/C2
[B8]
/other/file=$/S1
[NEXT]
/db/ctl1.zan=$/C1
)"));
    }
    std::string Expand(std::string text) const {
        // Puts the folder in place of each $, because the path is known only at run time: with
        // /tmp/x, $/S1 becomes /tmp/x/S1.
        for (size_t at; (at = text.find('$')) != std::string::npos;)
            text.replace(at, 1, folder.Path());
        return text;
    }
    std::string Copy(const char* name) const { return name[0] ? folder.File(name) : std::string(); }

    TempFolder folder;
    const std::vector<std::string> data = {"/db/sys1.zan", "/db/usr1.zan"};
    const std::vector<std::string> logs = {"/db/log1.zan"};
    const std::vector<std::string> ctls = {"/db/ctl1.zan", "/db/ctl2.zan"};
};

// Keeps the order of the entries, so comparing keys checks the sorting as well.
std::vector<std::string> Keys(const std::vector<CBackupEntry>& entries) {
    std::vector<std::string> keys;
    for (const auto& e : entries) keys.push_back(e.m_strKey);
    return keys;
}

TEST_F(BackupCatalogTest, FullRuleOffersCompleteFullBackups) {
    // The two spaces at the end show that reading the catalog uses the trimmed path too.
    CBackupCatalog catalog(folder.Path() + "  ");
    ASSERT_TRUE(catalog.Exists());
    struct Case {
        const char* what;
        std::vector<std::string> data, logs, ctls;
        std::vector<std::string> expected;
    };
    // For the whole database B2 drops out for its missing usr1 line and B3 for its lost log copy.
    // B4 stays, since one control file that exists is enough. With control files alone B2 and B3
    // return, B3 although its kind is written in small letters; with no control file asked for
    // nothing is offered.
    const std::vector<Case> cases = {
        {"the database", data, logs, ctls, {"B1", "B4"}},
        {"no control files", data, logs, {}, {}},
        {"only control files", {}, {}, ctls, {"B1", "B2", "B3", "B4"}},
        {"a control file in another case", {}, {}, {"/DB/CTL2.ZAN"}, {"B1", "B4"}},
        {"a data file no backup holds", {"/db/none.zan"}, {}, ctls, {}},
    };
    for (const Case& c : cases) {
        const auto entries = catalog.SelectFullBackups(c.data, c.logs, c.ctls);
        EXPECT_EQ(Keys(entries), c.expected) << c.what;
        // The full rule leaves the list of saved files empty; the control and data file rules fill
        // it.
        for (const auto& e : entries) EXPECT_TRUE(e.m_arrSavedFiles.empty()) << c.what;
    }
    const auto entries = catalog.SelectFullBackups(data, logs, ctls);
    ASSERT_EQ(entries.size(), 2u);
    // The description is the value without its kind word.
    EXPECT_EQ(entries[0].m_strDescription, "1997-5-28,14:3:0 complete");
}

TEST_F(BackupCatalogTest, ControlFileRuleStoresCopiesAtTheirPositions) {
    const auto entries = CBackupCatalog(folder.Path()).SelectControlFileBackups(ctls);
    struct Expected {
        const char* key;
        std::vector<std::string> saved;
        const char* description;
    };
    // Position i of the saved list belongs to control file i of the request, whatever the order in
    // the section, as B6 shows. A copy that is unlisted (B7) or lost (B4) leaves an empty text
    // before a later one, but nothing is added at the end, so B3 has one element. B8 is offered
    // without copies, while B9, which has no section, and B5, whose section names no control file,
    // are not.
    const std::vector<Expected> expected = {
        {"B8", {}, ""},
        {"B7", {"", Copy("C2")}, "1997-6-4,0:0:0 another kind"},
        {"B6", {Copy("C1"), Copy("C2")}, "1997-6-3,0:0:0 control files listed in reverse"},
        {"B4", {"", Copy("C2")}, "1997-6-1,0:0:0 only the second control file"},
        {"B3", {Copy("C1")}, "1997-5-30,0:0:0 log copy missing"},
        {"B2", {Copy("C1")}, "1997-5-29,0:0:0 lacks usr1"},
        {"B1", {Copy("C1"), Copy("C2")}, "1997-5-28,14:3:0 complete"},
    };
    // Must stop the test on a difference, as the loop indexes entries by the size of expected.
    ASSERT_EQ(entries.size(), expected.size()) << testing::PrintToString(Keys(entries));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].m_strKey, expected[i].key);
        EXPECT_EQ(entries[i].m_arrSavedFiles, expected[i].saved) << expected[i].key;
        EXPECT_EQ(entries[i].m_strDescription, expected[i].description) << expected[i].key;
    }
}

TEST_F(BackupCatalogTest, DataFileRuleOffersTheOneSavedCopy) {
    CBackupCatalog catalog(folder.Path());
    struct Case {
        const char* file;
        std::vector<std::string> expected;
    };
    // Paths match without regard to case, so B5 counts for usr1. Lost copies rule out B3 for the
    // log and B4 for ctl1. B6 has a copy of ctl1 but is a CNTL backup and is not offered, while
    // the DIFF backup B7 is.
    const std::vector<Case> cases = {
        {"/db/usr1.zan", {"B1", "B3", "B4", "B5", "B7"}},
        {"/db/sys1.zan", {"B1", "B2", "B3", "B4"}},
        {"/db/log1.zan", {"B1", "B2", "B4"}},
        {"/db/ctl1.zan", {"B1", "B2", "B3"}},
        {"/db/none.zan", {}},
    };
    for (const Case& c : cases) {
        const auto entries = catalog.SelectDataFileBackups(c.file);
        EXPECT_EQ(Keys(entries), c.expected) << c.file;
        for (const auto& e : entries) {
            ASSERT_EQ(e.m_arrSavedFiles.size(), 1u) << c.file;
            // Reading two bytes proves that the path leads to a real copy, not just to a name in
            // the catalog.
            EXPECT_TRUE(testsupport::ReadAll(e.m_arrSavedFiles[0]).size() == 2) << c.file;
        }
    }
}

TEST_F(BackupCatalogTest, SavedCopyLookUp) {
    CBackupCatalog catalog(folder.Path());
    // Both the key and the original path are found in another case.
    EXPECT_EQ(catalog.GetSavedCopy("b1", "/DB/SYS1.ZAN"), Copy("S1"));
    // The look-up returns what the catalog says even though that file does not exist; the
    // selection rules are what check for the copy.
    EXPECT_EQ(catalog.GetSavedCopy("B3", "/db/log1.zan"), folder.File("GONE"));
    // An unlisted file and an unknown key both give an empty text.
    EXPECT_EQ(catalog.GetSavedCopy("B2", "/db/usr1.zan"), "");
    EXPECT_EQ(catalog.GetSavedCopy("B99", "/db/sys1.zan"), "");
}

TEST(BackupCatalogMissing, AFolderWithoutCatalogOffersNothing) {
    TempFolder folder;
    folder.Write("S1", "S1");
    CBackupCatalog catalog(folder.Path());
    EXPECT_FALSE(catalog.Exists());
    EXPECT_TRUE(catalog.SelectFullBackups({}, {}, {"/db/ctl1.zan"}).empty());
    EXPECT_TRUE(catalog.SelectControlFileBackups({"/db/ctl1.zan"}).empty());
    EXPECT_TRUE(catalog.SelectDataFileBackups("/db/sys1.zan").empty());
    // A folder named vsbackup.ini is no catalog either.
    ASSERT_EQ(mkdir(folder.File("vsbackup.ini").c_str(), 0700), 0);
    EXPECT_FALSE(catalog.Exists());
}

TEST(BackupCatalogLimits, LongTextsAreCutToTheReadAreas) {
    TempFolder folder;
    const std::string copy = folder.Write("S1", "S1");
    // The kind and its blank take 5 of the 254 characters that are kept, which leaves 249 of the
    // 300 letters.
    std::string ini = "[BACKUP]\nB1=FULL " + std::string(300, 'd') + "\n";
    // Key lists are read whole: 150 names of 55 characters after "B1" are
    // far more than any fixed area of a few thousand characters holds.
    std::string sections = "[B1]\n/db/ctl1.zan=" + copy + "\n";
    for (int i = 0; i < 150; ++i) {
        // Starting at 1000 keeps the numbers at four digits, so the keys are distinct and equally
        // long.
        const std::string key = "K" + std::string(50, 'a') + std::to_string(1000 + i);
        ini += key + "=CNTL x\n";
        sections += "[" + key + "]\n/db/ctl1.zan=" + copy + "\n";
    }
    ini += sections;
    // This path of 401 characters comes back whole from GetSavedCopy, so the cut to 254 does not
    // apply to saved paths. B2 is not listed in [BACKUP], which the look-up does not mind.
    const std::string longPath = "/" + std::string(400, 'p');
    ini += "[B2]\n/db/ctl1.zan=" + longPath + "\n";
    folder.Write("vsbackup.ini", ini);
    CBackupCatalog catalog(folder.Path());
    // The 150 added keys are of kind CNTL, so the full rule finds B1 alone.
    const auto full = catalog.SelectFullBackups({}, {}, {"/db/ctl1.zan"});
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].m_strDescription, std::string(249, 'd'));  // value cut to 254 characters
    const auto ctl = catalog.SelectControlFileBackups({"/db/ctl1.zan"});
    // B1 and the 150 long keys: none was lost from the end of the list.
    EXPECT_EQ(ctl.size(), 151u);
    EXPECT_EQ(catalog.GetSavedCopy("B2", "/db/ctl1.zan"), longPath);
}

// A folder that has kept many backups lists the newest last: after hundreds
// of full backups, and after a thousand entries whose copies were rotated
// away, the newest is still offered by every rule, and so is the copy a
// per-backup section of thousands of lines names last.
TEST(BackupCatalogLimits, TheNewestOfManyBackupsIsOffered) {
    struct Case {
        const char* what;
        int kept;   // full backups whose copies are there
        int gone;   // entries before them whose copies were rotated away
        int extra;  // lines of other files before the database's in each section
    };
    for (const Case& c :
         {Case{"500 full backups", 500, 0, 0}, Case{"1,200 rotated away first", 1, 1200, 0},
          Case{"a section of 2,000 lines", 2, 0, 2000}}) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        std::string entries = "[BACKUP]\nNEXT=" + std::to_string(c.gone + c.kept + 1) + "\n";
        std::string sections;
        std::string extra;
        // These lines go in front of the database's own, so a section that is read only in part
        // would lose the lines that matter.
        for (int i = 0; i < c.extra; ++i)
            extra += "/other/file" + std::to_string(i) + ".zan=/gone/x" + std::to_string(i) + "\n";
        for (int i = 0; i < c.gone + c.kept; ++i) {
            const std::string key = "BACKUP" + std::to_string(10000 + i);
            // The first entries are the rotated ones: with 1,200 gone and 1 kept, only i = 1200
            // has copies.
            const bool kept = i >= c.gone;
            // One second apart, in catalog order: the last entry is the newest.
            entries += key + "=FULL 2026-1-1,0:" + std::to_string(i / 60 % 60) + ":" +
                       std::to_string(i % 60) + (kept ? " kept\n" : " gone\n");
            // For a rotated entry only the path is made and no file is written, so the catalog
            // names a copy that is not there.
            const std::string copy =
                kept ? folder.Write(key + ".c", "c") : folder.File(key + ".rotated");
            const std::string data =
                kept ? folder.Write(key + ".d", "d") : folder.File(key + ".rotated");
            sections += "[" + key + "]\n" + extra + "/db/sys1.zan=" + data +
                        "\n/db/ctl1.zan=" + copy + "\n";
        }
        folder.Write("vsbackup.ini", entries + sections);
        // For 500 kept backups this is BACKUP10499, the last line of the list.
        const std::string newest = "BACKUP" + std::to_string(10000 + c.gone + c.kept - 1);
        CBackupCatalog catalog(folder.Path());
        EXPECT_EQ(catalog.ReadError(), 0);

        const auto full = catalog.SelectFullBackups({"/db/sys1.zan"}, {}, {"/db/ctl1.zan"});
        ASSERT_EQ(full.size(), static_cast<size_t>(c.kept));
        EXPECT_EQ(full.back().m_strKey, newest);
        const auto ctl = catalog.SelectControlFileBackups({"/db/ctl1.zan"});
        // The control file rule keeps entries whose copies are lost, so the second case gives 1201
        // here but 1 for each of the other rules.
        ASSERT_EQ(ctl.size(), static_cast<size_t>(c.gone + c.kept));
        EXPECT_EQ(ctl.front().m_strKey, newest);
        EXPECT_EQ(ctl.front().m_arrSavedFiles,
                  std::vector<std::string>{folder.File(newest + ".c")});
        const auto data = catalog.SelectDataFileBackups("/db/sys1.zan");
        ASSERT_EQ(data.size(), static_cast<size_t>(c.kept));
        EXPECT_EQ(data.back().m_strKey, newest);
    }
}

// A catalog that is there but cannot be read whole says why; it offers
// nothing, rather than a part of its backups. A missing one is no error.
TEST(BackupCatalogLimits, ACatalogThatCannotBeReadWholeSaysWhy) {
    TempFolder folder;
    const std::string copy = folder.Write("C1", "C1");
    const std::string text =
        "[BACKUP]\nB1=FULL 1997-5-28,14:3:0\n[B1]\n/db/ctl1.zan=" + copy + "\n";
    // Made before the catalog exists and used for all cases. Each case expects its own result from
    // this one object, so the file has to be read anew at each call.
    CBackupCatalog catalog(folder.Path());
    EXPECT_EQ(catalog.ReadError(), 0) << "no catalog at all";
    struct Case {
        const char* what;
        std::optional<testsupport::EnvFault> fault;
        bool huge;
        int error;
    };
    const std::string path = folder.File("vsbackup.ini");
    const std::vector<Case> cases = {
        {"read whole", std::nullopt, false, 0},
        {"a bad sector", testsupport::EnvFault{testsupport::EnvCall::kRead, EIO, path, 1, 0}, false,
         EIO},
        {"no permission", testsupport::EnvFault{testsupport::EnvCall::kOpen, EACCES, path, 1, 0},
         false, EACCES},
        {"larger than a settings file is read", std::nullopt, true, EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written again for each case, which also undoes the size set by the last one, and before
        // the fault is injected, so that the fault meets the reading and not this write.
        folder.Write("vsbackup.ini", text);
        // Extends the file with zero bytes to one byte more than 64 MiB. The valid catalog is
        // still at its start, so offering nothing shows that the size alone is enough to refuse
        // it.
        if (c.huge) std::filesystem::resize_file(path, (64ull << 20) + 1);
        testsupport::FaultEnv env;
        if (c.fault) env.Inject(*c.fault);
        EXPECT_EQ(catalog.ReadError(), c.error);
        // The backup in the text is complete, so an empty result in the other cases comes from the
        // read error.
        EXPECT_EQ(catalog.SelectFullBackups({}, {}, {"/db/ctl1.zan"}).size(), c.error ? 0u : 1u);
    }
}

TEST(BackupCatalogHostile, GarbageReadsAsNothingOffered) {
    TempFolder folder;
    const std::string copy = folder.Write("S1", "S1");
    // The first text needs its length of 16 given, or its leading zero bytes would end it. The
    // second has a nameless line and an unclosed section header, the third names a folder as the
    // copy, and in the fourth a stray byte after the path points to a file that does not exist.
    const std::vector<std::string> catalogs = {
        std::string("\0\0\0[BACKUP\n=\n[]\n", 16),
        "[BACKUP]\nB1=FULL 1997-5-28\n[B1]\n=" + copy + "\n[B1\n/db/ctl1.zan\n",
        "[BACKUP]\n" + std::string(100000, 'x') + "\nB1\nB2=\n[B2]\n/db/ctl1.zan=" + folder.Path() +
            "\n",
        "[BACKUP]\nB1=FULL\xff\xfe 1997\n[B1]\n/db/ctl1.zan=" + copy + "\xff\n",
    };
    for (const std::string& text : catalogs) {
        folder.Write("vsbackup.ini", text);
        CBackupCatalog catalog(folder.Path());
        EXPECT_TRUE(catalog.SelectFullBackups({}, {}, {"/db/ctl1.zan"}).empty());
        // The control file rule may still list an entry here, as it does for B8 above, but it must
        // not come with a copy.
        for (const auto& e : catalog.SelectControlFileBackups({"/db/ctl1.zan"})) {
            EXPECT_TRUE(e.m_arrSavedFiles.empty());
        }
        EXPECT_TRUE(catalog.SelectDataFileBackups("/db/ctl1.zan").empty());
    }
}

}  // namespace
