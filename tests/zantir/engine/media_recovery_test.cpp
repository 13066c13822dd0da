/*
 * Damages a database's files on disk and checks that recovery brings back the committed rows, or
 * that the engine refuses with the right code. The usual path commits rows while switching logs,
 * shuts down, swaps data files for older copies or deletes them, then mounts, recovers and opens.
 * The row count after the open shows whether a commit was lost. A recovery that lacks a log
 * answers kNeedLog and waits, and a later request on the same instance offers a log or cancels.
 */
#include "media_recovery.h"

#include "engine_fixture.h"
#include "redo_log.h"

namespace zantir::testing {
namespace {

class MediaRecoveryTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The option has to be set before Create, so that the database is made with it.
        m_options.archiveLog = true;
        Create();
        ASSERT_EQ(StartOpen().code, 0);
        ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    }
    // Commits rows [from, to) with a log switch after every tenth.
    void AddRowsSwitching(int from, int to) {
        for (int i = from; i < to; i += 10) {
            // The cap keeps a short last batch inside the range: (0, 25) commits 0-9, 10-19 and
            // 20-24, with three switches, the last one after only five rows.
            AddRows(i, std::min(i + 10, to));
            ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
        }
    }
    void Copy(const std::string& from, const std::string& to) {
        // Without overwrite_existing the copy would fail whenever the target is there, which is
        // the normal case when a saved file is put back over the live one.
        fs::copy_file(Path(from), Path(to), fs::copy_options::overwrite_existing);
    }
    ErrorStack Recover(RecoverRequest::Kind kind, std::string logFile = {}) {
        // Only a LogFile request carries a path; the other kinds leave it empty.
        return m_instance->Recover({kind, logFile});
    }
    static bool Has(const ErrorStack& s, const std::string& prefix) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        for (const auto& l : s.lines)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

// Walks one instance from started to mounted to open and tries at each stage the statements that
// belong to another.
TEST_F(MediaRecoveryTest, StatementsRefusedInTheWrongState) {
    Shutdown();
    Start();
    EXPECT_EQ(Recover(RecoverRequest::Kind::Complete).code, err::kNotMounted);
    EXPECT_EQ(m_instance->CreateDataFile(Path("usr1zntr.zan")).code, err::kNotMounted);
    EXPECT_EQ(m_instance->BackupControlFile(Path("b.ctl"), true).code, err::kNotMounted);
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    EXPECT_EQ(m_instance->CreateControlFile({}).code, err::kAlreadyMounted);
    // LogFile and Cancel only answer a recovery that is already waiting for a log, and none has
    // been started here.
    EXPECT_EQ(Recover(RecoverRequest::Kind::LogFile, Path("log1zntr.zan")).code,
              err::kRecoveryNotStarted);
    EXPECT_EQ(Recover(RecoverRequest::Kind::Cancel).code, err::kRecoveryNotStarted);
    EXPECT_EQ(m_instance->CreateDataFile(Path("nofile.zan")).code, err::kUnknownFile);
    EXPECT_EQ(m_instance->CreateDataFile(Path("usr1zntr.zan")).code,
              err::kCreateFileError);  // a good file is there
    EXPECT_EQ(m_instance->TablespaceBackup("USERS", true).code, err::kNotOpen);
    // RESETLOGS is refused when no incomplete recovery came before it, and the refusal does no
    // harm: the plain open on the next line still works.
    EXPECT_EQ(m_instance->Open(true).code, err::kResetLogsNotValid);
    ASSERT_EQ(m_instance->Open(false).code, 0);
    EXPECT_EQ(Recover(RecoverRequest::Kind::Complete).code, err::kMustBeMountedNotOpen);
    EXPECT_EQ(m_instance->CreateDataFile(Path("usr1zntr.zan")).code, err::kMustBeMountedNotOpen);
    EXPECT_EQ(m_instance->TablespaceBackup("NOSUCH", true).code, err::kNoSuchTablespace);
    // The lower-case name gets kNotInBackup and not kNoSuchTablespace, so tablespace names are
    // matched without regard to case.
    EXPECT_EQ(m_instance->TablespaceBackup("users", false).code, err::kNotInBackup);
    // Even with reuse set, the path of a control file in use is not accepted as the target.
    EXPECT_EQ(m_instance->BackupControlFile(Path("ctl1zntr.zan"), true).code,
              err::kCreateFileError);
    // Succeeds without reuse, so the refused attempt before the mount left no file behind. From
    // here on b.ctl exists, and only the call with reuse may replace it.
    ASSERT_EQ(m_instance->BackupControlFile(Path("b.ctl"), false).code, 0);
    EXPECT_EQ(m_instance->BackupControlFile(Path("b.ctl"), false).code, err::kCreateFileError);
    EXPECT_EQ(m_instance->BackupControlFile(Path("b.ctl"), true).code, 0);
}

TEST_F(MediaRecoveryTest, ASecondBeginBackupIsRefusedAndLeavesBackupModeAsItWas) {
    // Zero stands for not found, which the assertion after the loop relies on.
    uint32_t number = 0;
    for (const auto& f : m_instance->DataFiles())
        if (f.tablespace == "USERS") number = f.number;
    ASSERT_NE(number, 0u);
    ASSERT_EQ(m_instance->TablespaceBackup("USERS", true).code, 0);

    ErrorStack again = m_instance->TablespaceBackup("users", true);
    EXPECT_EQ(again.code, err::kAlreadyInBackup);
    const std::string n = std::to_string(number);
    // The whole list is compared, so an extra or a missing line fails as well as a wrong text.
    EXPECT_EQ(again.lines,
              (std::vector<std::string>{
                  "ZAN-01146: cannot start online backup - file " + n + " is already in backup",
                  "ZAN-01110: data file " + n + ": '" + Path("usr1zntr.zan") + "'"}));

    // Other tablespaces are not held up by it.
    EXPECT_EQ(m_instance->TablespaceBackup("SYSTEM", true).code, 0);
    EXPECT_EQ(m_instance->TablespaceBackup("SYSTEM", false).code, 0);
    // The first backup's mode is still on, and one END ends it.
    EXPECT_EQ(m_instance->TablespaceBackup("USERS", false).code, 0);
    EXPECT_EQ(m_instance->TablespaceBackup("USERS", false).code, err::kNotInBackup);
    EXPECT_EQ(m_instance->TablespaceBackup("USERS", true).code, 0);
}

TEST_F(MediaRecoveryTest, ARestoredFileTakesOnlyTheChangesAfterItsOwnCheckpoint) {
    AddRows(0, 5);
    Shutdown();
    // Copied after a shutdown, so the saved file holds the first five rows and a settled
    // checkpoint.
    Copy("usr1zntr.zan", "usr1.saved");
    ASSERT_EQ(StartOpen().code, 0);
    AddRowsSwitching(5, 45);
    // These rows get no switch of their own, so recovery has to go on from the archived logs into
    // the online one to reach them.
    AddRows(45, 50);
    Shutdown();
    Copy("usr1.saved", "usr1zntr.zan");
    Start();
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    ErrorStack s = m_instance->Open(false);
    ASSERT_EQ(s.code, err::kNeedsMediaRecovery);
    // Recovery starts here from an instance that has not tried to open. The long log test below
    // covers the other way, recovering on the same instance after the refused open.
    m_instance = std::make_unique<Instance>(Params());
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    ASSERT_EQ(Recover(RecoverRequest::Kind::Complete).code, 0);
    ASSERT_EQ(m_instance->Open(false).code, 0);
    // Five rows from the saved file, 40 from the switched logs and five from the last online log.
    EXPECT_EQ(CountRows(), 50);
}

TEST_F(MediaRecoveryTest, AMissingArchivedLogIsAskedForAndTheLogOfferedIsChecked) {
    AddRows(0, 5);
    Shutdown();
    Copy("usr1zntr.zan", "usr1.saved");
    ASSERT_EQ(StartOpen().code, 0);
    AddRowsSwitching(5, 45);
    Shutdown();
    // Moved and not deleted, because the same log is offered under its new name at the end.
    fs::rename(Path("arch/arch2.zan"), Path("arch2.moved"));
    Copy("usr1.saved", "usr1zntr.zan");
    Start();
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    ErrorStack s = Recover(RecoverRequest::Kind::Complete);
    // This is a pause and not an end: the recovery stays active and waits for a LogFile request.
    ASSERT_EQ(s.code, err::kNeedLog);
    EXPECT_TRUE(Has(s, "ZAN-00289: suggestion : '" + Path("arch/arch2.zan") + "'"));
    EXPECT_TRUE(Has(s, "ZAN-00308: cannot open archived log '" + Path("arch/arch2.zan") + "'"));
    struct Offer {
        std::string path;
        uint16_t marker;
    };
    // One offer for each way to be wrong: no such file, a file that is not a redo log, and a real
    // log with sequence 3 where 2 is wanted.
    const Offer offers[] = {
        {Path("nothere.zan"), err::kCannotOpenArchived},
        {Path("sys1zntr.zan"), err::kNoRedo},
        {Path("arch/arch3.zan"), err::kWrongSequence},
    };
    for (const auto& o : offers) {
        s = Recover(RecoverRequest::Kind::LogFile, o.path);
        EXPECT_EQ(s.code, err::kNeedLog) << o.path;
        // The first ten characters are the code with its colon, such as "ZAN-00308:", so the check
        // does not depend on the message text.
        EXPECT_TRUE(Has(s, FormatZanLine(o.marker, "").substr(0, 10))) << o.path;
        // The request is repeated after a bad offer, which is why the loop can make the next one
        // without starting over.
        EXPECT_TRUE(Has(s, "ZAN-00280: change ")) << o.path;
    }
    // The right one lets the recovery go on through the rest by itself.
    EXPECT_EQ(Recover(RecoverRequest::Kind::LogFile, Path("arch2.moved")).code, 0);
    ASSERT_EQ(m_instance->Open(false).code, 0);
    EXPECT_EQ(CountRows(), 45);
}

TEST_F(MediaRecoveryTest, ResetLogsStartsANewIncarnationThatArchivesUnderItsOwnHeader) {
    AddRowsSwitching(0, 20);
    ASSERT_EQ(m_instance->Checkpoint().code, 0);
    Shutdown();
    Start();
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    // UntilCancel applies the logs it finds and stops to ask for the next. Cancel then ends it,
    // and from that point only an open with RESETLOGS is accepted.
    ASSERT_EQ(Recover(RecoverRequest::Kind::UntilCancel).code, err::kNeedLog);
    ASSERT_EQ(Recover(RecoverRequest::Kind::Cancel).code, 0);
    EXPECT_EQ(m_instance->Open(false).code, err::kMustUseResetLogs);
    // A reset cut off after the data files moved on is simply asked for again.
    // A folder where the member goes keeps it from being replaced.
    fs::rename(Path("log2zntr.zan"), Path("log2zntr.kept"));
    fs::create_directory(Path("log2zntr.zan"));
    EXPECT_EQ(m_instance->Open(true).code, err::kLogGroupOpen);
    fs::remove(Path("log2zntr.zan"));
    fs::rename(Path("log2zntr.kept"), Path("log2zntr.zan"));
    ASSERT_EQ(m_instance->Open(true).code, 0);
    // The open was tried twice, but the attempt that failed is not counted as a reset of its own.
    EXPECT_EQ(m_instance->Database().resetLogsCount, 1u);
    EXPECT_EQ(CountRows(), 20);
    // Numbering starts over: the current group has sequence 1, and a group not yet used has 0.
    for (const auto& g : m_instance->LogGroups())
        EXPECT_EQ(g.sequence, g.status == "CURRENT" ? 1u : 0u) << g.group;
    AddRows(20, 25);
    // The log switched out here carries sequence 1 again, and the restart that follows must not be
    // confused by the logs from before the reset.
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
    Shutdown();
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), 25);
}

TEST_F(MediaRecoveryTest, CreateDataFileIsFilledFromEveryLogSinceTheFileWasMade) {
    AddRowsSwitching(0, 40);
    AddRows(40, 43);
    Shutdown();
    fs::remove(Path("usr1zntr.zan"));
    Start();
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    ErrorStack s = Recover(RecoverRequest::Kind::Complete);
    // A missing data file ends the recovery at once, unlike a missing log, so there is nothing to
    // answer and a new Complete request is needed later.
    ASSERT_EQ(s.code, err::kRecoveryCanceled);
    EXPECT_TRUE(Has(s, "ZAN-01157: "));
    EXPECT_TRUE(Has(s, "ZAN-01110: data file 3: '" + Path("usr1zntr.zan") + "'"));
    // Accepted now because no good file is in the way. The new file holds no rows, so all 43 must
    // come from redo: 40 from switched logs and three from the last one.
    ASSERT_EQ(m_instance->CreateDataFile(Path("usr1zntr.zan")).code, 0);
    ASSERT_EQ(Recover(RecoverRequest::Kind::Complete).code, 0);
    ASSERT_EQ(m_instance->Open(false).code, 0);
    EXPECT_EQ(CountRows(), 43);
}

TEST_F(MediaRecoveryTest, CreateControlFileTakesTheFilesAsTheyAre) {
    AddRowsSwitching(0, 25);
    // Abort leaves the files as a crash would, so the new control file has to be made for files
    // that were never closed.
    m_instance->Abort();
    for (const auto& c : m_options.controlFiles) fs::remove(c);
    ControlFileLayout layout;
    layout.reuse = true;
    layout.dbName = "zantir";
    for (const auto& f : m_options.dataFiles) layout.dataFiles.push_back(f.path);
    for (const auto& g : m_options.logGroups) layout.logGroups.push_back({g.group, g.members, 0});
    layout.archiveLog = true;
    Start();
    // Must be called before any mount, since a mounted instance answers kAlreadyMounted. On
    // success it leaves the instance mounted, ready for recovery.
    ASSERT_EQ(m_instance->CreateControlFile(layout).code, 0);
    EXPECT_EQ(m_instance->State(), InstanceState::Mounted);
    EXPECT_EQ(m_instance->LogMode(), "ARCHIVELOG");
    ASSERT_EQ(Recover(RecoverRequest::Kind::Complete).code, 0);  // the crash, replayed
    ASSERT_EQ(m_instance->Open(false).code, 0);
    EXPECT_EQ(CountRows(), 25);
    EXPECT_EQ(m_instance->DataFiles().size(), m_options.dataFiles.size());
}

}  // namespace
}  // namespace zantir::testing

namespace zantir::testing {
namespace {

TEST_F(MediaRecoveryTest, FilesLeftHalfRecoveredAreNeitherOpenedNorReset) {
    AddRows(0, 5);
    Shutdown();
    const std::vector<std::string> files = {"sys1zntr.zan", "rbs1zntr.zan", "usr1zntr.zan",
                                            "tmp1zntr.zan"};
    for (const auto& f : files) Copy(f, f + ".saved");
    ASSERT_EQ(StartOpen().code, 0);
    AddRowsSwitching(5, 30);
    Shutdown();
    // A recovery that writes its first blocks and is then abandoned.
    auto abandonedRecovery = [&](const std::vector<std::string>& names) {
        // The run lives only inside the lambda and is dropped after one log with no call to finish
        // it, which is what leaves the files half recovered.
        RecoveryRun run(0);
        for (const auto& name : names) {
            Copy(name + ".saved", name);
            File f;
            ASSERT_EQ(f.Open(Path(name), true), 0);
            std::vector<uint8_t> head(kBlockSize);
            FileHeader h;
            ASSERT_EQ(f.ReadAt(0, head), 0);
            ASSERT_TRUE(DecodeHeader(head, &h));
            // File numbers count from 1 and the vector from 0, so file 3 is entry 2.
            const auto& d = m_options.dataFiles[h.fileNumber - 1];
            run.AddFile({h.fileNumber, d.path, d.tablespace, d.sizeBlocks, h.checkpointScn, 1}, h,
                        std::move(f));
        }
        LogContents log;
        int error = 0;
        ASSERT_EQ(ReadLogFile(Path("arch/arch1.zan"), &log, &error), LogRead::Ok);
        ASSERT_EQ(run.Apply(log).code, 0);
    };

    abandonedRecovery({"usr1zntr.zan"});
    Start();
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    EXPECT_EQ(m_instance->Open(false).code, err::kNeedsMediaRecovery);
    m_instance = std::make_unique<Instance>(Params());
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    ASSERT_EQ(Recover(RecoverRequest::Kind::Complete).code, 0);
    ASSERT_EQ(m_instance->Open(false).code, 0);
    EXPECT_EQ(CountRows(), 30);
    Shutdown();

    // Every file restored to the same point and half recovered: their
    // checkpoints agree, but RESETLOGS must not open them.
    for (const auto& f : files) Copy(f + ".saved", f);
    Start();
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    // Beginning an incomplete recovery first matters: in the first test RESETLOGS without one is
    // refused with kResetLogsNotValid, which would hide the check wanted here.
    ASSERT_EQ(Recover(RecoverRequest::Kind::UntilCancel).code, err::kNeedLog);
    m_instance->Abort();
    abandonedRecovery(files);
    m_instance = std::make_unique<Instance>(Params());
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    // Refused because of the state of the files themselves. Running the recovery through to Cancel
    // lifts the refusal.
    EXPECT_EQ(m_instance->Open(true).code, err::kNeedsMoreRecovery);
    ASSERT_EQ(Recover(RecoverRequest::Kind::UntilCancel).code, err::kNeedLog);
    ASSERT_EQ(Recover(RecoverRequest::Kind::Cancel).code, 0);
    ASSERT_EQ(m_instance->Open(true).code, 0);
    // Rows 5 to 29 were all followed by a switch, so cancelling at the first log that is not
    // archived loses none.
    EXPECT_EQ(CountRows(), 30);
}

// The log read grows its room as it goes (first 8 MiB, then doubling); a
// recovery through a longer online log must still reach its last commit.
class LongLogRecoveryTest : public EngineTest {};

TEST_F(LongLogRecoveryTest, RecoveryReadsAnOnlineLogLongerThan8MiBToItsEnd) {
    // 9 MiB leaves room for the 8.25 MiB written below, so the redo can stay in one log and still
    // pass the 8 MiB mark.
    constexpr uint64_t kLogBytes = 9u << 20;
    m_options.archiveLog = true;
    m_options.dataFiles[2].sizeBlocks = 2600;  // USERS: room for the rows below
    m_options.logGroups = {{1, {Path("log1zntr.zan")}, kLogBytes},
                           {2, {Path("log2zntr.zan")}, kLogBytes}};
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_NO_FATAL_FAILURE(CreateLongRowTable());
    Shutdown();
    fs::copy_file(Path("usr1zntr.zan"), Path("usr1.saved"));

    ASSERT_EQ(StartOpen().code, 0);
    long rows = 0;
    // 33 << 18 is 8,650,752 bytes. The macro stops the test if the helper fails, since a fatal
    // failure inside it returns only from the helper.
    ASSERT_NO_FATAL_FAILURE(FillRedo(33u << 18, 100, &rows));  // 8.25 MiB
    std::string current;
    for (const auto& g : m_instance->LogGroups())
        if (g.status == "CURRENT") current = g.group == 1 ? "log1zntr.zan" : "log2zntr.zan";
    Shutdown();

    // The whole redo since the backup stands in one online log.
    LogReader log;
    int error = 0;
    ASSERT_EQ(log.Open(Path(current), &error), LogRead::Ok);
    // Guards the premise: if the redo had been split by a switch, the test could pass without
    // reading past 8 MiB.
    ASSERT_GT(log.EndOffset(), 8u << 20);

    fs::copy_file(Path("usr1.saved"), Path("usr1zntr.zan"), fs::copy_options::overwrite_existing);
    Start();
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    ASSERT_EQ(m_instance->Open(false).code, err::kNeedsMediaRecovery);
    // Runs on the instance whose open was just refused, which is therefore still mounted.
    ErrorStack s = m_instance->Recover({RecoverRequest::Kind::Complete, {}});
    ASSERT_EQ(s.code, 0) << (s.lines.empty() ? "" : s.lines[0]);
    ASSERT_EQ(m_instance->Open(false).code, 0);
    EXPECT_EQ(CountRows(), rows);
}

}  // namespace
}  // namespace zantir::testing
