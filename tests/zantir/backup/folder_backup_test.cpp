// Folder backups: saved copies and the catalog, failures that leave the
// folder as it was, and the latest-backup keys of the settings file.
#include "zanbackup/folder_backup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <span>
#include <string_view>

#include "tests/support/temp_folder.h"
#include "zanchecksum/crc32c.h"

namespace {

using testsupport::ReadAll;
using testsupport::TempFolder;
using namespace zantir::backup;
using zantir::ErrorStack;

// Runs folder backups in temporary folders and compares the resulting files byte for byte with
// texts spelled out here. A test builds a set with Set, hands it to WriteFolderBackup and reads
// back the copies and the catalog vsbackup.ini, whose expected checksums it works out itself with
// Crc and Hex. After a failure, Names shows what is left in the backup folder. The last test needs
// no set: it lets RecordLatestBackup edit a settings file.
BackupSet Set(BackupKind kind, std::vector<std::string> files) {
    BackupSet set;
    set.kind = kind;
    set.files = std::move(files);
    // A fixed moment keeps the expected catalog text fixed: it prints as 1997-5-28,14:3:0, without
    // leading zeros. The third value, 3, does not appear in that text.
    set.moment = BackupMoment{1997, 5, 3, 28, 14, 3, 0, 0};
    set.sid = "ORCL";
    return set;
}

uint32_t Crc(std::string_view bytes) {
    return zantir::Crc32c(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Returns v in eight lower-case hexadecimal digits.
std::string Hex(uint32_t v) {
    // Room for eight digits and the terminating zero.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename());
    // directory_iterator gives entries in no set order, so a comparison with a fixed list needs
    // them sorted.
    std::sort(names.begin(), names.end());
    return names;
}

class FolderBackupTest : public ::testing::Test {
  protected:
    TempFolder db;
    TempFolder backups;
};

TEST_F(FolderBackupTest, WritesCopiesAndTheCatalog) {
    const std::string sys = db.Write("sys1zntr.zan", "system");
    std::filesystem::create_directory(db.File("other"));
    // The same file name from a second folder: both copies land in one flat folder, so the second
    // carries a number, BACKUP1_2_sys1zntr.zan.
    const std::string other = db.Write("other/sys1zntr.zan", "other system");
    std::string key;
    ASSERT_TRUE(WriteFolderBackup(backups.Path(), Set(BackupKind::Full, {sys, other}), key).ok());
    EXPECT_EQ(key, "BACKUP1");
    const std::string b = backups.Path();
    // Each copy's checksum and length, in a section no backup entry names.
    EXPECT_EQ(ReadAll(backups.File("vsbackup.ini")),
              "[BACKUP]\nNEXT=2\nBACKUP1=FULL 1997-5-28,14:3:0 full backup of ORCL\n\n[BACKUP1]\n" +
                  sys + "=" + b + "/BACKUP1_sys1zntr.zan\n" + other + "=" + b +
                  "/BACKUP1_2_sys1zntr.zan\n\n[CHECKSUMS]\nBACKUP1_sys1zntr.zan=CRC32C " +
                  Hex(Crc("system")) + " 6\nBACKUP1_2_sys1zntr.zan=CRC32C " +
                  Hex(Crc("other system")) + " 12\n");
    EXPECT_EQ(ReadAll(backups.File("BACKUP1_sys1zntr.zan")), "system");
    EXPECT_EQ(ReadAll(backups.File("BACKUP1_2_sys1zntr.zan")), "other system");
}

TEST_F(FolderBackupTest, NextKeyAndKindsOfLaterBackups) {
    const std::string usr = db.Write("usr1zntr.zan", "users");
    // NEXT=7 is out of date here: BACKUP7 is already an entry and BACKUP8 a section. Both count as
    // taken, so the new key is BACKUP9 and NEXT moves on to 10.
    backups.Write("vsbackup.ini", "[BACKUP]\nNEXT=7\nBACKUP7=CNTL taken\n[BACKUP8]\nx=y\n");
    std::string key;
    ASSERT_TRUE(WriteFolderBackup(backups.Path(), Set(BackupKind::DataFile, {usr}), key).ok());
    EXPECT_EQ(key, "BACKUP9");
    const std::string catalog = ReadAll(backups.File("vsbackup.ini"));
    EXPECT_NE(catalog.find("NEXT=10\n"), std::string::npos);
    EXPECT_NE(catalog.find(
                  "BACKUP7=CNTL taken\nBACKUP9=TBLS 1997-5-28,14:3:0 data-file backup of ORCL\n"),
              std::string::npos);
}

TEST_F(FolderBackupTest, FailuresLeaveTheFolderAsItWas) {
    const std::string sys = db.Write("sys1zntr.zan", "system");
    const std::string before = "[BACKUP]\nNEXT=2\nBACKUP1=FULL old\n";
    struct Case {
        const char* what;
        std::vector<std::string> files;
    };
    // In the first three cases a good file comes first, so a copy made before the bad path is met
    // must be gone again. The third path fails on its '=', which parts key from value in the
    // catalog.
    const std::vector<Case> cases = {
        {"a file that is missing", {sys, db.File("gone.zan")}},
        {"a folder instead of a file", {sys, db.Path()}},
        {"a path that cannot be a catalog key", {sys, db.Write("a=b", "x")}},
        {"nothing to save", {}},
    };
    for (const Case& c : cases) {
        backups.Write("vsbackup.ini", before);
        std::string key;
        const ErrorStack s = WriteFolderBackup(backups.Path(), Set(BackupKind::Full, c.files), key);
        EXPECT_FALSE(s.ok()) << c.what;
        EXPECT_FALSE(BackupMessage(s).empty()) << c.what;
        EXPECT_EQ(ReadAll(backups.File("vsbackup.ini")), before) << c.what;
        // Exactly one name may remain: neither a finished copy nor a half-written one.
        EXPECT_EQ(Names(backups.Path()), (std::vector<std::string>{"vsbackup.ini"})) << c.what;
    }
}

TEST_F(FolderBackupTest, RecordsTheLatestBackupInTheSettingsFile) {
    const std::string qmtl =
        backups.Write("qmtl.ini", "[TBLFILE]\n/db/a=1\n[BACKUP]\nFULLBACK=/old\n");
    ASSERT_TRUE(RecordLatestBackup(qmtl, BackupKind::Full, "/backups/new").ok());
    ASSERT_TRUE(RecordLatestBackup(qmtl, BackupKind::ControlFile, "TAPE0").ok());
    ASSERT_TRUE(RecordLatestBackup(qmtl, BackupKind::DataFile, "/backups/tbls").ok());
    // FULLBACK is replaced where it stood, the two new keys follow it in the order of the calls,
    // and the other section keeps its text.
    EXPECT_EQ(ReadAll(qmtl),
              "[TBLFILE]\n/db/a=1\n[BACKUP]\nFULLBACK=/backups/new\nCNTLBACK=TAPE0\nTBLSBACK=/"
              "backups/tbls\n");
    // The line break would end the value and make "[x]" a section header of its own.
    EXPECT_FALSE(RecordLatestBackup(qmtl, BackupKind::Full, "/a\n[x]").ok());
    const std::string fresh = backups.File("fresh.ini");
    ASSERT_TRUE(RecordLatestBackup(fresh, BackupKind::Full, "TAPE1").ok());
    EXPECT_EQ(ReadAll(fresh), "[BACKUP]\nFULLBACK=TAPE1\n");
}

}  // namespace
