/*
 * Checks that filled redo logs are copied to the archive folder when the instance switches logs,
 * and that the database recovers afterwards. The tests set options first, since Create builds the
 * database from them, then open the instance, add rows and switch. Archives are named by log
 * sequence, while the groups are reused in turn, so sequences 1 and 3 both live in the first
 * group. Several tests end with Abort and a new start, where the row count shows whether any
 * committed work was lost.
 */
#include <algorithm>

#include "engine_fixture.h"
#include "redo_log.h"

namespace zantir::testing {
namespace {

using ArchiveTest = EngineTest;

TEST_F(ArchiveTest, SwitchesArchiveFilledLogsByName) {
    m_options.archiveLog = true;
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(m_instance->LogMode(), "ARCHIVELOG");
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    AddRows(0, 5);
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
    AddRows(5, 10);
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
    EXPECT_TRUE(fs::exists(m_root / "arch" / "arch1.zan"));
    EXPECT_TRUE(fs::exists(m_root / "arch" / "arch2.zan"));
    // Sequence 3 is the log now being written, so it has no archive yet.
    EXPECT_FALSE(fs::exists(m_root / "arch" / "arch3.zan"));
    auto groups = m_instance->LogGroups();
    EXPECT_TRUE(groups[1].archived);  // sequence 2, switched out
    EXPECT_EQ(groups[0].status, "CURRENT");
    EXPECT_EQ(groups[0].sequence, 3u);
    // An archive is the log up to its last record, not the whole file.
    EXPECT_LT(fs::file_size(m_root / "arch" / "arch1.zan"),
              fs::file_size(m_options.logGroups[0].members[0]));
    AddRows(10, 1500);  // fills logs: switches archive on their own
    const auto archives =
        std::distance(fs::directory_iterator(m_root / "arch"), fs::directory_iterator{});
    // More than three files prove that logs were archived beyond the two switches made by hand.
    EXPECT_GT(archives, 3);
    // Abort skips the orderly shutdown, so the next open has to recover the rows, counted from 0
    // to 1499.
    m_instance->Abort();
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), 1500);
}

TEST_F(ArchiveTest, NoArchivesWithoutArchiveLogMode) {
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
    // The second switch brings the first group round again, so both logs have been left once
    // without an archive.
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
    EXPECT_TRUE(fs::is_empty(m_root / "arch"));
    EXPECT_FALSE(m_instance->LogGroups()[0].archived);
}

TEST_F(ArchiveTest, LogModeChangesAreKept) {
    Create();
    Start();
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    // The mode is set between Mount and Open, and the switch after opening must already obey it.
    ASSERT_EQ(m_instance->SetLogMode(true).code, 0);
    ASSERT_EQ(m_instance->Open(false).code, 0);
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
    EXPECT_TRUE(fs::exists(m_root / "arch" / "arch1.zan"));
    Shutdown();
    Start();
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    EXPECT_EQ(m_instance->LogMode(), "ARCHIVELOG");
    ASSERT_EQ(m_instance->SetLogMode(false).code, 0);
    // Mounting again has to show the mode that was stored, even though the database was not opened
    // in between.
    ASSERT_EQ(m_instance->Dismount().code, 0);
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    EXPECT_EQ(m_instance->LogMode(), "NOARCHIVELOG");
}

TEST_F(ArchiveTest, AFailedArchiveKeepsTheCurrentLog) {
    m_options.archiveLog = true;
    Create();
    // Without its folder the archive cannot be created, which makes the switch fail.
    fs::remove_all(m_root / "arch");
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    ErrorStack s = m_instance->SwitchLogfile();
    EXPECT_EQ(s.code, err::kArchiverError);
    // Stops the test before the third line is read from a shorter stack.
    ASSERT_GE(s.lines.size(), 3u);
    EXPECT_EQ(s.lines[2], "ZAN-00270: error creating archive log '" +
                              (m_root / "arch" / "arch1.zan").string() + "'");
    EXPECT_EQ(m_instance->LogGroups()[0].status, "CURRENT");
    AddRows(0, 3);  // the current log still takes commits
    fs::create_directories(m_root / "arch");
    // The retry writes arch1 and not arch2: the failed switch used up no sequence number.
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
    EXPECT_TRUE(fs::exists(m_root / "arch" / "arch1.zan"));
    EXPECT_EQ(CountRows(), 3);
}

}  // namespace
}  // namespace zantir::testing

namespace zantir::testing {
namespace {

TEST_F(ArchiveTest, AMemberLostWhileOpenIsStillArchivedAndRebuiltAtItsNextUse) {
    m_options.archiveLog = true;
    // Gives each group a second member beside the first, under the same name with ".b" added.
    for (auto& g : m_options.logGroups) g.members = {g.members[0], g.members[0] + ".b"};
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    AddRows(0, 5);
    // Both members go, so no intact copy is left under either name when the switch has to archive
    // the group.
    fs::remove(m_options.logGroups[0].members[0]);
    fs::remove(m_options.logGroups[0].members[1]);
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
    EXPECT_TRUE(fs::exists(m_root / "arch" / "arch1.zan"));
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);  // group 1 again: its members are written anew
    EXPECT_TRUE(fs::exists(m_options.logGroups[0].members[0]));
    EXPECT_TRUE(fs::exists(m_options.logGroups[0].members[1]));
    // These rows go into the group just written anew, so the count of 8 after the abort depends on
    // its new members being usable.
    AddRows(5, 8);
    m_instance->Abort();
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), 8);
}

}  // namespace
}  // namespace zantir::testing

namespace zantir::testing {
namespace {

// A log holding more than the archiver copies at a time comes out whole: the
// records as the log holds them, behind the header that closes it.
TEST_F(ArchiveTest, ALongLogIsArchivedWhole) {
    m_options.archiveLog = true;
    m_options.dataFiles[2].sizeBlocks = 1200;  // USERS: room for the rows below
    // Each log has 6 MiB, so the 2.5 MiB of redo made below fit into the first one without a
    // switch.
    m_options.logGroups = {{1, {Path("log1zntr.zan")}, 6u << 20},
                           {2, {Path("log2zntr.zan")}, 6u << 20}};
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_NO_FATAL_FAILURE(CreateLongRowTable());
    long rows = 0;
    ASSERT_NO_FATAL_FAILURE(FillRedo(5u << 19, 50, &rows));  // 2.5 MiB
    // If a switch had already happened, arch1 would not hold all the redo written above.
    ASSERT_EQ(m_instance->LogGroups()[0].status, "CURRENT");
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
    const std::vector<char> archive = ReadBytes(m_root / "arch" / "arch1.zan");
    const std::vector<char> online = ReadBytes(Path("log1zntr.zan"));
    ASSERT_GT(archive.size(), 2u << 20);
    // The archive may be shorter than the log but not longer; the comparison below reads as many
    // bytes from the log as the archive has.
    ASSERT_LE(archive.size(), online.size());
    // The first block is left out because it holds the header, which may differ between the two
    // files.
    EXPECT_TRUE(
        std::equal(archive.begin() + kBlockSize, archive.end(), online.begin() + kBlockSize));

    LogContents archived, current;
    int error = 0;
    ASSERT_EQ(ReadLogFile((m_root / "arch" / "arch1.zan").string(), &archived, &error),
              LogRead::Ok);
    ASSERT_EQ(ReadLogFile(Path("log1zntr.zan"), &current, &error), LogRead::Ok);
    EXPECT_EQ(archived.records.size(), current.records.size());
    // The records must reach exactly to the end of the file, with no unused tail copied along.
    EXPECT_EQ(archived.endOffset, archive.size());
    // A closed log names the SCN that follows it, which has to lie above that of its last record.
    EXPECT_GT(archived.header.nextScn, archived.records.back().scn);
    m_instance->Abort();
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), rows);
}

}  // namespace
}  // namespace zantir::testing
