// A full restore from a folder puts back every file or none: each saved copy
// is staged beside its database file, and the files are replaced only once
// every copy is staged. A fault on any copy (damaged, unreadable, a disk out
// of room) leaves every database file as it was and no staged file behind;
// a disk without room for all of them is said before anything is written.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/recovery/scripted_instance.h"
#include "tests/support/fault_env.h"
#include "ui/resource_ids.h"

namespace {

using recoverytest::MessageIds;
using recoverytest::RecoveryScene;
using testsupport::EnvCall;
using testsupport::FaultEnv;

// The database's files, in the order the restore stages them.
std::vector<std::string> DatabaseFiles(const RecoveryScene& s) {
    std::vector<std::string> files;
    for (const auto* list : {&s.rdb.m_arrDataFiles, &s.rdb.m_arrLogFiles, &s.rdb.m_arrCtlFiles})
        files.insert(files.end(), list->begin(), list->end());
    return files;
}

// Returns the names of the folder that a writer left beside a file.
std::vector<std::string> StagedLeft(const std::string& folder) {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp.") != std::string::npos) left.push_back(name);
    }
    return left;
}

TEST(FullRestoreStaging, AFaultOnAnyCopyLeavesEveryFileAsItWas) {
    struct Case {
        const char* what;
        // Makes the fault; the scene, its fault env and the saved copies by target.
        std::function<void(RecoveryScene&, FaultEnv&)> fault;
        bool restored;
        std::vector<unsigned> messages;
    };
    const Case cases[] = {
        {"every copy whole", [](RecoveryScene&, FaultEnv&) {}, true, {}},
        {"the last copy damaged",
         [](RecoveryScene& s, FaultEnv&) { s.Write("B_ctl3.zan", "saved ctl3!"); },
         false,
         {ids::kMsgSavedCopyDamaged}},
        {"a bad sector in the third copy",
         [](RecoveryScene&, FaultEnv& env) { env.BadSector("B_log1a.zan", 4, 4); },
         false,
         {ids::kMsgFolderCopyFailed}},
        {"the disk runs out while the fourth copy is staged",
         [](RecoveryScene&, FaultEnv& env) {
             env.Inject({EnvCall::kWrite, ENOSPC, ".log2a.zan.tmp."});
         },
         false,
         {ids::kMsgStagingRanOutOfRoom}},
        {"a disk with room for some of the copies only",
         [](RecoveryScene& s, FaultEnv& env) { env.SetFreeSpace(5 * 4096, s.folder.Path()); },
         false,
         {ids::kMsgNoRoomToStage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecoveryScene s;
        const std::vector<std::string> files = DatabaseFiles(s);
        std::vector<std::string> copies;
        for (const std::string& f : files) {
            testsupport::WriteFile(f, "old " + f);
            const std::string name = std::filesystem::path(f).filename().string();
            copies.push_back(s.WriteSavedCopy("B_" + name, "saved " + name.substr(0, 4)));
        }
        s.ports.fullBackup = [&](recovery::FullBackupChoice& choice) {
            choice.m_source = recovery::BackupSource::kFolder;
            choice.m_strFolder = s.folder.Path();
            choice.m_arrDataSrc.assign(copies.begin(), copies.begin() + 2);
            choice.m_arrLogSrc.assign(copies.begin() + 2, copies.begin() + 5);
            choice.m_arrCtlSrc.assign(copies.begin() + 5, copies.end());
            choice.m_backup = {s.folder.Path(), "2026-12-18,14:12:18 full backup of ORCL"};
            return true;
        };
        FaultEnv env;
        c.fault(s, env);

        EXPECT_EQ(s.rdb.RestoreFullBackup(), c.restored);
        env.Heal();
        EXPECT_EQ(MessageIds(s.app.user), c.messages);
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string name = std::filesystem::path(files[i]).filename().string();
            EXPECT_EQ(s.Content(files[i]),
                      c.restored ? "saved " + name.substr(0, 4) : "old " + files[i]);
        }
        EXPECT_EQ(StagedLeft(s.folder.Path()), std::vector<std::string>{});
        if (c.messages == std::vector<unsigned>{ids::kMsgNoRoomToStage}) {
            // The room needed, the disk's folder and the room free, in MiB.
            ASSERT_EQ(s.app.user.messages[0].insertions.size(), 3u);
            EXPECT_EQ(s.app.user.messages[0].insertions[1], s.folder.Path());
            EXPECT_EQ(s.app.user.messages[0].insertions[2], "1");
        }
        if (c.messages == std::vector<unsigned>{ids::kMsgStagingRanOutOfRoom}) {
            EXPECT_EQ(s.app.user.messages[0].insertions,
                      std::vector<std::string>{s.rdb.m_arrLogFiles[1]});
        }
    }
}

}  // namespace
