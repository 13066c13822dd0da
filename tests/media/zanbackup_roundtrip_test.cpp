// Backups written by zanbackup's writers, read back the way the program
// reads them: tapes through CTapeDrive, folders through CBackupCatalog.
#include <gtest/gtest.h>

#include <filesystem>

#include "media/backup_catalog.h"
#include "media/tape_drive.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "zanbackup/folder_backup.h"
#include "zanbackup/tape_backup.h"

namespace {

using namespace media;
using testsupport::ReadAll;
using testsupport::ScopedEnv;
using testsupport::TempFolder;
namespace zb = zantir::backup;

// Writes backups with zanbackup's writers and reads them back through the classes that restore
// them. Each test gets five small database files, packs some or all of them into sets with fixed
// times, writes those sets to a tape image or a folder, then checks which backups are offered for
// each kind. The tape test also overwrites the database files before each restore, so the contents
// compared afterwards can only have come from the tape.
class ZanbackupRoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sizes cover the edges of a 512-byte block: 1000 bytes fill one block and 488 bytes
        // of a second, 1024 fill exactly two, and the log is empty. Padding must not show up in a
        // restored file.
        sys = db.Write("sys1zntr.zan", std::string(1000, 's'));
        usr = db.Write("usr1zntr.zan", std::string(1024, 'u'));
        log = db.Write("log1zntr.zan", "");
        ctl1 = db.Write("ctl1zntr.zan", "control");
        ctl2 = db.Write("ctl2zntr.zan", "control");
    }
    static zb::BackupSet Set(zb::BackupKind kind, std::vector<std::string> files, uint16_t minute) {
        zb::BackupSet set;
        set.kind = kind;
        set.files = std::move(files);
        // The third value is the weekday (5, a Friday) and the fourth the day of the month. Minute
        // 1 is listed as "2026-12-18,9:1:7", without leading zeros; weekday and milliseconds do
        // not appear, so the minute alone tells the sets apart.
        set.moment = zb::BackupMoment{2026, 12, 5, 18, 9, minute, 7, 500};
        set.sid = "ORCL";
        return set;
    }
    // Replaces every database file with other content.
    void Damage() const {
        // The fields hold full paths while Write takes a name inside db, hence the filename step.
        for (const std::string& f : {sys, usr, log, ctl1, ctl2})
            db.Write(std::filesystem::path(f).filename().string(), "bad");
    }

    TempFolder db;
    TempFolder media;
    ScopedEnv env;
    std::string sys, usr, log, ctl1, ctl2;
};

TEST_F(ZanbackupRoundTrip, TapeBackupsOfEveryKindAreListedAndRestored) {
    const std::string image = media.File("tape.tap");
    env.Set("ZANTIR_TAPE0", image);
    ASSERT_TRUE(zb::WriteTapeBackup("\\\\.\\TAPE0", 0,
                                    Set(zb::BackupKind::Full, {sys, usr, log, ctl1, ctl2}, 1))
                    .ok());
    // The same tape is addressed by its image path here and by a lower-case device name below; all
    // three backups must land one after another in one image.
    ASSERT_TRUE(zb::WriteTapeBackup(image, 0, Set(zb::BackupKind::DataFile, {usr}, 2)).ok());
    ASSERT_TRUE(
        zb::WriteTapeBackup("\\\\.\\tape0", 0, Set(zb::BackupKind::ControlFile, {ctl2, ctl1}, 3))
            .ok());
    const std::vector<std::string> ctlFiles = {ctl1, ctl2};

    CTapeDrive drive("\\\\.\\tape0");
    ASSERT_EQ(drive.Open(), 0u);
    ASSERT_EQ(drive.Prepare(), 0u);
    ASSERT_TRUE(drive.HasBackupLabel());
    EXPECT_EQ(drive.m_dwBlockSize, 512u);

    ASSERT_EQ(drive.ReadCatalog(kFullBackup, "", nullptr), 0u);
    EXPECT_EQ(drive.m_arrDates, (std::vector<std::string>{"2026-12-18,9:1:7"}));
    Damage();
    ASSERT_EQ(drive.RestoreBackup(kFullBackup, "2026-12-18,9:1:7", &ctlFiles), 0u);
    int files = 0;
    // A full restore hands over one file per call, and end is set by the call that delivers the
    // last one, so that file is counted too. A failing call leaves the test through ASSERT_EQ
    // instead of looping on.
    for (bool end = false; !end;) {
        ASSERT_EQ(drive.RestoreNextFile(end, &ctlFiles), 0u);
        ++files;
    }
    EXPECT_EQ(files, 5);
    EXPECT_EQ(ReadAll(sys), std::string(1000, 's'));
    EXPECT_EQ(ReadAll(usr), std::string(1024, 'u'));
    EXPECT_EQ(ReadAll(log), "");
    EXPECT_EQ(ReadAll(ctl2), "control");

    // The full backup also contains usr, so it is listed beside the data file backup.
    ASSERT_EQ(drive.ReadCatalog(kDataFileBackup, usr, nullptr), 0u);
    EXPECT_EQ(drive.m_arrDates, (std::vector<std::string>{"2026-12-18,9:1:7", "2026-12-18,9:2:7"}));
    Damage();
    ASSERT_EQ(drive.RestoreBackup(kDataFileBackup, "2026-12-18,9:2:7", nullptr), 0u);
    EXPECT_EQ(ReadAll(usr), std::string(1024, 'u'));
    // Still damaged: restoring a data file backup must leave the other files alone.
    EXPECT_EQ(ReadAll(sys), "bad");

    ASSERT_EQ(drive.ReadCatalog(kControlFileBackup, "", &ctlFiles), 0u);
    EXPECT_EQ(drive.m_arrDates, (std::vector<std::string>{"2026-12-18,9:1:7", "2026-12-18,9:3:7"}));
    Damage();
    ASSERT_EQ(drive.RestoreBackup(kControlFileBackup, "2026-12-18,9:3:7", &ctlFiles), 0u);
    EXPECT_EQ(ReadAll(ctl1), "control");
    EXPECT_EQ(ReadAll(ctl2), "control");
    EXPECT_EQ(ReadAll(usr), "bad");
}

TEST_F(ZanbackupRoundTrip, LargerBlocksAreKeptWhenAppending) {
    const std::string image = media.File("tape.tap");
    ASSERT_TRUE(zb::WriteTapeBackup(image, 1024, Set(zb::BackupKind::DataFile, {sys}, 1)).ok());
    // Appending with a block size other than the tape's 1024 is refused, while 0 below adopts the
    // existing size.
    EXPECT_FALSE(zb::WriteTapeBackup(image, 512, Set(zb::BackupKind::DataFile, {usr}, 2)).ok());
    ASSERT_TRUE(zb::WriteTapeBackup(image, 0, Set(zb::BackupKind::DataFile, {usr}, 3)).ok());
    env.Set("ZANTIR_TAPE2", image);
    CTapeDrive drive("\\\\.\\TAPE2");
    ASSERT_EQ(drive.Open(), 0u);
    ASSERT_EQ(drive.Prepare(), 0u);
    EXPECT_EQ(drive.m_dwBlockSize, 1024u);
    ASSERT_EQ(drive.ReadCatalog(kDataFileBackup, usr, nullptr), 0u);
    // Minute 2 is missing because the refused write left no entry, and minute 1 because that
    // backup holds sys, not usr.
    EXPECT_EQ(drive.m_arrDates, (std::vector<std::string>{"2026-12-18,9:3:7"}));
}

TEST_F(ZanbackupRoundTrip, FolderBackupsAreOfferedByTheirRules) {
    const std::string folder = media.File("backups");
    std::string key;
    ASSERT_TRUE(zb::WriteFolderBackup(
                    folder, Set(zb::BackupKind::Full, {sys, usr, log, ctl1, ctl2}, 1), key)
                    .ok());
    EXPECT_EQ(key, "BACKUP1");
    ASSERT_TRUE(zb::WriteFolderBackup(folder, Set(zb::BackupKind::DataFile, {usr}, 2), key).ok());
    ASSERT_TRUE(
        zb::WriteFolderBackup(folder, Set(zb::BackupKind::ControlFile, {ctl1, ctl2}, 3), key).ok());
    EXPECT_EQ(key, "BACKUP3");

    CBackupCatalog catalog(folder);
    ASSERT_TRUE(catalog.Exists());
    const auto full = catalog.SelectFullBackups({sys, usr}, {log}, {ctl1, ctl2});
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].m_strKey, "BACKUP1");
    // rfind with position 0 tests for a prefix; the trailing space makes sure the seconds end
    // there.
    EXPECT_EQ(full[0].m_strDescription.rfind("2026-12-18,9:1:7 ", 0), 0u);
    EXPECT_EQ(ReadAll(catalog.GetSavedCopy("BACKUP1", sys)), std::string(1000, 's'));

    const auto data = catalog.SelectDataFileBackups(usr);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(ReadAll(data[1].m_arrSavedFiles[0]), std::string(1024, 'u'));

    const auto ctl = catalog.SelectControlFileBackups({ctl1, ctl2});
    ASSERT_EQ(ctl.size(), 2u);
    // The control file backup comes ahead of the older full backup, which qualifies as well.
    EXPECT_EQ(ctl[0].m_strKey, "BACKUP3");
    EXPECT_EQ(ctl[0].m_arrSavedFiles.size(), 2u);
}

}  // namespace
