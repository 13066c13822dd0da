/*
 * Damages the files of a stopped database and checks what mounting, opening and CheckOpen answer.
 * One table of cases feeds two parameterised tests: the first compares the error with the one the
 * case expects, the second compares CheckOpen with Open and takes snapshots of the file tree to
 * show that nothing was written. The later tests cover states that an open mends by itself, a
 * check made while the database is open, and which of two differing control files a mount names
 * first. Damage is mostly done with no instance running, and a new instance then meets it.
 */
#include <chrono>
#include <functional>
#include <map>

#include "control_file.h"
#include "engine_fixture.h"

namespace zantir::testing {
namespace {

// A database with ten rows in T, shut down in order; each case damages it and
// names the status the mount or the open must answer.
struct DamageCase {
    // Becomes the last part of the test's name, so it must be unique and made of characters that
    // GoogleTest accepts there.
    const char* name;
    // True when Mount itself must refuse; false when Mount must succeed and Open must refuse.
    bool atMount;
    // Damages the files; returns the expected error stack.
    std::vector<std::string> (*damage)(class DamageTest& t);
    // Also picks out the one case whose message is checked by its parts instead of line by line.
    uint16_t code;
};

// GoogleTest finds this by argument type and uses it to print the parameter; without it the struct
// would be shown as raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// The helpers are public because the lambdas in kCases, which are not members, call them.
class DamageTest : public EngineTest, public ::testing::WithParamInterface<DamageCase> {
  public:
    // The orderly shut-down matters: no crash recovery is due at the next open, so the redo does
    // not mend the damage before it is noticed.
    void Prepare() {
        Create();
        ASSERT_EQ(StartOpen().code, 0);
        ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
        AddRows(0, 10);
        Shutdown();
    }
    // Runs more work after the files were copied, so that copies are stale.
    void MoreWork() {
        // The new rows, the checkpoint and the shut-down move the database on, so a copy taken
        // earlier is whole in itself but behind the rest.
        ASSERT_EQ(StartOpen().code, 0);
        AddRows(10, 20);
        ASSERT_EQ(m_instance->Checkpoint().code, 0);
        Shutdown();
    }
    // Indexes here count from 0 while the messages count from 1: Data(2) is data file 3 and Log(1)
    // is log group 2.
    std::string Ctl(size_t i) { return m_options.controlFiles[i]; }
    std::string Data(size_t i) { return m_options.dataFiles[i].path; }
    // The groups have a single member in these cases, so removing or damaging this file takes the
    // whole group.
    std::string Log(size_t g) { return m_options.logGroups[g].members[0]; }
};

std::string Q(const std::string& p) { return "'" + p + "'"; }

// The lambdas capture nothing, as they must to convert to plain function pointers. Each returns
// the expected lines itself because they hold paths known only once the fixture has set its
// options.
const DamageCase kCases[] = {
    {"ControlCopyMissing", true,
     [](DamageTest& t) {
         // One whole copy is not enough: every control file listed must be there.
         fs::remove(t.Ctl(1));
         return std::vector<std::string>{"ZAN-00205: error in identifying control file",
                                         "ZAN-00202: control file: " + Q(t.Ctl(1))};
     },
     err::kControlFileIdentify},
    {"ControlCopyCorrupt", true,
     [](DamageTest& t) {
         // Damage here makes the copy unreadable by itself. A byte changed at offset 1000, as in
         // ControlCopiesTest, leaves it readable and gives the mismatch error instead.
         Smear(t.Ctl(0), 40, 8, '\x5a');
         return std::vector<std::string>{"ZAN-00205: error in identifying control file",
                                         "ZAN-00202: control file: " + Q(t.Ctl(0))};
     },
     err::kControlFileIdentify},
    {"ControlCopyTruncated", true,
     [](DamageTest& t) {
         auto bytes = ReadBytes(t.Ctl(1));
         bytes.resize(bytes.size() - 3);
         WriteBytes(t.Ctl(1), bytes);
         return std::vector<std::string>{"ZAN-00205: error in identifying control file",
                                         "ZAN-00202: control file: " + Q(t.Ctl(1))};
     },
     err::kControlFileIdentify},
    {"ControlCopiesDiffer", true,
     [](DamageTest& t) {
         // Only copy 1 goes back to its old contents. Both copies can be read, so the mount must
         // notice that they disagree.
         auto old = ReadBytes(t.Ctl(1));
         t.MoreWork();
         WriteBytes(t.Ctl(1), old);
         return std::vector<std::string>{};  // checked by prefix below
     },
     err::kControlFileInconsistent},
    {"DataFileMissing", false,
     [](DamageTest& t) {
         // The mount passes without the data file; the open is the first step to miss it.
         fs::remove(t.Data(2));
         return std::vector<std::string>{"ZAN-01157: cannot identify data file 3 - file not found",
                                         "ZAN-01110: data file 3: " + Q(t.Data(2))};
     },
     err::kCannotIdentifyFile},
    {"DataFileOlder", false,
     [](DamageTest& t) {
         auto old = ReadBytes(t.Data(2));
         t.MoreWork();
         WriteBytes(t.Data(2), old);
         return std::vector<std::string>{"ZAN-01113: file 3 needs media recovery",
                                         "ZAN-01110: data file 3: " + Q(t.Data(2))};
     },
     err::kNeedsMediaRecovery},
    {"DataFileHeaderCorrupt", false,
     [](DamageTest& t) {
         Smear(t.Data(1), 60, 4, '\x01');
         return std::vector<std::string>{"ZAN-01122: database file 2 failed verification check",
                                         "ZAN-01110: data file 2: " + Q(t.Data(1))};
     },
     err::kVerificationFailed},
    {"DataFileOfAnotherKind", false,
     [](DamageTest& t) {
         // The copy is a whole file of the database, only of the wrong kind. The option is needed
         // because the target exists and copy_file would otherwise fail.
         fs::copy_file(t.Log(0), t.Data(3), fs::copy_options::overwrite_existing);
         return std::vector<std::string>{"ZAN-01122: database file 4 failed verification check",
                                         "ZAN-01110: data file 4: " + Q(t.Data(3))};
     },
     err::kVerificationFailed},
    {"DataFileTruncated", false,
     [](DamageTest& t) {
         // Block 1, which holds the rows of T, is still there after the cut, so the refusal has to
         // come from the file's size and not from a failed read of the table.
         fs::resize_file(t.Data(2), 64 * kBlockSize);
         return std::vector<std::string>{"ZAN-01122: database file 3 failed verification check",
                                         "ZAN-01110: data file 3: " + Q(t.Data(2))};
     },
     err::kVerificationFailed},
    {"ControlFileOlderThanDataFiles", false,
     [](DamageTest& t) {
         // Both copies get the same old contents, so they agree and the mount passes. Replacing
         // one alone would end in the mismatch of ControlCopiesDiffer, before the data files are
         // looked at.
         auto c0 = ReadBytes(t.Ctl(0));
         t.MoreWork();
         WriteBytes(t.Ctl(0), c0);
         WriteBytes(t.Ctl(1), c0);
         return std::vector<std::string>{
             "ZAN-01122: database file 1 failed verification check",
             "ZAN-01110: data file 1: " + Q(t.Data(0)),
             "ZAN-01207: file is more recent than control file - old control file"};
     },
     err::kVerificationFailed},
    {"LogGroupMissing", false,
     [](DamageTest& t) {
         // Group 2 is not the current group and no recovery is due, yet the open still needs it.
         fs::remove(t.Log(1));
         return std::vector<std::string>{
             "ZAN-00313: open failed for members of log group 2 of thread 1",
             "ZAN-00312: online log 2 thread 1: " + Q(t.Log(1))};
     },
     err::kLogGroupOpen},
    {"DictionaryBlockZeroed", false,
     [](DamageTest& t) {
         Smear(t.Data(0), 1 * kBlockSize, kBlockSize, '\0');
         return std::vector<std::string>{"ZAN-01578: data block corrupted (file # 1, block # 1)",
                                         "ZAN-01110: data file 1: " + Q(t.Data(0))};
     },
     err::kBlockCorrupted},
    {"TableBlockZeroed", false,
     [](DamageTest& t) {
         // Block 0 is the file's header, so block 1 is the first with table data. Zeros are an
         // error here because the table uses this block; zeros past the used blocks are accepted,
         // as BlocksLeftUnwrittenPastTheUsedOnesAreNoDamage shows.
         Smear(t.Data(2), 1 * kBlockSize, kBlockSize, '\0');
         return std::vector<std::string>{"ZAN-01578: data block corrupted (file # 3, block # 1)",
                                         "ZAN-01110: data file 3: " + Q(t.Data(2))};
     },
     err::kBlockCorrupted},
    {"TableBlockDamaged", false,
     [](DamageTest& t) {
         // Ten bytes inside a block that is otherwise intact must give the same answer as a block
         // wiped whole.
         Smear(t.Data(2), 1 * kBlockSize + 100, 10, '\x77');
         return std::vector<std::string>{"ZAN-01578: data block corrupted (file # 3, block # 1)",
                                         "ZAN-01110: data file 3: " + Q(t.Data(2))};
     },
     err::kBlockCorrupted},
    {"CurrentLogGroupCorrupt", false,
     [](DamageTest& t) {
         Smear(t.Log(0), 8, 16, '\x00');
         return std::vector<std::string>{
             "ZAN-00313: open failed for members of log group 1 of thread 1",
             "ZAN-00312: online log 1 thread 1: " + Q(t.Log(0))};
     },
     err::kLogGroupOpen},
};

TEST_P(DamageTest, IsReportedWithTheFileAtFault) {
    const DamageCase& c = GetParam();
    Prepare();
    std::vector<std::string> expected = c.damage(*this);
    Start();
    ErrorStack mount = m_instance->Mount("zantir");
    // If the mount fails in a case meant for the open, its error is kept and compared, so the
    // failure shows what went wrong.
    ErrorStack s = c.atMount ? mount : (mount.ok() ? m_instance->Open(false) : mount);
    EXPECT_EQ(s.code, c.code);
    // The message holds version numbers that the case cannot know beforehand, so only the text
    // around them is compared.
    if (c.code == err::kControlFileInconsistent) {
        ASSERT_EQ(s.lines.size(), 1u);
        // A search by rfind from position 0 can match only at the start, which makes this a prefix
        // test.
        EXPECT_EQ(s.lines[0].rfind("ZAN-00214: control file " + Q(Ctl(1)) + " version ", 0), 0u)
            << s.lines[0];
        EXPECT_NE(s.lines[0].find(" inconsistent with file " + Q(Ctl(0))), std::string::npos)
            << s.lines[0];
    } else {
        EXPECT_EQ(s.lines, expected);
    }
    EXPECT_NE(m_instance->State(), InstanceState::Open);
}

// Returns every file under root with its bytes, by path.
std::map<std::string, std::vector<char>> Snapshot(const fs::path& root) {
    // Keyed by path, so a file added, removed or renamed makes two snapshots differ as surely as a
    // changed byte does. Write times and empty folders are not compared.
    std::map<std::string, std::vector<char>> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[e.path().string()] = ReadBytes(e.path());
    return files;
}

TEST_P(DamageTest, TheCheckRefusesAsTheOpenWouldAndWritesNothing) {
    const DamageCase& c = GetParam();
    Prepare();
    (void)c.damage(*this);
    Start();
    // Taken before the mount, so the comparisons below cover what Mount writes as well as what
    // CheckOpen writes.
    const auto before = Snapshot(m_root);
    if (c.atMount) {
        // Refused at the mount: there is nothing to check, and nothing is written.
        EXPECT_EQ(m_instance->Mount("zantir").code, c.code);
        EXPECT_EQ(m_instance->CheckOpen().code, err::kNotMounted);
        EXPECT_EQ(Snapshot(m_root), before);
        return;
    }
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    ErrorStack check = m_instance->CheckOpen();
    EXPECT_EQ(Snapshot(m_root), before) << "the check wrote";
    EXPECT_EQ(m_instance->State(), InstanceState::Mounted);
    // The open comes last, after the snapshots are compared, since it is free to write. Its answer
    // is the measure for the check's.
    ErrorStack open = m_instance->Open(false);
    EXPECT_NE(check.code, 0);
    EXPECT_EQ(check.code, open.code);
    EXPECT_EQ(check.lines, open.lines);
}

INSTANTIATE_TEST_SUITE_P(Files, DamageTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

using MemberTest = EngineTest;

TEST_F(MemberTest, ALostMemberIsRebuiltFromItsPartner) {
    // Added before Create, so that the database is made with two members in each group.
    m_options.logGroups[0].members.push_back(Path("log1bzntr.zan"));
    m_options.logGroups[1].members.push_back(Path("log2bzntr.zan"));
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    AddRows(0, 10);
    m_instance->Abort();  // the rows live only in the redo now
    fs::remove(m_options.logGroups[0].members[0]);
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), 10);
    EXPECT_TRUE(fs::exists(m_options.logGroups[0].members[0]));
    // An empty status is that of a member in use; one that cannot be written shows INVALID, as in
    // the next test.
    for (const auto& m : m_instance->LogMembers()) EXPECT_EQ(m.status, "") << m.member;
    AddRows(10, 12);
    m_instance->Abort();
    // Now the other member goes: the rebuilt one carries the group alone.
    fs::remove(m_options.logGroups[0].members[1]);
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), 12);
}

TEST_F(MemberTest, AnUnwritableMemberIsReportedAndTheDatabaseOpens) {
    fs::create_directories(m_root / "sub");
    m_options.logGroups[1].members.push_back(Path("sub/log2b.zan"));
    Create();
    fs::remove_all(m_root / "sub");  // the member's folder is gone: it cannot be rebuilt
    ASSERT_EQ(StartOpen().code, 0);
    // Stays false if the member is missing from the list altogether, so that fails the test too.
    bool reported = false;
    for (const auto& m : m_instance->LogMembers())
        if (m.member == Path("sub/log2b.zan")) reported = m.status == "INVALID";
    EXPECT_TRUE(reported);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);  // group 2 becomes current with one member
    AddRows(0, 5);
    m_instance->Abort();
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), 5);
}

TEST_F(MemberTest, BlocksLeftUnwrittenPastTheUsedOnesAreNoDamage) {
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    AddRows(0, 10);
    Shutdown();
    // The rows of this open fill blocks that reach the file only by recovery.
    ASSERT_EQ(StartOpen().code, 0);
    // Eight batches of 50 start at 10, 60 and so on up to 360; the last ends at row 409, which
    // makes 410 rows with the first ten.
    for (int i = 10; i < 400; i += 50) {
        std::vector<Insert> batch;
        for (int k = i; k < i + 50; ++k)
            batch.push_back({"T", {std::to_string(k), std::string(30, 'x')}});
        ASSERT_EQ(m_instance->Commit(batch).code, 0);
    }
    m_instance->Abort();
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), 410);
    Shutdown();
    // The shut-down before this was orderly, so this open has no crash to recover from and must
    // accept the file as it stands, unwritten blocks included.
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(CountRows(), 410);
}

// States in which the open succeeds: the check answers 0, writes nothing,
// and leaves the repairs (a member rebuilt, a crash recovered) to the open.
TEST_F(MemberTest, TheCheckPassesWhatTheOpenMends) {
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    // How the instance stops is part of each case, so the lambdas do that themselves. They capture
    // the fixture, hence std::function instead of the plain pointers of kCases.
    const Case cases[] = {
        {"shut down in order", [this] { Shutdown(); }},
        {"a lost member of each group with a partner",
         [this] {
             // The groups lose opposite members, so each keeps one whole partner and the rebuild
             // is tried in both directions.
             m_instance->Abort();
             fs::remove(m_options.logGroups[0].members[0]);
             fs::remove(m_options.logGroups[1].members[1]);
         }},
        {"an aborted instance", [this] { m_instance->Abort(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The instance of the previous case goes before its files are deleted.
        m_instance.reset();
        fs::remove_all(m_root);
        fs::create_directories(m_root / "arch");
        // Assigned, not appended: the loop runs once per case and the lists would otherwise grow
        // each time.
        m_options.logGroups[0].members = {Path("log1zntr.zan"), Path("log1bzntr.zan")};
        m_options.logGroups[1].members = {Path("log2zntr.zan"), Path("log2bzntr.zan")};
        Create();
        ASSERT_EQ(StartOpen().code, 0);
        ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
        AddRows(0, 10);
        c.damage();
        Start();
        ASSERT_EQ(m_instance->Mount("zantir").code, 0);
        // Taken after the mount, so only the check's own writes would show.
        const auto before = Snapshot(m_root);
        EXPECT_EQ(m_instance->CheckOpen().code, 0);
        EXPECT_EQ(Snapshot(m_root), before) << "the check wrote";
        ASSERT_EQ(m_instance->Open(false).code, 0);
        EXPECT_EQ(CountRows(), 10);
    }
}

// An open database: the check tells of a file gone under it, as the next
// open after an orderly shut-down would, and of nothing else.
TEST_F(MemberTest, TheCheckOfAnOpenDatabaseNamesWhatTheNextOpenWouldRefuse) {
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    AddRows(0, 10);
    EXPECT_EQ(m_instance->CheckOpen().code, 0);
    const std::string users = m_options.dataFiles[2].path;
    // On POSIX systems removing a file takes away its name, while its contents last as long as a
    // process holds it open. The instance can thus go on and shut down in order, and only an open
    // by name fails.
    fs::remove(users);
    const auto before = Snapshot(m_root);
    ErrorStack check = m_instance->CheckOpen();
    EXPECT_EQ(Snapshot(m_root), before) << "the check wrote";
    EXPECT_EQ(m_instance->State(), InstanceState::Open);
    EXPECT_EQ(CountRows(), 10);
    Shutdown();
    Start();
    ASSERT_EQ(m_instance->Mount("zantir").code, 0);
    ErrorStack open = m_instance->Open(false);
    // The check's answer was taken while the database was open, yet it must match the one a fresh
    // instance gives after the shut-down.
    EXPECT_EQ(check.code, err::kCannotIdentifyFile);
    EXPECT_EQ(check.lines, open.lines);
}

TEST_F(MemberTest, TheCheckNeedsAMountedDatabase) {
    Create();
    Start();
    EXPECT_EQ(m_instance->CheckOpen().code, err::kNotMounted);
}

// Two copies of the control file that differ: the copy named first is the
// one to replace, the second the one to keep.
class ControlCopiesTest : public EngineTest {
  public:
    // The orderly shut-down leaves two identical control files, the common starting point of the
    // cases.
    void SetUp() override {
        EngineTest::SetUp();
        Create();
        ASSERT_EQ(StartOpen().code, 0);
        ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
        AddRows(0, 5);
        Shutdown();
    }
    std::string Ctl(int i) const { return m_options.controlFiles[static_cast<size_t>(i)]; }
    // Rewrites copy i with its contents changed by change, keeping its version.
    void Rewrite(int i, void (*change)(ControlData*)) {
        // The contents are decoded, changed and encoded anew, so the copy is valid in itself and
        // differs only in the chosen field. Smearing bytes would test damage instead.
        std::vector<char> raw = ReadBytes(Ctl(i));
        ControlData d;
        ASSERT_TRUE(DecodeControlFile(std::vector<uint8_t>(raw.begin(), raw.end()), &d));
        change(&d);
        std::vector<uint8_t> bytes = EncodeControlFile(d);
        WriteBytes(Ctl(i), std::vector<char>(bytes.begin(), bytes.end()));
    }
    // Makes copy i look written a minute before the other.
    void Backdate(int i) {
        // Set relative to the other copy's time, so the order does not hang on how finely the file
        // system keeps time. Copies are 0 and 1, which makes 1 - i the other one.
        fs::last_write_time(Ctl(i), fs::last_write_time(Ctl(1 - i)) - std::chrono::minutes(1));
    }
};

TEST_F(ControlCopiesTest, TheCopyNamedFirstIsTheDamagedOrOlderOne) {
    struct Case {
        const char* name;
        void (*damage)(ControlCopiesTest& t);
        int named;  // the copy the error names first
    };
    // Together the cases rank the signs. A copy with altered or surplus bytes is named first, even
    // if the other was written earlier. Next comes the copy with the lower checkpointScn or
    // currentSequence, again whatever the times. Only when both are equally far on does the
    // earlier write time decide.
    const Case kCopyCases[] = {
        {"a byte no checksum covers flipped in the first",
         [](ControlCopiesTest& t) { Smear(t.Ctl(0), 1000, 1, 'x'); }, 0},
        {"a byte no checksum covers flipped in the second",
         [](ControlCopiesTest& t) { Smear(t.Ctl(1), 3000, 1, 'x'); }, 1},
        {"bytes after the contents of the first",
         [](ControlCopiesTest& t) {
             auto b = ReadBytes(t.Ctl(0));
             b.push_back('\x01');
             WriteBytes(t.Ctl(0), b);
             t.Backdate(1);
         },
         0},
        {"the second one checkpoint behind",
         [](ControlCopiesTest& t) { t.Rewrite(1, [](ControlData* d) { d->checkpointScn -= 1; }); },
         1},
        {"the first one checkpoint behind, written later",
         [](ControlCopiesTest& t) {
             // The time points at copy 1 and the checkpoint at copy 0; the checkpoint must win.
             t.Rewrite(0, [](ControlData* d) { d->checkpointScn -= 1; });
             t.Backdate(1);
         },
         0},
        {"the first one a log sequence behind",
         [](ControlCopiesTest& t) {
             // Rewriting makes copy 0 the later written one, so its write time does not speak
             // against it; the sequence does.
             t.Rewrite(0, [](ControlData* d) { d->currentSequence -= 1; });
         },
         0},
        {"as far on, the second written earlier",
         [](ControlCopiesTest& t) {
             // Flipping archiveLog makes the copies differ without moving the checkpoint or the
             // sequence, which leaves the write time to decide.
             t.Rewrite(1, [](ControlData* d) { d->archiveLog = !d->archiveLog; });
             t.Backdate(1);
         },
         1},
        {"as far on, the first written earlier",
         [](ControlCopiesTest& t) {
             // The same change to the same copy as in the case before; only the times are swapped,
             // and the answer with them.
             t.Rewrite(1, [](ControlData* d) { d->archiveLog = !d->archiveLog; });
             t.Backdate(0);
         },
         0},
    };
    // The copies are equal at this point, so one saved image restores both before each case.
    const std::vector<char> saved = ReadBytes(Ctl(0));
    for (const auto& c : kCopyCases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Ctl(0), saved);
        WriteBytes(Ctl(1), saved);
        c.damage(*this);
        Start();
        ErrorStack s = m_instance->Mount("zantir");
        EXPECT_EQ(s.code, err::kControlFileInconsistent);
        ASSERT_EQ(s.lines.size(), 1u);
        EXPECT_EQ(s.lines[0].rfind("ZAN-00214: control file " + Q(Ctl(c.named)) + " version ", 0),
                  0u)
            << s.lines[0];
        EXPECT_NE(s.lines[0].find(" inconsistent with file " + Q(Ctl(1 - c.named))),
                  std::string::npos)
            << s.lines[0];
    }
    // A lone copy damaged where no checksum reaches still mounts: its contents are whole.
    m_options.controlFiles.pop_back();
    WriteBytes(Ctl(0), saved);
    // The same damage as in the first case, which was refused there only because a second copy
    // disagreed.
    Smear(Ctl(0), 1000, 1, 'x');
    Start();
    EXPECT_EQ(m_instance->Mount("zantir").code, 0);
}

}  // namespace
}  // namespace zantir::testing
