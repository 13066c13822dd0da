// The database file lists kept in the settings file, and their defaults.
#include "config/db_file_lists.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "tests/support/fault_env.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_folder.h"
#include "ui/resource_ids.h"

namespace {

using config::CDbFileLists;
using Paths = std::vector<std::string>;
using Groups = std::vector<uint32_t>;

// Checks how CDbFileLists keeps data, log and control file paths as key names in the TBLFILE,
// LOGFILE and CTLFILE sections of a settings file, and which default paths and message appear when
// a section yields nothing. Tests fill the public arrays or write settings text, call
// WriteFileLists or ReadFileLists, then compare the arrays, the stored text or the messages the
// scripted user recorded. Log paths and log groups are parallel arrays matched by index, so both
// must grow and shrink together. The application object has to exist and hold settingsFile before
// either call, because neither takes a path.
class FileListsTest : public ::testing::Test {
  protected:
    // With one folder variable set and the other three cleared, the expected defaults under
    // /inst/db73 do not depend on the environment of the machine running the tests.
    FileListsTest() {
        app.settingsFile = folder.File("qmtl.ini");
        env.Set("RDBMS73_CONTROL", "/inst/db73");
        env.Set("RDBMS72_CONTROL", std::nullopt);
        env.Set("RDBMS71_CONTROL", std::nullopt);
        env.Set("ZANTIR_HOME", std::nullopt);
    }

    void Settings(const std::string& content) { folder.Write("qmtl.ini", content); }
    // Returns how many times message 19 was shown.
    size_t DefaultMessages() const {
        size_t n = 0;
        for (const auto& m : app.user.messages) {
            // A message 19 shown with another icon is not counted, so a wrong type shows up as a
            // missing message.
            if (m.id == ids::kMsgDefaultFileLists && m.type == ui::kMbIconExclamation) ++n;
        }
        return n;
    }
    std::string Value(const char* section, const std::string& key) const {
        std::array<char, 256> buffer{};
        const size_t n =
            platform::GetProfileString(section, key, "<none>", buffer, app.settingsFile);
        return std::string(buffer.data(), n);
    }

    // Members are destroyed in reverse order, so lists goes first, while the application object,
    // the environment and the folder still exist.
    testsupport::TempFolder folder;
    testsupport::ScopedEnv env;
    testsupport::ScriptedApp app;
    CDbFileLists lists;
};

const Paths kDefaultData{"/inst/db73/sys1zntr.zan", "/inst/db73/rbs1zntr.zan",
                         "/inst/db73/usr1zntr.zan", "/inst/db73/tmp1zntr.zan"};
const Paths kDefaultLogs{"/inst/db73/log1zntr.zan", "/inst/db73/log2zntr.zan"};
const Paths kDefaultCtl{"/inst/db73/ctl1zntr.zan", "/inst/db73/ctl2zntr.zan"};

TEST_F(FileListsTest, RoundTripKeepsListsAndOtherSections) {
    // The foreign text stands first in the file so that its survival can later be checked as a
    // plain prefix, comment line included.
    const std::string backup = "; shared with the backup tool\n[BACKUP]\nFULLBACK=/backups/full1\n";
    Settings(backup + "[TBLFILE]\n/old/stale.zan=\n");
    lists.m_arrDataFiles = {"/db/sys.zan", "/db/usr.zan", "/db/ümlaut data.zan"};
    lists.m_arrLogFiles = {"/db/log1a.zan", "/db/log1b.zan", "/db/log2.zan"};
    // Matched by index with m_arrLogFiles: log1a and log1b belong to group 1, log2 to group 2.
    lists.m_arrLogGroups = {1, 1, 2};
    lists.m_arrCtlFiles = {"/db/ctl1.zan", "/db/ctl2.zan"};
    ASSERT_EQ(lists.WriteFileLists(), 0);

    EXPECT_EQ(Value("LOGFILE", "/db/log1b.zan"), "1");
    EXPECT_EQ(Value("LOGFILE", "/db/log2.zan"), "2");
    // A data file path is the key itself and its value is empty; log files differ in carrying
    // their group number as the value.
    EXPECT_EQ(Value("TBLFILE", "/db/sys.zan"), "");
    EXPECT_EQ(Value("BACKUP", "FULLBACK"), "/backups/full1");
    // rfind with position 0 can match at the very start alone, so this demands that the comment
    // and the [BACKUP] section are kept byte for byte in their old place.
    EXPECT_EQ(folder.Read("qmtl.ini").rfind(backup, 0), 0u) << folder.Read("qmtl.ini");

    // A second object starts without the lists written above, so what it holds afterwards must
    // come from the file.
    CDbFileLists back;
    EXPECT_TRUE(back.ReadFileLists());
    EXPECT_EQ(back.m_arrDataFiles, lists.m_arrDataFiles);
    EXPECT_EQ(back.m_arrLogFiles, lists.m_arrLogFiles);
    EXPECT_EQ(back.m_arrLogGroups, lists.m_arrLogGroups);
    EXPECT_EQ(back.m_arrCtlFiles, lists.m_arrCtlFiles);
    EXPECT_EQ(DefaultMessages(), 0u);
}

TEST_F(FileListsTest, AFailedWriteIsReportedAndLeavesTheFileWhole) {
    const std::string before =
        "[BACKUP]\nFULLBACK=/b/full\n[TBLFILE]\n/old/d1.zan=\n/old/d2.zan=\n[LOGFILE]\n/old/"
        "l1.zan=1\n"
        "[CTLFILE]\n/old/c1.zan=\n";
    Settings(before);
    // Twenty paths make the new content far larger than the old: these keys alone need at least
    // 330 bytes, while the limit set below is 109 + 16 = 125.
    for (int i = 0; i < 20; ++i)
        lists.m_arrDataFiles.push_back("/new/data" + std::to_string(i) + ".zan");
    lists.m_arrLogFiles = {"/new/l1.zan", "/new/l2.zan"};
    lists.m_arrLogGroups = {1, 2};
    lists.m_arrCtlFiles = {"/new/c1.zan"};
    {
        // Room for a file of the old size only, as on a disk that is full: a
        // section emptied first and written key by key would be cut half-way.
        testsupport::FaultEnv full;
        full.SetFreeSpace(before.size() + 16, "qmtl.ini");
        EXPECT_EQ(lists.WriteFileLists(), ENOSPC);
    }
    EXPECT_EQ(folder.Read("qmtl.ini"), before);
    // The space limit ended with the inner block, and the failed call must have left the arrays
    // intact, so the same object can simply be written again.
    EXPECT_EQ(lists.WriteFileLists(), 0);
    CDbFileLists back;
    ASSERT_TRUE(back.ReadFileLists());
    EXPECT_EQ(back.m_arrDataFiles, lists.m_arrDataFiles);
    EXPECT_EQ(back.m_arrCtlFiles, lists.m_arrCtlFiles);
}

TEST_F(FileListsTest, ReadReplacesWhatTheListsHeld) {
    Settings("[TBLFILE]\n/a=\n[LOGFILE]\n/l=3\n[CTLFILE]\n/c=\n");
    lists.m_arrDataFiles = {"/x", "/y"};
    // A group without a log file of its own: reading has to clear this array too, or the 9 would
    // stay in front of the 3 and shift the groups against their paths.
    lists.m_arrLogGroups = {9};
    ASSERT_TRUE(lists.ReadFileLists());
    EXPECT_EQ(lists.m_arrDataFiles, Paths{"/a"});
    EXPECT_EQ(lists.m_arrLogFiles, Paths{"/l"});
    EXPECT_EQ(lists.m_arrLogGroups, Groups{3});
    EXPECT_EQ(lists.m_arrCtlFiles, Paths{"/c"});
}

TEST_F(FileListsTest, GroupsThatAreNotNumbersReadAsZero) {
    Settings(
        "[TBLFILE]\n/d=\n[LOGFILE]\n/a=x\n/b=\n/c=7\n/e=12abc\n/f=-1\n/g=99999999999\n"
        "[CTLFILE]\n/c=\n");
    ASSERT_TRUE(lists.ReadFileLists());
    EXPECT_EQ(lists.m_arrLogFiles, (Paths{"/a", "/b", "/c", "/e", "/f", "/g"}));
    // Leading digits count, so "12abc" gives 12. Text without them, an empty value, a negative
    // number and 99999999999, which does not fit in 32 bits, all give 0, and the path stays in the
    // list.
    EXPECT_EQ(lists.m_arrLogGroups, (Groups{0, 0, 7, 12, 0, 0}));
}

TEST_F(FileListsTest, KeyNamesAreCutTo511Bytes) {
    Paths many;
    // A name has 58 characters and takes 59 bytes with its terminator, so twelve need 708 bytes
    // and cannot fit. Eight whole names use 472 of the 510 available, and the ninth is cut to 37
    // characters plus a terminator.
    for (char c = 'a'; c < 'a' + 12; ++c)
        many.push_back("/db/" + std::string(50, c) + ".zan");  // 59 bytes each
    lists.m_arrDataFiles = many;
    lists.m_arrLogFiles = {"/db/l.zan"};
    lists.m_arrLogGroups = {1};
    lists.m_arrCtlFiles = {"/db/c.zan"};
    ASSERT_EQ(lists.WriteFileLists(), 0);
    // Looking up the keys one by one shows that writing kept all twelve, so the shortening seen
    // below comes from reading the list of key names.
    for (const std::string& path : many) EXPECT_EQ(Value("TBLFILE", path), "") << "all keys stored";

    ASSERT_TRUE(lists.ReadFileLists());
    const Paths& read = lists.m_arrDataFiles;
    ASSERT_FALSE(read.empty());
    EXPECT_LT(read.size(), many.size());
    size_t bytes = 0;
    for (size_t i = 0; i < read.size(); ++i) {
        // The added 1 stands for the terminator that follows a name in the key list.
        bytes += read[i].size() + 1;
        if (i + 1 < read.size()) {
            EXPECT_EQ(read[i], many[i]);
        } else {
            // Finding the name at position 0 of the original means it is a prefix of it, whole or
            // cut.
            EXPECT_EQ(many[i].rfind(read[i], 0), 0u) << "the last name may be shortened";
        }
    }
    // 511 bytes offered, one of them for the list's final terminator.
    EXPECT_EQ(bytes, 510u);
    EXPECT_EQ(DefaultMessages(), 0u);
}

TEST_F(FileListsTest, NamesDifferingInCaseBecomeOneKey) {
    // The first two paths differ in letter case alone and share one key, so other.zan moves up to
    // index 1. Which of the two spellings survives is left open here.
    lists.m_arrDataFiles = {"/db/Sys.zan", "/db/SYS.zan", "/db/other.zan"};
    lists.m_arrLogFiles = {"/db/l.zan"};
    lists.m_arrLogGroups = {1};
    lists.m_arrCtlFiles = {"/db/c.zan"};
    ASSERT_EQ(lists.WriteFileLists(), 0);
    ASSERT_TRUE(lists.ReadFileLists());
    ASSERT_EQ(lists.m_arrDataFiles.size(), 2u);
    EXPECT_EQ(lists.m_arrDataFiles[1], "/db/other.zan");
}

TEST_F(FileListsTest, PathsTheFileCannotHoldAreLeftOut) {
    Settings("[BACKUP]\nCNTLBACK=/b/c\n");
    // The explicit length 9 keeps the NUL and the "x" behind it in the string; built from the
    // literal alone it would end at "/db/nul" and be an ordinary path.
    lists.m_arrDataFiles = {
        "/db/a=b.zan", "[EVIL]", ";comment", "", "/db/line\nbreak", std::string("/db/nul\0x", 9),
        "/db/ok.zan"};
    lists.m_arrLogFiles = {"/db/l=1.zan", "/db/l.zan"};
    // Group 1 belongs to the path with "=" and has to be dropped along with it. If just the path
    // were skipped, /db/l.zan would be stored with group 1 instead of 2.
    lists.m_arrLogGroups = {1, 2};
    lists.m_arrCtlFiles = {"/db/c.zan"};
    ASSERT_EQ(lists.WriteFileLists(), 0);

    const std::string text = folder.Read("qmtl.ini");
    EXPECT_EQ(text.find("[EVIL]"), std::string::npos) << text;
    EXPECT_EQ(text.find("break"), std::string::npos) << text;
    ASSERT_TRUE(lists.ReadFileLists());
    EXPECT_EQ(lists.m_arrDataFiles, Paths{"/db/ok.zan"});
    EXPECT_EQ(lists.m_arrLogFiles, Paths{"/db/l.zan"});
    EXPECT_EQ(lists.m_arrLogGroups, Groups{2});
    EXPECT_EQ(Value("BACKUP", "CNTLBACK"), "/b/c");
}

TEST(StorableKeyTest, RefusesWhatWouldBreakTheFileSyntax) {
    // "=", CR, LF and NUL are refused wherever they stand, while "[" and ";" are refused just as
    // the first character after any blanks. That is why "/db/[x].zan" and "/db/x;y" pass but " [x"
    // does not. Empty and all-blank paths are refused as well.
    const struct {
        std::string path;
        bool storable;
    } cases[] = {{"/db/sys1zntr.zan", true},
                 {"/db/with space.zan", true},
                 {"/db/[x].zan", true},
                 {"/db/x;y", true},
                 {"", false},
                 {"[x", false},
                 {";x", false},
                 {"/a=b", false},
                 {"/a\rb", false},
                 {"/a\nb", false},
                 {std::string("/a\0b", 4), false},
                 {"   ", false},
                 {" [x", false},
                 {" ;x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(CDbFileLists::IsStorableKey(c.path), c.storable) << c.path;
}

struct PartialCase {
    const char* label;
    std::string settings;
    bool data, logs, ctl;  // which lists the settings hold
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type; without it a failing case would be printed as raw bytes.
void PrintTo(const PartialCase& c, std::ostream* os) { *os << c.label; }

class FileListsDefaultsTest : public FileListsTest,
                              public ::testing::WithParamInterface<PartialCase> {};

TEST_P(FileListsDefaultsTest, EmptyListsGetDefaultsWithOneMessage) {
    const PartialCase& c = GetParam();
    // Empty text means that no file is created at all, which is why the case of an existing but
    // empty file uses a single newline.
    if (!c.settings.empty()) Settings(c.settings);
    ASSERT_TRUE(lists.ReadFileLists());
    EXPECT_EQ(lists.m_arrDataFiles, c.data ? Paths{"/s/d.zan"} : kDefaultData);
    EXPECT_EQ(lists.m_arrLogFiles, c.logs ? Paths{"/s/l.zan"} : kDefaultLogs);
    EXPECT_EQ(lists.m_arrLogGroups, c.logs ? Groups{5} : (Groups{1, 2}));
    EXPECT_EQ(lists.m_arrCtlFiles, c.ctl ? Paths{"/s/c.zan"} : kDefaultCtl);
    // One message covers the whole read, whether one list or all three had to be filled with
    // defaults.
    EXPECT_EQ(DefaultMessages(), (c.data && c.logs && c.ctl) ? 0u : 1u);
    // Comparing with the total makes any other message a failure too.
    EXPECT_EQ(app.user.messages.size(), DefaultMessages());
}

INSTANTIATE_TEST_SUITE_P(
    Sections, FileListsDefaultsTest,
    ::testing::Values(
        PartialCase{"no_settings_file", "", false, false, false},
        PartialCase{"empty_settings_file", "\n", false, false, false},
        PartialCase{"other_sections_only", "[BACKUP]\nFULLBACK=/b\n", false, false, false},
        PartialCase{"empty_sections", "[TBLFILE]\n[LOGFILE]\n[CTLFILE]\n", false, false, false},
        PartialCase{"data_files_only", "[TBLFILE]\n/s/d.zan=\n", true, false, false},
        PartialCase{"log_files_only", "[LOGFILE]\n/s/l.zan=5\n", false, true, false},
        PartialCase{"all_but_control_files", "[TBLFILE]\n/s/d.zan=\n[LOGFILE]\n/s/l.zan=5\n", true,
                    true, false},
        PartialCase{"all_three",
                    "[TBLFILE]\n/s/d.zan=\n[LOGFILE]\n/s/l.zan=5\n[CTLFILE]\n/s/c.zan=\n", true,
                    true, true}),
    [](const auto& p) { return std::string(p.param.label); });

// Message 19 goes to the owner window the derived object names.
class OwnedFileLists : public CDbFileLists {
  public:
    // The pointer is kept without ownership, so the window must outlive this object; the test
    // below declares the window first.
    explicit OwnedFileLists(ui::Window* owner) : m_owner(owner) {}

  protected:
    ui::Window* FileListsOwner() const override { return m_owner; }

  private:
    ui::Window* m_owner;
};

class OwnerRecordingUser : public testsupport::ScriptedUser {
  public:
    int ShowMessage(ui::Window* owner, unsigned id, unsigned type,
                    const std::vector<std::string>& insertions) override {
        // Recorded before forwarding, so owners[i] belongs to messages[i] of the base class.
        owners.push_back(owner);
        return ScriptedUser::ShowMessage(owner, id, type, insertions);
    }
    std::vector<ui::Window*> owners;
};

class OwnerRecordingApp : public testsupport::ScriptedApp {
  public:
    // Messages sent through User() land in recorder, so tests using this class look at
    // app.recorder and not at the inherited app.user.
    ui::UserPort& User() override { return recorder; }
    OwnerRecordingUser recorder;
};

TEST(FileListsOwnerTest, DefaultMessageHasTheOwnerWindow) {
    testsupport::TempFolder folder;
    OwnerRecordingApp app;
    app.settingsFile = folder.File("qmtl.ini");
    ui::Window window;
    OwnedFileLists lists(&window);
    // No settings file was written, so all three lists fall back to defaults and the message is
    // shown once.
    ASSERT_TRUE(lists.ReadFileLists());
    ASSERT_EQ(app.recorder.messages.size(), 1u);
    EXPECT_EQ(app.recorder.messages[0].id, ids::kMsgDefaultFileLists);
    EXPECT_EQ(app.recorder.owners, std::vector<ui::Window*>{&window});
}

TEST_F(FileListsTest, DefaultsDoNotReachTheSettingsFile) {
    Settings("[BACKUP]\nFULLBACK=/b\n");
    const std::string before = folder.Read("qmtl.ini");
    ASSERT_TRUE(lists.ReadFileLists());
    EXPECT_EQ(folder.Read("qmtl.ini"), before);
}

struct FolderCase {
    const char* label;
    std::optional<std::string> rdbms73, rdbms72, rdbms71, home;
    std::string folder;
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.label; }

class DefaultFolderTest : public FileListsTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(DefaultFolderTest, DefaultsLieInTheDatabaseFolder) {
    const FolderCase& c = GetParam();
    // These values replace the ones set by the fixture's constructor, and they must be in place
    // before ReadFileLists looks for the folder.
    env.Set("RDBMS73_CONTROL", c.rdbms73);
    env.Set("RDBMS72_CONTROL", c.rdbms72);
    env.Set("RDBMS71_CONTROL", c.rdbms71);
    env.Set("ZANTIR_HOME", c.home);
    ASSERT_TRUE(lists.ReadFileLists());
    const std::string& f = c.folder;
    EXPECT_EQ(lists.m_arrDataFiles, (Paths{f + "/sys1zntr.zan", f + "/rbs1zntr.zan",
                                           f + "/usr1zntr.zan", f + "/tmp1zntr.zan"}));
    EXPECT_EQ(lists.m_arrLogFiles, (Paths{f + "/log1zntr.zan", f + "/log2zntr.zan"}));
    EXPECT_EQ(lists.m_arrCtlFiles, (Paths{f + "/ctl1zntr.zan", f + "/ctl2zntr.zan"}));
    EXPECT_EQ(DefaultMessages(), 1u);
}

const std::string kTooLong(300, 'x');

// The first usable variable wins, in the order 73, 72, 71, and its value is the folder as it
// stands. ZANTIR_HOME comes next with "/database" appended, so "/zh" gives "/zh/database", and
// "/zannt/database" is the last resort. A value of 300 characters is passed over as if it were
// unset.
INSTANTIATE_TEST_SUITE_P(
    Variables, DefaultFolderTest,
    ::testing::Values(
        FolderCase{"rdbms73_first", "/v73", "/v72", "/v71", "/home", "/v73"},
        FolderCase{"rdbms72_when_73_unset", std::nullopt, "/v72", "/v71", "/home", "/v72"},
        FolderCase{"rdbms71_last", std::nullopt, std::nullopt, "/v71", "/home", "/v71"},
        FolderCase{"home_database", std::nullopt, std::nullopt, std::nullopt, "/zh",
                   "/zh/database"},
        FolderCase{"too_long_value_does_not_expand", kTooLong, std::nullopt, std::nullopt, "/zh",
                   "/zh/database"},
        FolderCase{"nothing_set", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                   "/zannt/database"}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(FileListsTest, GarbageSettingsFileReadsWithoutHarm) {
    static constexpr char kBinary[] = "\x00\xff[TBLFILE\n=\n[\n]]]\n\x01=\x02\n";
    // The data begins with a NUL, so the length must be given explicitly; the 1 taken off is the
    // literal's own terminator.
    std::string garbage(kBinary, sizeof kBinary - 1);
    garbage += std::string(5000, 'z') + "\n[LOGFILE]\n" + std::string(3000, '=') + "\n/l=\xff\n";
    Settings(garbage);
    EXPECT_TRUE(lists.ReadFileLists());
    // Damaged text may yield some log entries or none, but the two parallel arrays must still
    // match in length.
    EXPECT_EQ(lists.m_arrLogFiles.size(), lists.m_arrLogGroups.size());
    EXPECT_FALSE(lists.m_arrDataFiles.empty());
    EXPECT_FALSE(lists.m_arrCtlFiles.empty());
}

TEST_F(FileListsTest, MissingGroupsAreWrittenAsZero) {
    lists.m_arrDataFiles = {"/d"};
    lists.m_arrLogFiles = {"/l1", "/l2"};
    // One group for two log files: /l2 at index 1 has no counterpart and must be written as 0, not
    // read from beyond the end of the array.
    lists.m_arrLogGroups = {4};
    lists.m_arrCtlFiles = {"/c"};
    ASSERT_EQ(lists.WriteFileLists(), 0);
    EXPECT_EQ(Value("LOGFILE", "/l1"), "4");
    EXPECT_EQ(Value("LOGFILE", "/l2"), "0");
}

}  // namespace
