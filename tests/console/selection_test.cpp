// The backup selections on a terminal: a folder's backups newest first under
// the kind's catalog rule, Enter taking the newest, another folder or
// re-creation chosen by command, cancel; an unattended run taking the
// backup and the source the options name, and nothing when they name none.
#include <gtest/gtest.h>

#include <filesystem>

#include "console/console_recovery_ports.h"
#include "tests/console/terminal_pair.h"
#include "tests/support/temp_folder.h"

namespace {

using consoletest::TerminalPair;
using consoletest::UsTexts;

// No tape drive opens: the selections offer folders only.
std::unique_ptr<platform::TapeDevice> NoDrive(std::string_view, uint32_t& error) {
    error = 2;
    return nullptr;
}

std::string Expand(std::string text, const std::string& folder) {
    for (std::size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at))
        text.replace(at, 1, folder);
    return text;
}

// Two backup folders: "a" with three backups of usr1 out of date order, "b" with one.
class SelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(folder.File("a"));
        std::filesystem::create_directory(folder.File("b"));
        for (const char* name : {"a/U1", "a/U2", "a/U3", "b/U9"}) folder.Write(name, name);
        folder.Write("a/vsbackup.ini", Expand(R"([BACKUP]
B1=FULL 2026-5-28,14:3:0 monday
B2=TBLS 2026-12-1,9:0:0 newest
B3=FULL 2026-6-2,0:0:0 june
B4=CNTL 2026-12-9,0:0:0 control files only
[B1]
/db/usr1.zan=$/U1
[B2]
/db/usr1.zan=$/U2
[B3]
/db/usr1.zan=$/U3
[B4]
/db/ctl1.zan=$/U1
)",
                                              folder.File("a")));
        folder.Write("b/vsbackup.ini", Expand(R"([BACKUP]
B1=TBLS 2025-1-1,0:0:0 other folder
[B1]
/db/usr1.zan=$/U9
)",
                                              folder.File("b")));
    }

    // Runs the data-file selection of /db/usr1.zan preset on folder a with typed input.
    bool Choose(const std::string& typed, recovery::TblsBackupChoice& choice,
                const console::Answers& answers = {}) {
        TerminalPair pair(false);
        console::ConsoleContext context{pair.Terminal(), UsTexts(), answers};
        console::ConsoleRecoveryPorts ports(context, state);
        ports.SetTapeOpener(NoDrive);
        pair.Type(typed);
        pair.EndInput();
        choice.m_strFileName = "/db/usr1.zan";
        choice.m_strFolder = folder.File("a");
        choice.m_source = recovery::BackupSource::kFolder;
        const bool ok = ports.ChooseDataFileBackup(nullptr, choice);
        shown = pair.Shown();
        return ok;
    }

    testsupport::TempFolder folder;
    recovery::RunState state;
    std::string shown;
};

TEST_F(SelectionTest, TheListIsNewestFirstAndEnterTakesTheNewest) {
    recovery::TblsBackupChoice choice;
    ASSERT_TRUE(Choose("\n", choice));
    EXPECT_EQ(choice.m_source, recovery::BackupSource::kFolder);
    EXPECT_EQ(choice.m_strSavedCopy, folder.File("a/U2"));
    EXPECT_EQ(choice.m_backup.date, "2026-12-1,9:0:0 newest");
    const std::size_t first = shown.find("  1  2026-12-1,9:0:0 newest  <latest backup>");
    const std::size_t second = shown.find("  2  2026-6-2,0:0:0 june");
    const std::size_t third = shown.find("  3  2026-5-28,14:3:0 monday");
    EXPECT_NE(first, std::string::npos) << shown;
    EXPECT_LT(first, second) << shown;
    EXPECT_LT(second, third) << shown;
    // The control-file backup holds no copy of the data file: not offered.
    EXPECT_EQ(shown.find("control files only"), std::string::npos) << shown;
}

TEST_F(SelectionTest, CommandsChooseALineAnotherFolderReCreationOrCancel) {
    struct Case {
        std::string typed;
        bool ok;
        recovery::BackupSource source;
        std::string savedCopy;
    };
    const Case cases[] = {
        {"3\n", true, recovery::BackupSource::kFolder, folder.File("a/U1")},
        {"9\n2\n", true, recovery::BackupSource::kFolder,
         folder.File("a/U3")},  // no line 9: asked again
        {"f " + folder.File("b") + "\n\n", true, recovery::BackupSource::kFolder,
         folder.File("b/U9")},
        {"f /nowhere\nc\n", false, recovery::BackupSource::kFolder, ""},
        {"r\n", true, recovery::BackupSource::kRecreate, ""},
        {"t\nc\n", false, recovery::BackupSource::kFolder,
         ""},  // no drive: not understood, then cancel
        {"c\n", false, recovery::BackupSource::kFolder, ""},
        {"", false, recovery::BackupSource::kFolder, ""},  // the input ends
    };
    for (const Case& c : cases) {
        recovery::TblsBackupChoice choice;
        EXPECT_EQ(Choose(c.typed, choice), c.ok) << c.typed << shown;
        if (!c.ok) continue;
        EXPECT_EQ(choice.m_source, c.source) << c.typed;
        EXPECT_EQ(choice.m_strSavedCopy, c.savedCopy) << c.typed;
    }
}

TEST_F(SelectionTest, AnUnattendedRunTakesWhatTheOptionsName) {
    struct Case {
        const char* backup;
        console::BackupFrom from;
        std::string fromValue;
        bool ok;
        recovery::BackupSource source;
        std::string savedCopy;
    };
    const Case cases[] = {
        {"newest", console::BackupFrom::kPreset, "", true, recovery::BackupSource::kFolder,
         folder.File("a/U2")},
        {"2026-6-2,0:0:0", console::BackupFrom::kPreset, "", true, recovery::BackupSource::kFolder,
         folder.File("a/U3")},
        {"2026-06-02,00:00:00", console::BackupFrom::kPreset, "", true,
         recovery::BackupSource::kFolder, folder.File("a/U3")},
        {"2026-6-3,0:0:0", console::BackupFrom::kPreset, "", false, recovery::BackupSource::kTape,
         ""},
        {"newest", console::BackupFrom::kFolder, folder.File("b"), true,
         recovery::BackupSource::kFolder, folder.File("b/U9")},
        {"newest", console::BackupFrom::kFolder, "/nowhere", false, recovery::BackupSource::kTape,
         ""},
        {"newest", console::BackupFrom::kRecreate, "", true, recovery::BackupSource::kRecreate, ""},
        {"newest", console::BackupFrom::kTape, "TAPE0", false, recovery::BackupSource::kTape,
         ""},  // no drive opens
    };
    for (const Case& c : cases) {
        console::Answers answers;
        answers.unattended = true;
        answers.backup = c.backup;
        answers.from = c.from;
        answers.fromValue = c.fromValue;
        recovery::TblsBackupChoice choice;
        // Nothing typed is read: the options answer.
        EXPECT_EQ(Choose("c\n", choice, answers), c.ok) << c.backup << " " << c.fromValue << shown;
        if (!c.ok) continue;
        EXPECT_EQ(choice.m_source, c.source) << c.backup;
        EXPECT_EQ(choice.m_strSavedCopy, c.savedCopy) << c.backup;
    }
}

}  // namespace

namespace {

TEST_F(SelectionTest, ABackupFoundDamagedIsMarkedAndPassedOver) {
    state.damagedBackups.push_back({folder.File("a") + "  ", "2026-12-1,9:0:0"});
    recovery::TblsBackupChoice choice;
    ASSERT_TRUE(Choose("\n", choice));
    EXPECT_NE(shown.find("  1  2026-12-1,9:0:0 newest (damaged)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Enter takes 2"), std::string::npos) << shown;
    EXPECT_EQ(choice.m_strSavedCopy, folder.File("a/U3"));
    EXPECT_EQ(choice.m_backup.location, folder.File("a"));
    EXPECT_EQ(choice.m_backup.date, "2026-6-2,0:0:0 june");
    // Chosen by number, the damaged one is still there to take.
    ASSERT_TRUE(Choose("1\n", choice));
    EXPECT_EQ(choice.m_strSavedCopy, folder.File("a/U2"));
    // Unattended, newest is the newest that is not damaged.
    console::Answers answers;
    answers.unattended = true;
    ASSERT_TRUE(Choose("", choice, answers));
    EXPECT_EQ(choice.m_strSavedCopy, folder.File("a/U3"));
}

}  // namespace
