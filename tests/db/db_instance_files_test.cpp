// The database object's small file operations and its file-list editing
// round trip through the settings file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "db/db_instance.h"
#include "tests/db/scripted_client.h"
#include "tests/support/fault_env.h"
#include "tests/support/installation_variables.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_folder.h"
#include "ui/resource_ids.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;

// Runs the file helpers of CDbInstance on real files and its file-list editor with a scripted
// dialog. Each test works in a temporary folder, which holds the settings file that EditFileLists
// writes and ReadFileLists reads back. EditFileListsTest fills the lists, and PlayDialog stands in
// for the user: it changes the lists in place and answers OK or Cancel. The tests then compare the
// lists in memory, the text of the settings file and the messages shown.
class InstanceFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test writes to paths built
        // on an empty folder name.
        ASSERT_FALSE(folder.Path().empty());
        testsupport::ClearInstallation(env);
        env.Set("RDBMS73_CONTROL", folder.File("database"));
        app.settingsFile = folder.File("qmtl.ini");
    }

    testsupport::ScopedEnv env;
    testsupport::TempFolder folder;
    testsupport::ScriptedApp app;
    dbtest::ScriptedClient client;  // no test here talks to an instance
};

TEST_F(InstanceFilesTest, IsTapeNameTable) {
    // The name must begin with TAPE in any letter case and have a digit next; what follows the
    // digit does not matter. The last entry has an accented letter of two bytes in place of the A.
    const struct {
        const char* text;
        bool tape;
    } cases[] = {
        {"TAPE0", true},           {"tape1", true},   {"TaPe12", true},
        {"TAPE", false},           {"TAP", false},    {"", false},
        {"/backups/TAPE0", false}, {"XTAPE0", false}, {"TAPE0/saved", true},
        {"T\xC3\x81PE0", false},
    };
    for (const auto& c : cases) EXPECT_EQ(db::CDbInstance::IsTapeName(c.text), c.tape) << c.text;
}

TEST_F(InstanceFilesTest, ExistenceAndLength) {
    const std::string file = folder.Write("saved.zan", std::string(1234, 'x'));
    const std::string empty = folder.Write("empty.zan", "");
    fs::create_directory(folder.File("folder"));

    EXPECT_TRUE(db::CDbInstance::FileExists(file));
    EXPECT_TRUE(db::CDbInstance::FileExists(empty));
    EXPECT_FALSE(db::CDbInstance::FileExists(folder.File("missing.zan")));
    EXPECT_FALSE(db::CDbInstance::FileExists(folder.File("folder")));

    EXPECT_EQ(db::CDbInstance::GetFileLength(file), 1234u);
    EXPECT_EQ(db::CDbInstance::GetFileLength(empty), 0u);
    // A missing file and an empty one both give 0, so the length alone does not tell them apart.
    EXPECT_EQ(db::CDbInstance::GetFileLength(folder.File("missing.zan")), 0u);
}

TEST_F(InstanceFilesTest, LengthBeyondFourGigabytesKeepsTheLowBits) {
    const std::string big = folder.Write("big.zan", "");
    // A sparse file: no disk space is used.
    ASSERT_EQ(::truncate(big.c_str(), (off_t{1} << 32) + 7), 0);
    // The size is 4294967303 bytes, and 4294967303 modulo 2^32 is 7.
    EXPECT_EQ(db::CDbInstance::GetFileLength(big), 7u);
}

TEST_F(InstanceFilesTest, CopySavedFileReplacesTheTarget) {
    const std::string source = folder.Write("saved.zan", "saved content");
    // At 22 characters the old content is longer than the 13 of the source, so a copy that did not
    // truncate would leave a tail behind.
    const std::string target = folder.Write("target.zan", "old and longer content");
    EXPECT_TRUE(db::CDbInstance::CopySavedFile(source, target));
    EXPECT_EQ(ReadAll(target), "saved content");

    EXPECT_FALSE(db::CDbInstance::CopySavedFile(folder.File("missing.zan"), target));
    EXPECT_EQ(ReadAll(target), "saved content") << "a failed copy leaves the target as it was";
    EXPECT_FALSE(db::CDbInstance::CopySavedFile(source, folder.File("no/such/folder/x.zan")));
}

class EditFileListsTest : public InstanceFilesTest {
  protected:
    void SetUp() override {
        // The base version is not called by itself; without it the variables and the settings path
        // would not be set.
        InstanceFilesTest::SetUp();
        instance.m_arrDataFiles = {"/db/sys1.zan", "/db/usr1.zan"};
        instance.m_arrLogFiles = {"/db/log1.zan", "/db/log2.zan"};
        // Runs parallel to m_arrLogFiles: the entry at an index is the group of the log file at
        // that index.
        instance.m_arrLogGroups = {1, 2};
        instance.m_arrCtlFiles = {"/db/ctl1.zan"};
    }

    // The dialog the user plays: adds a data file and a log file of group 3, and notes what the
    // settings file held while it was open.
    void PlayDialog(bool ok) {
        // The parameters are references, so the additions reach the lists the editor passed even
        // when the answer is Cancel, and EditFileLists has to undo them.
        app.user.filesDialog = [this, ok](auto& data, auto& logs, auto& groups, auto&) {
            settingsWhileOpen = ReadAll(app.settingsFile);
            data.push_back("/db/new1.zan");
            logs.push_back("/db/log3.zan");
            groups.push_back(3);
            return ok;
        };
    }

    db::CDbInstance instance{dbtest::ScriptedClient::Table()};
    std::string settingsWhileOpen;
    testsupport::FaultEnv platformEnv;  // fills the settings file's disk when told
};

TEST_F(EditFileListsTest, OkStoresTheEditedLists) {
    PlayDialog(true);
    EXPECT_TRUE(instance.EditFileLists());
    EXPECT_EQ(app.user.filesDialogs, 1);
    EXPECT_NE(settingsWhileOpen.find("/db/usr1.zan="), std::string::npos)
        << "the lists are saved before the dialog opens";
    EXPECT_EQ(settingsWhileOpen.find("/db/new1.zan"), std::string::npos);

    // A second object starts with empty lists, so what it shows can come only from the settings
    // file.
    db::CDbInstance reread{dbtest::ScriptedClient::Table()};
    reread.ReadFileLists();
    EXPECT_EQ(reread.m_arrDataFiles,
              (std::vector<std::string>{"/db/sys1.zan", "/db/usr1.zan", "/db/new1.zan"}));
    EXPECT_EQ(reread.m_arrLogFiles,
              (std::vector<std::string>{"/db/log1.zan", "/db/log2.zan", "/db/log3.zan"}));
    EXPECT_EQ(reread.m_arrLogGroups, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_TRUE(app.user.messages.empty());
}

TEST_F(EditFileListsTest, CancelPutsBackTheListsOfBeforeTheDialog) {
    PlayDialog(false);
    EXPECT_FALSE(instance.EditFileLists());
    EXPECT_EQ(instance.m_arrDataFiles, (std::vector<std::string>{"/db/sys1.zan", "/db/usr1.zan"}));
    EXPECT_EQ(instance.m_arrLogFiles, (std::vector<std::string>{"/db/log1.zan", "/db/log2.zan"}));
    EXPECT_EQ(instance.m_arrLogGroups, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(instance.m_arrCtlFiles, (std::vector<std::string>{"/db/ctl1.zan"}));
    EXPECT_TRUE(app.user.messages.empty());
}

TEST_F(EditFileListsTest, OkWhoseWriteFailsIsNotOkAndSaysSo) {
    PlayDialog(true);
    // A copy is needed because the next assignment replaces the function held in filesDialog.
    const auto edit = app.user.filesDialog;
    // The disk fills while the dialog is open: the lists saved before it fit, the edited ones do
    // not.
    app.user.filesDialog = [this, edit](auto& data, auto& logs, auto& groups, auto& ctls) {
        const bool ok = edit(data, logs, groups, ctls);
        // Must follow the call to edit, which fills settingsWhileOpen. The limit is the size of
        // the file as saved before the dialog, so the longer edited lists exceed it.
        platformEnv.SetFreeSpace(settingsWhileOpen.size(), "qmtl.ini");
        return ok;
    };
    EXPECT_FALSE(instance.EditFileLists());
    platformEnv.SetFreeSpace(std::nullopt);
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgFileListsNotStored);
    EXPECT_EQ(app.user.messages[0].type, ui::kMbIconExclamation);
    EXPECT_EQ(app.user.messages[0].insertions,
              (std::vector<std::string>{app.settingsFile, std::strerror(ENOSPC)}));
    EXPECT_EQ(ReadAll(app.settingsFile), settingsWhileOpen) << "the file is as it was";
    EXPECT_EQ(instance.m_arrDataFiles,
              (std::vector<std::string>{"/db/sys1.zan", "/db/usr1.zan", "/db/new1.zan"}))
        << "the edited lists serve this run";
    EXPECT_EQ(instance.m_arrLogGroups, (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(EditFileListsTest, CancelAfterAFailedSaveGivesBackTheListsOfBefore) {
    const std::string old =
        "[TBLFILE]\n/older/d.zan=\n[LOGFILE]\n/older/l.zan=1\n[CTLFILE]\n/older/c.zan=\n";
    testsupport::WriteFile(app.settingsFile, old);
    PlayDialog(false);
    // The limit equals the 73 bytes already in the file. The lists from SetUp have two data files
    // and two log files against one of each here, so the save before the dialog fails.
    platformEnv.SetFreeSpace(old.size(), "qmtl.ini");
    EXPECT_FALSE(instance.EditFileLists());
    platformEnv.SetFreeSpace(std::nullopt);
    EXPECT_EQ(ReadAll(app.settingsFile), old);
    EXPECT_EQ(instance.m_arrDataFiles, (std::vector<std::string>{"/db/sys1.zan", "/db/usr1.zan"}))
        << "not the older lists the file still holds";
    EXPECT_EQ(instance.m_arrLogFiles, (std::vector<std::string>{"/db/log1.zan", "/db/log2.zan"}));
    EXPECT_EQ(instance.m_arrCtlFiles, (std::vector<std::string>{"/db/ctl1.zan"}));
    // The failed save is not reported when the user cancels.
    EXPECT_TRUE(app.user.messages.empty());
}

TEST_F(EditFileListsTest, CancelOfEmptiedListsBringsTheDefaultsWithMessage19) {
    // Only this list is emptied; its two default names start with the folder that SetUp put in
    // RDBMS73_CONTROL.
    instance.m_arrCtlFiles.clear();
    PlayDialog(false);
    EXPECT_FALSE(instance.EditFileLists());
    EXPECT_EQ(instance.m_arrCtlFiles,
              (std::vector<std::string>{folder.File("database") + "/ctl1zntr.zan",
                                        folder.File("database") + "/ctl2zntr.zan"}));
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, 19u);
}

}  // namespace
