// zanbackup against a running instance: a data file saved in backup mode while
// the database is open, lost after more commits and a crash, put back from the
// folder or the tape and recovered with every committed row; and what it
// refuses to save while the instance runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "test_installation.h"
#include "test_session.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;
using testsupport::RunTool;
using testsupport::ToolResult;
using zantir::testing::TestInstallation;
using zantir::testing::TestSession;
using zantir::testing::TextRow;

// Drives the zanbackup tool as a separate program against a live instance that the fixture sets
// up. Make creates the installation and starts a session, AddRows commits rows and counts them in
// m_nRows, and Zanbackup runs the tool for that same installation. The tests then look at the exit
// code, the settings file, the catalog or the tape image, and ask the session whether backup mode
// has ended. The free functions read tape images and catalogs independently of the code under
// test. Make has to come first, since the other helpers use the installation and session it
// creates.
uint32_t Le32At(const std::string& s, size_t at) {
    uint32_t v = 0;
    // Goes from the highest byte down, so the byte at the lowest address ends up lowest: CD 07 00
    // 00 gives 1997.
    for (size_t i = 4; i-- > 0;) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

// Returns the data records of a tape image in order (marks left out).
std::vector<std::string> TapeBlocks(const std::string& image) {
    std::vector<std::string> blocks;
    for (size_t at = 0; at + 4 <= image.size();) {
        const uint32_t header = Le32At(image, at);
        // A zero word or one with any of its top four bits set is a mark of four bytes, without
        // data or trailer.
        if (header == 0 || header >> 28 != 0) {
            at += 4;
            continue;
        }
        blocks.push_back(image.substr(at + 4, header));
        // A record is its length, the data, a padding byte if the length is odd, and the length
        // again: 512 bytes of data take 520, 5 bytes would take 14.
        at += 8 + header + (header & 1);
    }
    return blocks;
}

// Returns the content of the last copy of path on the tape image; nullopt when none.
std::optional<std::string> SavedOnTape(const std::string& imagePath, const std::string& path) {
    const std::vector<std::string> blocks = TapeBlocks(ReadAll(imagePath));
    // Searched from the end, so that the newest copy wins when a file was saved more than once.
    for (size_t i = blocks.size(); i-- > 0;) {
        const std::string& b = blocks[i];
        // The zero byte is part of the comparison; without it a longer path that starts with this
        // one would match too.
        if (b.compare(0, path.size() + 1, path + '\0') != 0) continue;
        const uint32_t size = Le32At(b, path.size() + 1);
        std::string content;
        // Data blocks follow the header block directly. A file of 600 bytes in blocks of 512 takes
        // two of them, 1024 bytes, and the cut to size below drops the padding.
        for (size_t j = i + 1; j < blocks.size() && content.size() < size; ++j)
            content += blocks[j];
        if (content.size() < size) return std::nullopt;
        return content.substr(0, size);
    }
    return std::nullopt;
}

// Returns the value of "key=" in the text of an initialisation file ("" when missing).
std::string ValueOf(const std::string& text, const std::string& key) {
    // The leading line break ties the match to the start of a line, so a key on the very first
    // line is not found. Sections are not looked at: the first match in the text counts.
    const size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return {};
    // Skips the line break, the key and the '='.
    const size_t start = at + key.size() + 2;
    return text.substr(start, text.find('\n', start) - start);
}

class OnlineBackupTest : public ::testing::Test {
  protected:
    // The variable belongs to the whole test process and would otherwise reach the tests that run
    // later.
    void TearDown() override { unsetenv("ZANTIR_TAPE0"); }

    // Creates an installation and starts it to stage (0 started, 1 mounted, 2 open).
    void Make(const std::vector<std::string>& options, int stage,
              const std::string& password = "") {
        m_pInst = std::make_unique<TestInstallation>(options);
        ASSERT_TRUE(m_pInst->ok()) << m_pInst->CreateResult().err;
        // The password is set before the instance starts, and the session then has to start with
        // it.
        if (!password.empty()) {
            const auto set =
                zantir::testing::RunZanadm({"password", m_pInst->Sid()}, password + "\n");
            ASSERT_EQ(set.exitCode, 0) << set.err;
        }
        m_pSession = std::make_unique<TestSession>();
        ASSERT_EQ(m_pSession->Start(m_pInst->StartupText(), stage, password), 0);
        if (stage == 2) {
            ASSERT_EQ(m_pSession->Exec("CREATE TABLE t (n NUMBER, s VARCHAR2(200))"), 0);
        }
    }
    // Commits rows one by one; a log switch after every switchEvery rows (0: none).
    void AddRows(int rows, int switchEvery = 0) {
        ASSERT_EQ(m_pSession->CommitRows(&m_nRows, rows, switchEvery), 0);
    }
    ToolResult Zanbackup(std::vector<std::string> args, const std::string& input = "") {
        // The options go in behind the first argument, the kind of backup, so args must not be
        // empty: {"datafile", "--folder", X} becomes datafile --home H --sid S --folder X.
        args.insert(args.begin() + 1, {"--home", m_pInst->Home(), "--sid", m_pInst->Sid()});
        return RunTool(ZANBACKUP_PATH, args, input);
    }
    long CurrentSequence() {
        std::vector<TextRow> rows;
        if (m_pSession->Query("SELECT sequence# FROM v$log", &rows) != 0) return -1;
        // A failed query and a log without any sequence number both give -1, which is below every
        // real number.
        long highest = -1;
        for (const auto& row : rows)
            if (row[0]) highest = std::max(highest, std::stol(*row[0]));
        return highest;
    }
    std::string File(const std::string& name) const { return m_pInst->DbFile(name); }
    // The fixture does not create this folder, so a test can take its absence as proof that the
    // tool wrote nothing.
    std::string Backups() const { return m_pInst->Home() + "/backups"; }
    std::string Settings() const { return ReadAll(m_pInst->Home() + "/settings/qmtl.ini"); }

    // Declared before the session, so it is destroyed after it: the session runs on the files of
    // this installation.
    std::unique_ptr<TestInstallation> m_pInst;
    std::unique_ptr<TestSession> m_pSession;
    long m_nRows = 0;
};

class OnlineBackupToMedium : public OnlineBackupTest, public ::testing::WithParamInterface<bool> {
  protected:
    bool OnTape() const { return GetParam(); }
};

TEST_P(OnlineBackupToMedium, SavedCopyIsRecoveredWithEveryCommittedRow) {
    Make({"--archivelog"}, 2);
    AddRows(5);
    const std::string data = File("usr1zntr.zan");
    const std::string image = m_pInst->Home() + "/tape.tap";
    // Makes the tape name \\.\TAPE0 stand for an image file, and has to be set before the tool is
    // started.
    setenv("ZANTIR_TAPE0", image.c_str(), 1);
    const long sequence = CurrentSequence();
    const ToolResult run = OnTape()
                               ? Zanbackup({"datafile", "--tape", "\\\\.\\TAPE0", "--file", data})
                               : Zanbackup({"datafile", "--folder", Backups(), "--file", data});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ValueOf(Settings(), "TBLSBACK"), OnTape() ? "TAPE0" : Backups());
    // Backup mode is over and the redo of the backup period went to a new log.
    EXPECT_EQ(m_pSession->Exec("ALTER TABLESPACE users END BACKUP"), 1142);
    EXPECT_GT(CurrentSequence(), sequence);

    // These rows are committed after the copy was taken and are missing from it. A switch after
    // every 4 of the 12 spreads them over several logs, so that recovery has to go through more
    // than one.
    AddRows(12, 4);
    ASSERT_EQ(m_pSession->Shutdown(ZAN_SHUTDOWN_ABORT), 0);
    m_pSession = std::make_unique<TestSession>();
    ASSERT_TRUE(fs::remove(data));
    if (OnTape()) {
        const auto saved = SavedOnTape(image, data);
        ASSERT_TRUE(saved.has_value());
        testsupport::TempFolder scratch;
        ASSERT_TRUE(zantir::testing::CopyFile(scratch.Write("copy", *saved), data));
    } else {
        const std::string catalog = ReadAll(Backups() + "/vsbackup.ini");
        EXPECT_NE(catalog.find("BACKUP1=TBLS "), std::string::npos) << catalog;
        const std::string copy = ValueOf(catalog, data);
        ASSERT_FALSE(copy.empty()) << catalog;
        ASSERT_TRUE(zantir::testing::CopyFile(copy, data));
    }

    // The copy keeps the checkpoint of the start of backup mode: it needs the logs.
    ASSERT_EQ(m_pSession->Start(m_pInst->StartupText(), 1), 0);
    // The refusal shows that the old copy really is in place; had the open worked, the recovery
    // below would prove nothing.
    ASSERT_EQ(m_pSession->Exec("ALTER DATABASE zantir OPEN "), 1113);
    ASSERT_EQ(m_pSession->Exec("ALTER DATABASE zantir RECOVER AUTOMATIC "), 0)
        << m_pSession->ErrorText(1);
    ASSERT_EQ(m_pSession->Exec("ALTER DATABASE zantir OPEN "), 0);
    std::vector<TextRow> rows;
    ASSERT_EQ(m_pSession->Query("SELECT COUNT(*) FROM t", &rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    // Counts the 5 rows from before the backup and the 12 from after it.
    EXPECT_EQ(rows[0][0].value_or(""), std::to_string(m_nRows));
}

INSTANTIATE_TEST_SUITE_P(FolderAndTape, OnlineBackupToMedium, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Tape" : "Folder"; });

TEST_F(OnlineBackupTest, RefusesWhatItCannotSaveWhileTheInstanceRuns) {
    // A data-file backup wants an open instance in ARCHIVELOG mode, while full and controlfile
    // backups want none running at all; the last two cases therefore fail on an instance that
    // would suit the first kind.
    const struct {
        const char* name;
        std::vector<std::string> options;
        int stage;
        const char* kind;
        const char* message;
    } cases[] = {
        {"noarchivelog", {}, 2, "datafile", "the database is in NOARCHIVELOG mode"},
        {"started", {"--archivelog"}, 0, "datafile", "the instance is STARTED, not OPEN"},
        {"mounted", {"--archivelog"}, 1, "datafile", "the instance is MOUNTED, not OPEN"},
        {"full", {"--archivelog"}, 2, "full", "is running; shut it down"},
        {"controlfile", {"--archivelog"}, 2, "controlfile", "is running; shut it down"},
    };
    for (const auto& c : cases) {
        Make(c.options, c.stage);
        const std::string settings = Settings();
        const ToolResult run = Zanbackup({c.kind, "--folder", Backups()});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_FALSE(fs::exists(Backups())) << c.name;
        EXPECT_EQ(Settings(), settings) << c.name;
        // The statement is only tried on an open instance. 1142 is its answer when the tablespace
        // is not in backup mode.
        if (c.stage == 2) {
            EXPECT_EQ(m_pSession->Exec("ALTER TABLESPACE users END BACKUP"), 1142) << c.name;
        }
        // The session goes before the installation it runs on, and both are gone before the next
        // case makes its own.
        m_pSession.reset();
        m_pInst.reset();
    }
}

TEST_F(OnlineBackupTest, AFailedCopyEndsBackupModeAndRecordsNothing) {
    Make({"--archivelog"}, 2);
    testsupport::TempFolder scratch;
    // A plain file as the parent makes creating the folder fail whatever rights the test runs
    // with.
    const std::string notAFolder = scratch.Write("file", "x");
    const std::string settings = Settings();
    const ToolResult run = Zanbackup({"datafile", "--folder", notAFolder + "/backups"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot create the backup folder"), std::string::npos) << run.err;
    EXPECT_EQ(m_pSession->Exec("ALTER TABLESPACE users END BACKUP"), 1142);
    // No --file was given, so the system tablespace was part of the backup as well and must be out
    // of backup mode too.
    EXPECT_EQ(m_pSession->Exec("ALTER TABLESPACE system END BACKUP"), 1142);
    EXPECT_EQ(Settings(), settings);
}

TEST_F(OnlineBackupTest, ReadsThePasswordWhenTheDatabaseHasOne) {
    Make({"--archivelog"}, 2, "s3cret");
    const ToolResult wrong = Zanbackup({"datafile", "--folder", Backups()}, "guess\n");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("ZAN-01031"), std::string::npos) << wrong.err;
    // With empty input the tool must report the missing password.
    const ToolResult none = Zanbackup({"datafile", "--folder", Backups()});
    EXPECT_NE(none.err.find("no password given"), std::string::npos) << none.err;
    EXPECT_FALSE(fs::exists(Backups()));

    const ToolResult right = Zanbackup({"datafile", "--folder", Backups()}, "s3cret\n");
    ASSERT_EQ(right.exitCode, 0) << right.err;
    EXPECT_EQ(right.err.find("s3cret"), std::string::npos);
    const std::string catalog = ReadAll(Backups() + "/vsbackup.ini");
    EXPECT_FALSE(ValueOf(catalog, File("sys1zntr.zan")).empty()) << catalog;
    EXPECT_FALSE(ValueOf(catalog, File("usr1zntr.zan")).empty()) << catalog;
}

}  // namespace
