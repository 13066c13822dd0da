// A restore never reads a backup that another account owns or can change: a
// catalog, saved copy, backup folder or tape image writable by others, or
// another account's, is refused with a message naming it, before the instance
// or a database file is touched. Backups written by zanbackup, then changed.
#include "recovery/backup_trust.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <iostream>

#include "tests/recovery/backup_choices.h"
#include "tests/recovery/recovery_fixture.h"
#include "tests/support/second_account.h"
#include "ui/resource_ids.h"

namespace {

using recovery::BackupSource;
using recovery::CntlBackupChoice;
using recovery::FullBackupChoice;
using recovery::TblsBackupChoice;
using recoverytest::ChooseFolderDataFileBackup;
using recoverytest::ChooseFolderFullBackup;
using recoverytest::OpenTape;
using testsupport::ReadAll;
using testsupport::WriteFile;

const std::string kTape0 = "\\\\.\\TAPE0";

class BackupTrustTest : public recoverytest::RecoveryFixture {
  protected:
    // Writes a full backup into the folder bk and onto the image of drive 0,
    // the instance stopped; keeps the folder and image.
    void BackUp() {
        CreateDatabase(false);
        InsertRows("t", 1, 3, true);
        Zanadm({"stop", sid});
        bk = folder.File("bk");
        Zanbackup("full", {"--folder", bk});
        image = folder.File("tape.tap");
        env.Set("ZANTIR_TAPE0", image);
        Zanbackup("full", {"--tape", kTape0});
        MakeRecoveryDb();
        ports.fullBackup = [this](FullBackupChoice& c) {
            if (source == BackupSource::kFolder) return ChooseFolderFullBackup(bk, c);
            c.m_source = BackupSource::kTape;
            c.m_tape = OpenTape(kTape0, media::kFullBackup, "", nullptr, c.m_strFolder);
            return c.m_tape != nullptr;
        };
    }
    // Returns the saved copy of the first data file in the folder backup.
    std::string SavedCopy() const {
        media::CBackupCatalog catalog(bk);
        const auto entries =
            catalog.SelectFullBackups(rdb->m_arrDataFiles, rdb->m_arrLogFiles, rdb->m_arrCtlFiles);
        return entries.empty() ? std::string()
                               : catalog.GetSavedCopy(entries[0].m_strKey, rdb->m_arrDataFiles[0]);
    }

    std::string bk, image;
    BackupSource source =
        BackupSource::kFolder;  // where the full backup dialog takes the backup from
};

TEST_F(BackupTrustTest, AFullRestoreRefusesABackupOthersCanChange) {
    BackUp();
    const std::string catalog = bk + "/vsbackup.ini";
    const std::string copy = SavedCopy();
    ASSERT_FALSE(copy.empty());
    struct Case {
        const char* name;
        BackupSource source;
        std::string file;   // made writable by others, or given to the second account
        mode_t mode;        // its mode for the case (0: given away instead)
        std::string named;  // the backup file the message names
        std::string fault;  // the file or folder at fault it names
    } cases[] = {
        {"catalog writable by all", BackupSource::kFolder, catalog, 0666, catalog, catalog},
        {"saved copy writable by the group", BackupSource::kFolder, copy, 0620, copy, copy},
        {"backup folder writable by all", BackupSource::kFolder, bk, 0777, catalog, bk},
        {"tape image writable by all", BackupSource::kTape, image, 0666, image, image},
        {"catalog of another account", BackupSource::kFolder, catalog, 0, catalog, catalog},
        {"saved copy of another account", BackupSource::kFolder, copy, 0, copy, copy},
        {"tape image of another account", BackupSource::kTape, image, 0, image, image},
    };
    testsupport::SecondAccount other;
    const std::string data = rdb->m_arrDataFiles[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode == 0 && !other.ok()) {
            std::cout << "skipped, no second account: " << other.Why() << "\n";
            continue;
        }
        struct stat before {};
        ASSERT_EQ(::stat(c.file.c_str(), &before), 0);
        if (c.mode != 0) {
            ASSERT_EQ(::chmod(c.file.c_str(), c.mode), 0);
        } else {
            ASSERT_EQ(other.Give(c.file), 0);
        }
        WriteFile(data, "damaged");
        ports.fullBackupAsked.clear();
        app.user.messages.clear();
        source = c.source;

        EXPECT_FALSE(rdb->RestoreFullBackup());
        ASSERT_EQ(app.user.messages.size(), 1u);
        const auto& shown = app.user.messages[0];
        EXPECT_EQ(shown.id,
                  c.mode == 0 ? ids::kMsgBackupOfAnotherAccount : ids::kMsgBackupOthersCanWrite);
        ASSERT_GE(shown.insertions.size(), 2u);
        EXPECT_EQ(shown.insertions[0], c.named);
        EXPECT_EQ(shown.insertions[1], c.fault);
        if (c.mode == 0) {
            EXPECT_EQ(shown.insertions.at(2), other.Name());
        }
        EXPECT_EQ(ReadAll(data), "damaged") << "nothing restored";
        EXPECT_TRUE(ports.steps.empty());

        ASSERT_EQ(::chmod(c.file.c_str(), before.st_mode & 07777), 0);
        ASSERT_EQ(::chown(c.file.c_str(), before.st_uid, before.st_gid), 0);
    }
    // Put right, the same backup restores.
    app.user.messages.clear();
    source = BackupSource::kFolder;
    EXPECT_TRUE(rdb->RestoreFullBackup());
    EXPECT_TRUE(app.user.messages.empty());
    EXPECT_NE(ReadAll(data), "damaged");
}

TEST_F(BackupTrustTest, DataFileAndControlFileRestoresCheckTheirBackupsToo) {
    BackUp();
    const std::string catalog = bk + "/vsbackup.ini";
    ASSERT_EQ(::chmod(catalog.c_str(), 0646), 0);
    const std::string data = rdb->m_arrDataFiles[0];
    WriteFile(data, "damaged");
    ports.dataFileBackup = [this](TblsBackupChoice& c) {
        c.m_strFolder = bk;
        return ChooseFolderDataFileBackup(bk, c);
    };
    EXPECT_FALSE(rdb->RestoreDataFile(data, true));
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgBackupOthersCanWrite);
    EXPECT_EQ(app.user.messages[0].insertions.at(0), catalog);
    EXPECT_EQ(ReadAll(data), "damaged");

    app.user.messages.clear();
    const std::string ctl = rdb->m_arrCtlFiles[0];
    const std::string ctlBefore = ReadAll(ctl);
    ports.controlFileBackup = [this](CntlBackupChoice& c) {
        c.m_source = BackupSource::kFolder;
        c.m_strFolder = bk;
        media::CBackupCatalog cat(bk);
        const auto entries = cat.SelectControlFileBackups(rdb->m_arrCtlFiles);
        if (entries.empty()) return false;
        c.m_arrCtlSrc = entries[0].m_arrSavedFiles;
        return true;
    };
    EXPECT_FALSE(rdb->RestoreControlFile(ctl, true));
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgBackupOthersCanWrite);
    EXPECT_EQ(ReadAll(ctl), ctlBefore);
}

}  // namespace
