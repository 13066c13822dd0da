/*
 * Takes a database through creation, mount, open, use, close and restart, and checks the codes and
 * views the engine gives on the way. The tests build on the shared fixture: Create lays out the
 * files, Start makes an instance without mounting it, and StartOpen goes on to the open state. A
 * test that needs another layout changes m_options before Create. Refusals are listed in tables of
 * cases, each checked for its exact code.
 */
#include "engine_fixture.h"

namespace zantir::testing {
namespace {

using LifecycleTest = EngineTest;

// Existing files and bad options give the same code, kCreateFailed, so the two halves must be kept
// apart: the first looks for the path in the message, the second uses paths that do not exist yet.
TEST_F(LifecycleTest, CreateRefusesExistingFilesAndBadOptions) {
    Create();
    ErrorStack again = CreateDatabase(m_options);
    EXPECT_EQ(again.code, err::kCreateFailed);
    ASSERT_GE(again.lines.size(), 2u);
    // The first control file is the one named, although every file of the layout already exists.
    EXPECT_NE(again.lines[1].find("'" + m_options.controlFiles[0] + "'"), std::string::npos)
        << again.lines[1];

    struct Case {
        const char* what;
        void (*change)(CreateOptions&);
    } cases[] = {
        {"no name", [](CreateOptions& s) { s.dbName.clear(); }},
        {"one log group", [](CreateOptions& s) { s.logGroups.pop_back(); }},
        {"no SYSTEM first", [](CreateOptions& s) { std::swap(s.dataFiles[0], s.dataFiles[1]); }},
        {"duplicate path", [](CreateOptions& s) { s.dataFiles[1].path = s.dataFiles[2].path; }},
        {"no control file", [](CreateOptions& s) { s.controlFiles.clear(); }},
    };
    // The .new suffix gives each case unused paths. Without it the files made by Create would
    // cause the refusal, and the bad option would go untested. The check on the data files then
    // shows that options are refused before any of these is written.
    for (const auto& c : cases) {
        CreateOptions options = m_options;
        for (auto& f : options.dataFiles) f.path += ".new";
        for (auto& g : options.logGroups) g.members[0] += ".new";
        for (auto& p : options.controlFiles) p += ".new";
        c.change(options);
        EXPECT_EQ(CreateDatabase(options).code, err::kCreateFailed) << c.what;
        for (const auto& f : options.dataFiles)
            EXPECT_FALSE(fs::exists(f.path)) << c.what << ": " << f.path;
    }
}

// The 25 numbered rows and the one with a null NAME make 26. After the restart they come back in
// the order they were committed, so index 25 holds row 99. The lower-case t in Commit and
// TableColumns finds the same table, which Tables still lists as T.
TEST_F(LifecycleTest, RowsSurviveAnOrderlyRestart) {
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    EXPECT_EQ(m_instance->State(), InstanceState::Open);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    AddRows(0, 25);
    ASSERT_EQ(m_instance->Commit({{"t", {"99", std::nullopt}}}).code, 0);
    EXPECT_EQ(CountRows(), 26);
    Shutdown();

    ASSERT_EQ(StartOpen().code, 0);
    std::vector<Row> rows;
    ASSERT_TRUE(m_instance->Scan("T", &rows).ok());
    ASSERT_EQ(rows.size(), 26u);
    EXPECT_EQ(rows[3], (Row{"3", "row 3"}));
    EXPECT_EQ(rows[25], (Row{"99", std::nullopt}));
    std::vector<Column> cols;
    ASSERT_TRUE(m_instance->TableColumns("t", &cols).ok());
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[1].name, "NAME");
    EXPECT_EQ(cols[1].size, 40);
    EXPECT_FALSE(cols[0].nullable);
    EXPECT_EQ(m_instance->Tables(), std::vector<std::string>{"T"});
}

TEST_F(LifecycleTest, CallsInTheWrongState) {
    Create();
    Instance& inst = Start();
    struct Case {
        const char* what;
        uint16_t code;
        ErrorStack (*call)(Instance&);
    };
    // These run on one instance that has not been mounted. A refused call must leave the state
    // alone, or the cases after it would meet a different one. The empty commit is refused too, so
    // having nothing to insert does not get round the state check.
    const Case started[] = {
        {"open before mount", err::kNotMounted, [](Instance& i) { return i.Open(false); }},
        {"dismount before mount", err::kNotMounted, [](Instance& i) { return i.Dismount(); }},
        {"log mode before mount", err::kNotMounted, [](Instance& i) { return i.SetLogMode(true); }},
        {"close before open", err::kNotOpen, [](Instance& i) { return i.Close(); }},
        {"checkpoint before open", err::kNotOpen, [](Instance& i) { return i.Checkpoint(); }},
        {"switch before open", err::kNotOpen, [](Instance& i) { return i.SwitchLogfile(); }},
        {"commit before open", err::kNotOpen, [](Instance& i) { return i.Commit({}); }},
    };
    for (const auto& c : started) EXPECT_EQ(c.call(inst).code, c.code) << c.what;

    ASSERT_EQ(inst.Mount("").code, 0);  // an empty name means db_name
    EXPECT_EQ(inst.Mount("zantir").code, err::kAlreadyMounted);
    EXPECT_EQ(inst.Close().code, err::kNotOpen);
    EXPECT_EQ(inst.LogMode(), "NOARCHIVELOG");
    EXPECT_EQ(inst.DbName(), "zantir");
    EXPECT_EQ(inst.DbId(), 4242u);
    ASSERT_EQ(inst.Open(false).code, 0);
    EXPECT_EQ(inst.Open(false).code, err::kAlreadyOpen);
    EXPECT_EQ(inst.Mount("zantir").code, err::kAlreadyMounted);
    // The log mode can be changed only between mount and open: before the mount this call gives
    // kNotMounted, and here, once open, kMustBeMountedNotOpen.
    EXPECT_EQ(inst.SetLogMode(true).code, err::kMustBeMountedNotOpen);
    EXPECT_EQ(inst.Dismount().code, 0);  // closes first
    EXPECT_EQ(inst.State(), InstanceState::Started);
}

TEST_F(LifecycleTest, MountChecksTheDatabaseNameAndTheParameters) {
    Create();
    ErrorStack s = Start().Mount("other");
    EXPECT_EQ(s.code, err::kDbNameMismatch);
    EXPECT_EQ(m_instance->State(), InstanceState::Started);

    // The empty name passed to Mount falls back to db_name, here other, while the control files
    // still belong to zantir. So the parameter is checked against the database just as an explicit
    // name is.
    Parameters p = Params();
    p.Set("db_name", "other");
    Instance named(p);
    EXPECT_EQ(named.Mount("").code, err::kDbNameMismatch);

    // Without a control_files parameter there is nothing to read a name from, so the control file
    // error comes back and its last line quotes an empty path.
    Parameters none;
    Instance bare(none);
    ErrorStack s2 = bare.Mount("zantir");
    EXPECT_EQ(s2.code, err::kControlFileIdentify);
    EXPECT_EQ(s2.lines.back(), "ZAN-00202: control file: ''");
}

TEST_F(LifecycleTest, ViewsDescribeTheLayout) {
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    auto files = m_instance->DataFiles();
    ASSERT_EQ(files.size(), 4u);
    // File numbers start at 1 and follow the order of m_options.dataFiles, so index 2 is file 3,
    // the USERS file of 128 blocks.
    EXPECT_EQ(files[2].number, 3u);
    EXPECT_EQ(files[2].path, m_options.dataFiles[2].path);
    EXPECT_EQ(files[2].tablespace, "USERS");
    EXPECT_EQ(files[2].bytes, 128u * kBlockSize);
    auto members = m_instance->LogMembers();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[1].group, 2u);
    EXPECT_EQ(members[1].member, m_options.logGroups[1].members[0]);
    auto groups = m_instance->LogGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].status, "CURRENT");
    EXPECT_EQ(groups[0].sequence, 1u);
    EXPECT_EQ(groups[1].status, "UNUSED");
    ASSERT_EQ(m_instance->SwitchLogfile().code, 0);
    // The views are copies taken at the call, so they are fetched again after the switch. Group 2
    // takes over with sequence 2, one more than group 1 had.
    groups = m_instance->LogGroups();
    EXPECT_EQ(groups[0].status, "INACTIVE");
    EXPECT_EQ(groups[1].status, "CURRENT");
    EXPECT_EQ(groups[1].sequence, 2u);
    EXPECT_EQ(m_instance->ControlFiles(), m_options.controlFiles);
    EXPECT_EQ(m_instance->Database().logMode, "NOARCHIVELOG");
}

TEST_F(LifecycleTest, TableDefinitionErrors) {
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", TestColumns()).code, 0);
    Column good{"A", ColumnType::Number};
    struct Case {
        const char* what;
        std::string name;
        std::vector<Column> columns;
        uint16_t code;
    } cases[] = {
        {"taken name", "t", {good}, err::kNameInUse},
        {"no columns", "U", {}, err::kInvalidIdentifier},
        {"bad table name", "1U", {good}, err::kInvalidIdentifier},
        {"duplicate column", "U", {good, good}, err::kInvalidIdentifier},
        {"negative size", "U", {{"B", ColumnType::Varchar2, -1}}, err::kInvalidLength},
        {"precision 39", "U", {{"B", ColumnType::Number, 22, 39}}, err::kInvalidLength},
    };
    // Several cases reuse the name U. Were one of them accepted by mistake, the next would give
    // kNameInUse instead of its own code, and the final count of tables would no longer be 1.
    for (const auto& c : cases)
        EXPECT_EQ(m_instance->CreateTable(c.name, c.columns).code, c.code) << c.what;
    EXPECT_EQ(m_instance->Tables().size(), 1u);
}

TEST_F(LifecycleTest, TablesFillTheirFileAndSayWhenFull) {
    // Shrinks the USERS file, where the table's rows go, so that it fills after a few commits.
    // This must come before Create, which reads the sizes.
    m_options.dataFiles[2].sizeBlocks = 8;
    Create();
    ASSERT_EQ(StartOpen().code, 0);
    ASSERT_EQ(m_instance->CreateTable("T", {{"V", ColumnType::Varchar2, 2000}}).code, 0);
    const std::string big(1900, 'x');
    long added = 0;
    ErrorStack s;
    // Only commits that succeed are counted, so the 15th, which fails, leaves added at 14 and its
    // code in s. The limit of 40 ends the loop even if the file never reports that it is full.
    for (int i = 0; i < 40 && (s = m_instance->Commit({{"T", {big}}})).ok(); ++i) ++added;
    EXPECT_EQ(s.code, err::kCannotExtend);
    EXPECT_EQ(added, 14);  // blocks 1..7, two rows each
    // The failed commit must leave no row behind, and the table must still be readable after it.
    EXPECT_EQ(CountRows(), added);
}

}  // namespace
}  // namespace zantir::testing
