// A log whose records are damaged before its end: open and recovery refuse
// it, naming the member, instead of replaying up to the damage and going on
// without the commits after it. Only a torn last record ends replay quietly.
#include "engine_fixture.h"

namespace zantir::testing {
namespace {

constexpr int kRows = 20;

class LogDamageTest : public EngineTest {
  protected:
    // Table T and kRows single-row commits, living only in the redo of log 1.
    void CommitAndCrash() {
        ASSERT_EQ(StartOpen().code, 0);
        ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
        AddRows(0, kRows);
        m_instance->Abort();
        m_instance.reset();
    }
    std::string Log1() const { return m_options.logGroups[0].members[0]; }
    static std::vector<std::string> Refusal(int group, const std::string& member) {
        return {"ZAN-00313: open failed for members of log group " + std::to_string(group) +
                    " of thread 1",
                "ZAN-00312: online log " + std::to_string(group) + " thread 1: '" + member + "'"};
    }
    static void Flip(const std::string& path, size_t offset) {
        std::vector<char> bytes = ReadBytes(path);
        ASSERT_LT(offset, bytes.size());
        bytes[offset] ^= 0x20;
        WriteBytes(path, bytes);
    }
};

struct RecordDamage {
    const char* name;
    int record;     // index into the log's records; -1 the last
    size_t offset;  // of the flipped byte in the record
    bool tornTail;  // the record is cut short instead, as a write that never returned
    long rows;      // rows after the open; -1 the open is refused
};

TEST_F(LogDamageTest, ARecordDamagedBeforeTheEndRefusesTheOpen) {
    // Record 0 creates the table; record i (1..kRows) adds row i - 1.
    const RecordDamage kCases[] = {
        {"first record", 0, 40, false, -1},
        {"eleventh record", 10, 30, false, -1},
        {"length of the eleventh record", 10, 1, false, -1},
        {"checksum of the eleventh record", 10, 5, false, -1},
        {"sequence of the eleventh record", 10, 8, false, -1},
        {"last but one record", kRows - 1, 30, false, -1},
        {"torn last record", -1, 0, true, kRows - 1},
    };
    Create();
    CommitAndCrash();
    const auto saved = ReadBytes(Log1());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Log1(), saved);
        const std::vector<size_t> starts = RecordStarts(Log1());
        ASSERT_EQ(starts.size(), static_cast<size_t>(kRows + 1));
        const size_t record = c.record < 0 ? starts.size() - 1 : static_cast<size_t>(c.record);
        if (c.tornTail) {
            // The second half of the record never reached the disk.
            const size_t length = 24 + size_t{static_cast<uint8_t>(saved[starts[record]])} +
                                  256 * size_t{static_cast<uint8_t>(saved[starts[record] + 1])};
            Smear(Log1(), starts[record] + length / 2, length - length / 2, '\0');
        } else {
            Flip(Log1(), starts[record] + c.offset);
        }
        ErrorStack s = StartOpen();
        if (c.rows < 0) {
            EXPECT_EQ(s.code, err::kLogGroupOpen);
            EXPECT_EQ(s.lines, Refusal(1, Log1()));
            EXPECT_NE(m_instance->State(), InstanceState::Open);
        } else {
            ASSERT_EQ(s.code, 0) << (s.lines.empty() ? "" : s.lines[0]);
            EXPECT_EQ(CountRows(), c.rows);
        }
        m_instance->Abort();
    }
}

TEST_F(LogDamageTest, ADamagedMemberIsRebuiltFromAGoodOne) {
    m_options.logGroups[0].members.push_back(Path("log1bzntr.zan"));
    m_options.logGroups[1].members.push_back(Path("log2bzntr.zan"));
    Create();
    CommitAndCrash();
    Flip(Log1(), RecordStarts(Log1()).at(11) + 30);
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), kRows);
    EXPECT_EQ(ReadBytes(Log1()), ReadBytes(Path("log1bzntr.zan")));
}

TEST_F(LogDamageTest, CrashRecoveryByRecoverRefusesTheLogToo) {
    Create();
    CommitAndCrash();
    Flip(Log1(), RecordStarts(Log1()).at(11) + 30);
    Start();
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    ErrorStack s = m_instance->Recover({RecoverRequest::Kind::Complete, {}});
    EXPECT_EQ(s.code, err::kRecoveryCanceled);
    ASSERT_EQ(s.lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(s.lines.begin() + 1, s.lines.end()), Refusal(1, Log1()));
}

TEST_F(LogDamageTest, MediaRecoveryThroughADamagedOnlineLogStopsThere) {
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    Shutdown();
    fs::copy_file(Path("usr1zntr.zan"), Path("usr1.saved"));
    ASSERT_EQ(StartOpen().code, 0);
    AddRows(0, kRows);
    Shutdown();
    fs::copy_file(Path("usr1.saved"), Path("usr1zntr.zan"), fs::copy_options::overwrite_existing);
    Flip(Log1(), RecordStarts(Log1()).at(11) + 30);
    Start();
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    ASSERT_EQ(m_instance->Open(false).code, err::kNeedsMediaRecovery);
    ErrorStack s = m_instance->Recover({RecoverRequest::Kind::Complete, {}});
    EXPECT_EQ(s.code, err::kRecoveryCanceled);
    EXPECT_EQ(s.lines,
              (std::vector<std::string>{"ZAN-00283: recovery session canceled due to errors",
                                        "ZAN-00312: online log 1 thread 1: '" + Log1() + "'"}));
    EXPECT_EQ(m_instance->Open(false).code, err::kNeedsMediaRecovery);
}

TEST_F(LogDamageTest, ADamagedArchivedLogIsAskedForAgain) {
    m_options.archiveLog = true;
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    ASSERT_EQ(m_instance->Checkpoint().code, 0);
    fs::copy_file(Path("usr1zntr.zan"), Path("usr1.saved"));
    AddRows(0, kRows);
    // Two switches: sequence 1 is left only in its archive.
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
    Shutdown();
    const std::string archived = Path("arch/arch1.zan");
    Flip(archived, RecordStarts(archived).at(11) + 30);
    fs::copy_file(Path("usr1.saved"), Path("usr1zntr.zan"), fs::copy_options::overwrite_existing);
    Start();
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    const std::string unusable = "ZAN-00308: cannot open archived log '" + archived + "'";
    ErrorStack s = m_instance->Recover({RecoverRequest::Kind::Complete, {}});
    EXPECT_EQ(s.code, err::kNeedLog);
    EXPECT_EQ(s.lines.back(), unusable);
    s = m_instance->Recover({RecoverRequest::Kind::LogFile, archived});
    EXPECT_EQ(s.code, err::kNeedLog);
    EXPECT_EQ(s.lines.back(), unusable);
}

// An archived log is read once, its records applied as they pass their
// checks: damage in its middle is found after the records before it were
// applied. Those are what every good copy of the log begins with, so a good
// copy named next brings every row back once, and a recovery cancelled there
// keeps exactly the commits before the damage (none after it).
TEST_F(LogDamageTest, ADamagedArchivedLogStopsRecoveryAtTheDamage) {
    struct Case {
        const char* name;
        bool untilCancel;
        bool goodCopyNext;  // else the recovery is cancelled at the damage
        size_t damaged;     // the record flipped; record i (1..kRows) adds row i - 1
        long rows;
    };
    const Case kCases[] = {
        {"good copy after the eleventh record", false, true, 11, kRows},
        {"good copy after the second", true, true, 2, kRows},
        {"cancelled at the eleventh record", true, false, 11, 10},
        {"cancelled at the first row's record", true, false, 1, 0},
    };
    m_options.archiveLog = true;
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    ASSERT_EQ(m_instance->Checkpoint().code, 0);
    // The backup: every data file, so that a recovery cancelled early can open.
    const std::vector<std::string> dataFiles = {"sys1zntr.zan", "rbs1zntr.zan", "usr1zntr.zan",
                                                "tmp1zntr.zan"};
    for (const auto& f : dataFiles) fs::copy_file(Path(f), Path(f + ".saved"));
    AddRows(0, kRows);
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
    Shutdown();
    const std::string archived = Path("arch/arch1.zan");
    const std::string goodCopy = Path("arch1.good");
    fs::copy_file(archived, goodCopy);
    ASSERT_EQ(RecordStarts(archived).size(), static_cast<size_t>(kRows + 1));
    // Each case starts from the files as they are now: an OPEN RESETLOGS
    // moves all of them on.
    std::vector<std::pair<fs::path, std::vector<char>>> saved;
    for (const auto& e : fs::recursive_directory_iterator(m_root))
        if (e.is_regular_file()) saved.emplace_back(e.path(), ReadBytes(e.path()));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::recursive_directory_iterator(m_root))
            if (e.is_regular_file()) fs::remove(e.path());
        for (const auto& [path, bytes] : saved) WriteBytes(path, bytes);
        for (const auto& f : dataFiles)
            fs::copy_file(Path(f + ".saved"), Path(f), fs::copy_options::overwrite_existing);
        Flip(archived, RecordStarts(archived).at(c.damaged) + 30);
        Start();
        ASSERT_EQ(m_instance->Mount("zantir").code, 0);
        ErrorStack s = m_instance->Recover(
            {c.untilCancel ? RecoverRequest::Kind::UntilCancel : RecoverRequest::Kind::Complete,
             {}});
        ASSERT_EQ(s.code, err::kNeedLog);
        EXPECT_EQ(s.lines.back(), "ZAN-00308: cannot open archived log '" + archived + "'");
        if (c.goodCopyNext) {
            s = m_instance->Recover({RecoverRequest::Kind::LogFile, goodCopy});
            // Until cancel the next log is asked for; complete recovery goes on
            // through the online logs to the end.
            ASSERT_EQ(s.code, c.untilCancel ? err::kNeedLog : 0);
            if (c.untilCancel) {
                ASSERT_EQ(m_instance->Recover({RecoverRequest::Kind::Cancel, {}}).code, 0);
            }
        } else {
            ASSERT_EQ(m_instance->Recover({RecoverRequest::Kind::Cancel, {}}).code, 0);
        }
        ASSERT_EQ(m_instance->Open(c.untilCancel).code, 0);
        EXPECT_EQ(CountRows(), c.rows);
        Shutdown();
    }
}

}  // namespace
}  // namespace zantir::testing
