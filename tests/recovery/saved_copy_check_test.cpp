// The restores' checks of saved copies, against a scripted instance: a
// damaged copy is refused with its message, the database file left whole and
// the backup recorded damaged; a backup written before checksums restores as
// before and says so once in the run; a full restore stops at the damaged copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "recovery/damaged_backups.h"
#include "tests/recovery/scripted_instance.h"
#include "ui/resource_ids.h"

namespace {

using recoverytest::MessageIds;
using recoverytest::RecoveryScene;

const recovery::BackupRef kNewest{"/backups", "2026-12-18,14:12:18 data-file backup of ORCL"};

// Answers the data file backup dialog with saved, as the dialog's OK from backup does.
void ChooseSaved(RecoveryScene& s, const std::string& saved,
                 const recovery::BackupRef& backup = kNewest) {
    s.ports.dataFileBackup = [saved, backup](recovery::TblsBackupChoice& c) {
        c.m_source = recovery::BackupSource::kFolder;
        c.m_strSavedCopy = saved;
        c.m_backup = backup;
        return true;
    };
}

TEST(SavedCopyCheck, ADataFileRestoreWritesOnlyWhatWasSaved) {
    struct Case {
        const char* what;
        std::string recorded;  // what the catalog's checksum is of ("": no record)
        std::string onDisk;    // what the saved copy holds now
        bool restored;
        std::vector<unsigned> messages;
    };
    const std::string saved(5000, 's');
    std::string flipped = saved;
    flipped[2500] = 't';
    const Case cases[] = {
        {"the copy as saved", saved, saved, true, {}},
        {"one byte changed in the middle", saved, flipped, false, {ids::kMsgSavedCopyDamaged}},
        {"cut short", saved, saved.substr(0, 4096), false, {ids::kMsgSavedCopyDamaged}},
        {"a backup written before checksums", "", flipped, true, {ids::kMsgBackupUnchecked}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecoveryScene s;
        const std::string file = s.Write("usr1.zan", "the database file");
        const std::string copy = c.recorded.empty()
                                     ? s.Write("BACKUP1_usr1.zan", c.onDisk)
                                     : s.WriteSavedCopy("BACKUP1_usr1.zan", c.recorded);
        s.Write("BACKUP1_usr1.zan", c.onDisk);  // damaged after the backup
        ChooseSaved(s, copy);
        EXPECT_EQ(s.rdb.RestoreDataFile(file, false), c.restored);
        EXPECT_EQ(s.Content(file), c.restored ? c.onDisk : "the database file");
        EXPECT_EQ(MessageIds(s.app.user), c.messages);
        if (c.messages == std::vector<unsigned>{ids::kMsgSavedCopyDamaged}) {
            // The file and the backup's date, as the message names them.
            EXPECT_EQ(s.app.user.messages[0].insertions,
                      (std::vector<std::string>{file, "2026-12-18,14:12:18"}));
            EXPECT_EQ(s.app.user.messages[0].type, ui::kMbIconExclamation);
            EXPECT_TRUE(
                recovery::IsDamagedBackup(s.state.damagedBackups, kNewest.location, kNewest.date));
        } else {
            EXPECT_TRUE(s.state.damagedBackups.empty());
        }
    }
}

TEST(SavedCopyCheck, ABackupWithoutChecksumsIsSaidOnceInTheRun) {
    RecoveryScene s;
    const std::string file = s.Write("usr1.zan", "old");
    ChooseSaved(s, s.Write("BACKUP1_usr1.zan", "saved"));
    EXPECT_TRUE(s.rdb.RestoreDataFile(file, false));
    EXPECT_TRUE(s.rdb.RestoreDataFile(file, false));
    ChooseSaved(s, s.Write("BACKUP2_usr1.zan", "other"),
                {"/backups", "2026-12-19,1:0:0 data-file backup of ORCL"});
    EXPECT_TRUE(s.rdb.RestoreDataFile(file, false));
    EXPECT_EQ(MessageIds(s.app.user),
              (std::vector<unsigned>{ids::kMsgBackupUnchecked, ids::kMsgBackupUnchecked}));
    EXPECT_EQ(s.app.user.messages[0].insertions, std::vector<std::string>{"2026-12-18,14:12:18"});
    EXPECT_EQ(s.app.user.messages[0].type, ui::kMbIconInformation);
    EXPECT_EQ(s.Content(file), "other");
}

TEST(SavedCopyCheck, AFullRestoreWithADamagedCopyWritesNoFileOfTheBackup) {
    RecoveryScene s;
    std::vector<std::string> before;
    for (const auto* list : {&s.rdb.m_arrDataFiles, &s.rdb.m_arrLogFiles, &s.rdb.m_arrCtlFiles})
        for (const std::string& f : *list) testsupport::WriteFile(f, "old " + f);
    const std::string sys = s.WriteSavedCopy("B_sys1.zan", "saved sys1");
    const std::string usr = s.WriteSavedCopy("B_usr1.zan", "saved usr1");
    s.Write("B_usr1.zan", "saved usr!");  // one byte changed since
    s.ports.fullBackup = [&](recovery::FullBackupChoice& c) {
        c.m_source = recovery::BackupSource::kFolder;
        c.m_strFolder = s.folder.Path();
        c.m_arrDataSrc = {sys, usr};
        c.m_arrLogSrc.assign(c.m_pLogFiles->size(), sys);
        c.m_arrCtlSrc.assign(c.m_pCtlFiles->size(), sys);
        c.m_backup = {s.folder.Path(), "2026-12-18,14:12:18 full backup of ORCL"};
        return true;
    };
    EXPECT_FALSE(s.rdb.RestoreFullBackup());
    const std::string& data = s.rdb.m_arrDataFiles[1];
    // The first copy was whole, but a database part backup, part not is no
    // database: every file stays as it was, and nothing staged is left.
    for (const auto* list : {&s.rdb.m_arrDataFiles, &s.rdb.m_arrLogFiles, &s.rdb.m_arrCtlFiles})
        for (const std::string& f : *list) EXPECT_EQ(s.Content(f), "old " + f);
    for (const auto& entry : std::filesystem::directory_iterator(s.folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos)
            << entry.path();
    ASSERT_EQ(MessageIds(s.app.user), std::vector<unsigned>{ids::kMsgSavedCopyDamaged});
    EXPECT_EQ(s.app.user.messages[0].insertions,
              (std::vector<std::string>{data, "2026-12-18,14:12:18"}));
    ASSERT_EQ(s.state.damagedBackups.size(), 1u);
    EXPECT_EQ(s.state.damagedBackups[0].location, s.folder.Path());
    EXPECT_EQ(s.rdb.m_nFullRestoresDone, 0);
}

}  // namespace
