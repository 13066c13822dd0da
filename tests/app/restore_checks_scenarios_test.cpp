// The whole program refusing to write what a restore must not: a stale entry
// of the file lists naming a file that is not the database's, another
// database's backup in the folder's catalog, a database file that cannot be
// written, and a tape backup holding a file the lists do not name. Each row
// damages a real database, presses START, checks what was written and what
// the user was told, and counts the rows once the repair is done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "tests/app/scenario_table.h"

namespace scenariotest {
namespace {

// 10 rows committed, a full backup in folder bk and on the tape image (named
// by its device), then the data file USERS lost with the instance down.
const std::vector<Step> kLostDataFile = {Stop(), FolderBackup("full", "bk"),
                                         TapeBackup("full", "", TapeName::kDevice),
                                         Lose("usr1zntr.zan")};

// Answers the full-backup dialog with the newest backup of folder bk (the
// preset is the tape, written last).
void NewestOfFolder(ScenarioTest& s, ui::CDialog* d) {
    EXPECT_TRUE(testsupport::Click(d, ids::kIdSourceFolder));
    d->SetDlgItemText(ids::kIdBackupFolder, QString::fromStdString(s.folder.File("bk")));
    EXPECT_TRUE(testsupport::Click(d, ids::kIdOk));
}

// A stale third CTLFILE entry naming a file outside the database: the restore
// leaves it alone and says which and why, from a folder and from tape; every
// committed row comes back.
Scenario StaleControlFileEntry(const char* name, const char* what, DialogAnswer answer) {
    return {.name = name,
            .what = what,
            .setup = Then(kLostDataFile, {[](ScenarioTest& s) {
                              s.noted = s.folder.Write("users-notes.txt", "not a control file");
                              ASSERT_TRUE(platform::WriteProfileString("CTLFILE", s.noted, "",
                                                                       s.app.settingsFile));
                          }}),
            .presses = {{.mode = ids::kIdModeFull,
                         .dialogs = {{ids::kDlgFullBackup, std::move(answer)}},
                         .messages = {ids::kMsgNotTheDatabasesFile, ids::kMsgFullRestoreDone},
                         .check =
                             [](ScenarioTest& s) {
                                 const std::vector<std::string> told =
                                     s.InsertionsOf(ids::kMsgNotTheDatabasesFile);
                                 ASSERT_EQ(told.size(), 2u);
                                 EXPECT_EQ(told[0], s.noted);
                                 EXPECT_EQ(testsupport::ReadAll(s.noted), "not a control file");
                             },
                         .rows = 10}}};
}

// Another database, made and backed up beside this one with the same default
// name, its full backup entered in folder bk's catalog under this database's
// file names, newest by date.
void AnotherDatabasesBackupInTheCatalog(ScenarioTest& s) {
    const std::string otherHome = s.folder.File("other");
    s.Zanadm({"create", "--home", otherHome, "--sid", "OTHERDB"});
    s.Tool(ZR_ZANBACKUP,
           {"full", "--home", otherHome, "--sid", "OTHERDB", "--folder", s.folder.File("otherbk")});
    const std::string catalog = s.folder.File("bk/vsbackup.ini");
    ASSERT_TRUE(
        platform::WriteProfileString("BACKUP", "BACKUP9", "FULL 2099-1-1,0:0:0 other", catalog));
    for (const char* name : {"sys1zntr.zan", "rbs1zntr.zan", "usr1zntr.zan", "tmp1zntr.zan",
                             "log1zntr.zan", "log2zntr.zan", "ctl1zntr.zan", "ctl2zntr.zan"}) {
        const std::string copy = s.folder.File(std::string("otherbk/BACKUP1_") + name);
        ASSERT_TRUE(fs::exists(copy)) << copy;
        ASSERT_TRUE(platform::WriteProfileString("BACKUP9", s.DbFile(name), copy, catalog));
    }
}

// The lists as the start-up check stored them are kept in a copy of the
// settings file; the log list is stored again without the second member of
// each group.
void LogListWithoutTheSecondMembers(ScenarioTest& s) {
    const std::string kept = s.folder.File("lists.ini");
    fs::copy_file(s.app.settingsFile, kept, fs::copy_options::overwrite_existing);
    std::vector<std::pair<std::string, std::string>> logs;  // member, group
    {
        const platform::ProfileSnapshot lists(kept);
        for (std::string_view member : lists.KeyNames("LOGFILE", 4096))
            logs.emplace_back(member, lists.String("LOGFILE", member, "", 16));
    }
    ASSERT_EQ(logs.size(), 4u) << "two members in each of two groups";
    ASSERT_TRUE(platform::ClearProfileSection("LOGFILE", s.app.settingsFile));
    std::map<std::string, bool> seenGroup;
    s.noted.clear();
    for (const auto& [member, group] : logs) {
        if (seenGroup[group]) {
            s.noted += member + "\n";
            continue;
        }
        seenGroup[group] = true;
        ASSERT_TRUE(platform::WriteProfileString("LOGFILE", member, group, s.app.settingsFile));
    }
}

// The log list put right from the kept copy, as the Database Files dialog would store it.
void LogListPutRight(ScenarioTest& s) {
    const platform::ProfileSnapshot lists(s.folder.File("lists.ini"));
    for (std::string_view member : lists.KeyNames("LOGFILE", 4096))
        ASSERT_TRUE(platform::WriteProfileString("LOGFILE", std::string(member),
                                                 lists.String("LOGFILE", member, "", 16),
                                                 s.app.settingsFile));
}

const Scenario kRows[] = {
    StaleControlFileEntry("StaleControlFileEntryFromAFolder", "stale control-file entry, folder",
                          NewestOfFolder),
    StaleControlFileEntry("StaleControlFileEntryFromTape", "stale control-file entry, tape",
                          TakeNewestFromTape),
    // Another database's backup is offered as the latest; taken, it is refused
    // before anything is written. The database's own backup, taken next,
    // brings every row back.
    {.name = "AnotherDatabasesBackupIsRefusedAndOursRestores",
     .what = "another database's backup",
     .setup = Then(kLostDataFile, {AnotherDatabasesBackupInTheCatalog, KeepFiles()}),
     .presses = {{.mode = ids::kIdModeFull,
                  .dialogs = {{ids::kDlgFullBackup, NewestOfFolder}},
                  .messages = {ids::kMsgForeignBackup},
                  .check = FilesAsKept},
                 {.mode = ids::kIdModeFull,
                  .dialogs = {{ids::kDlgFullBackup,
                               [](ScenarioTest& s, ui::CDialog* d) {
                                   EXPECT_TRUE(testsupport::Click(d, ids::kIdSourceFolder));
                                   d->SetDlgItemText(ids::kIdBackupFolder,
                                                     QString::fromStdString(s.folder.File("bk")));
                                   // Lines: the latest (the other database's), the
                                   // other's, then this one's.
                                   ASSERT_EQ(d->Combo(ids::kIdBackupList).GetCount(), 3);
                                   d->Combo(ids::kIdBackupList).SetCurSel(2);
                                   EXPECT_TRUE(testsupport::Click(d, ids::kIdOk));
                               }}},
                  .messages = {ids::kMsgFullRestoreDone},
                  .rows = 10}}},
    // A data file that cannot be written (immutable): the full restore names
    // it and the system's reason before anything is replaced; once writable
    // again, START restores every row.
    {.name = "AFileThatCannotBeWrittenIsNamedBeforeAnythingIsReplaced",
     .what = "a file that cannot be written",
     .setup = Then(kLostDataFile, {KeepFiles()}),
     .presses = {{.before = {Faults([](ScenarioTest& s) {
                      s.faults->Inject({testsupport::EnvCall::kOpen, EPERM,
                                        s.DbFile("tmp1zntr.zan"), 1, 0, O_WRONLY});
                  })},
                  .mode = ids::kIdModeFull,
                  .dialogs = {{ids::kDlgFullBackup, NewestOfFolder}},
                  .messages = {ids::kMsgTargetNotWritable},
                  .check =
                      [](ScenarioTest& s) {
                          s.faults.reset();  // the file is writable again
                          EXPECT_EQ(s.InsertionsOf(ids::kMsgTargetNotWritable),
                                    (std::vector<std::string>{s.DbFile("tmp1zntr.zan"),
                                                              std::strerror(EPERM)}));
                          FilesAsKept(s);
                      }},
                 {.mode = ids::kIdModeFull,
                  .dialogs = {{ids::kDlgFullBackup, NewestOfFolder}},
                  .messages = {ids::kMsgFullRestoreDone},
                  .rows = 10}}},
    // A tape backup of a database with two members per log group, restored
    // with lists that lack the second members: the whole backup is checked
    // first, the file that cannot be placed is named and nothing is written;
    // with the lists put right, START restores every row.
    {.name = "ATapeFileTheListsDoNotNameIsNamedAndNothingWritten",
     .what = "tape file the lists do not name",
     .options = {"--log-members", "2"},
     .setup = Then(kLostDataFile, {LogListWithoutTheSecondMembers, KeepFiles()}),
     .presses = {{.mode = ids::kIdModeFull,
                  .dialogs = {{ids::kDlgFullBackup, TakeNewestFromTape}},
                  .messages = {ids::kMsgTapeFileNotListed},
                  .check =
                      [](ScenarioTest& s) {
                          const std::vector<std::string> told =
                              s.InsertionsOf(ids::kMsgTapeFileNotListed);
                          ASSERT_EQ(told.size(), 1u);
                          EXPECT_NE(("\n" + s.noted).find("\n" + told[0] + "\n"), std::string::npos)
                              << told[0];
                          FilesAsKept(s);
                      }},
                 {.before = {LogListPutRight, OpenAgain()},
                  .mode = ids::kIdModeFull,
                  .dialogs = {{ids::kDlgFullBackup, TakeNewestFromTape}},
                  .messages = {ids::kMsgFullRestoreDone},
                  .rows = 10}}},
};

INSTANTIATE_TEST_SUITE_P(RestoreChecks, Scenarios, ::testing::ValuesIn(kRows), ScenarioName());

}  // namespace
}  // namespace scenariotest
