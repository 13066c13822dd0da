#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "test_installation.h"
#include "test_session.h"

namespace zantir::testing {
namespace {

// Each damage of the MOUNT/OPEN table, made to the files of a closed
// database, shows at the step that checks it, with the file in quotes.
class DamageTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_inst.ok()) << m_inst.CreateResult().err; }

    // Opens, commits a row and does a log switch, then shuts down in order:
    // the control file moves on past any copy taken before.
    void AdvanceDatabase() {
        TestSession s;
        ASSERT_EQ(s.Start(m_inst.StartupText(), 2), 0);
        if (s.Exec("CREATE TABLE t (n NUMBER)") != 0) {
            ASSERT_EQ(s.Exec("SELECT COUNT(*) FROM t"), 0);
        }
        ASSERT_EQ(s.Exec("INSERT INTO t VALUES (1)"), 0);
        ASSERT_EQ(s.Exec("COMMIT"), 0);
        ASSERT_EQ(s.Exec("ALTER SYSTEM SWITCH LOGFILE"), 0);
        ASSERT_EQ(s.StopOrderly(), 0);
    }
    // Starts to the stage and returns the code of the step that failed, with
    // the library's text of it.
    int StartTo(int stage, std::string* text) {
        m_session = std::make_unique<TestSession>();
        int rc = m_session->Start(m_inst.StartupText(), stage);
        *text = m_session->ErrorText(rc);
        return rc;
    }
    void Overwrite(const std::string& path, long offset, const std::string& bytes) {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f.good());
        f.seekp(offset);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    TestInstallation m_inst;
    std::unique_ptr<TestSession> m_session;
};

TEST_F(DamageTest, MissingControlFileCopy) {
    std::filesystem::remove(m_inst.DbFile("ctl2zntr.zan"));
    std::string text;
    EXPECT_EQ(StartTo(1, &text), 205);
    EXPECT_NE(text.find("ZAN-00202: control file: '"), std::string::npos) << text;
    EXPECT_EQ(FirstQuoted(text), m_inst.DbFile("ctl2zntr.zan")) << text;
}

TEST_F(DamageTest, ControlFileCopiesThatDiffer) {
    ASSERT_TRUE(CopyFile(m_inst.DbFile("ctl2zntr.zan"), m_inst.Home() + "/old-ctl2"));
    AdvanceDatabase();
    ASSERT_TRUE(CopyFile(m_inst.Home() + "/old-ctl2", m_inst.DbFile("ctl2zntr.zan")));
    std::string text;
    EXPECT_EQ(StartTo(1, &text), 214);
    EXPECT_EQ(FirstQuoted(text), m_inst.DbFile("ctl2zntr.zan")) << text;
}

TEST_F(DamageTest, MissingDataFile) {
    std::filesystem::remove(m_inst.DbFile("usr1zntr.zan"));
    std::string text;
    EXPECT_EQ(StartTo(2, &text), 1157);
    EXPECT_NE(text.find("ZAN-01110: data file "), std::string::npos) << text;
    EXPECT_EQ(FirstQuoted(text), m_inst.DbFile("usr1zntr.zan")) << text;
}

TEST_F(DamageTest, DataFileOlderThanTheControlFile) {
    ASSERT_TRUE(CopyFile(m_inst.DbFile("usr1zntr.zan"), m_inst.Home() + "/old-usr1"));
    AdvanceDatabase();
    ASSERT_TRUE(CopyFile(m_inst.Home() + "/old-usr1", m_inst.DbFile("usr1zntr.zan")));
    std::string text;
    EXPECT_EQ(StartTo(2, &text), 1113);
    EXPECT_NE(text.find("ZAN-01110"), std::string::npos) << text;
    EXPECT_EQ(FirstQuoted(text), m_inst.DbFile("usr1zntr.zan")) << text;
}

TEST_F(DamageTest, CorruptedDataFileHeader) {
    Overwrite(m_inst.DbFile("sys1zntr.zan"), 16, std::string(64, '\x5a'));
    std::string text;
    EXPECT_EQ(StartTo(2, &text), 1122);
    EXPECT_NE(text.find("ZAN-01110"), std::string::npos) << text;
    EXPECT_EQ(FirstQuoted(text), m_inst.DbFile("sys1zntr.zan")) << text;
}

TEST_F(DamageTest, WholeLogGroupMissing) {
    std::filesystem::remove(m_inst.DbFile("log2zntr.zan"));
    std::string text;
    EXPECT_EQ(StartTo(2, &text), 313);
    EXPECT_NE(text.find("ZAN-00312: online log 2 thread 1: '"), std::string::npos) << text;
    EXPECT_EQ(FirstQuoted(text), m_inst.DbFile("log2zntr.zan")) << text;
}

// A block the data file counts as used that is all zeros, or fails its
// checksum, is damage of that file: the open is refused naming it, never
// answered with the tables or rows it held missing.
TEST_F(DamageTest, ADamagedBlockInUseRefusesTheOpen) {
    struct Case {
        const char* name;
        const char* file;
        long offset;
        std::string bytes;
    };
    const Case kCases[] = {
        {"the first dictionary block zeroed", "sys1zntr.zan", 4096, std::string(4096, '\0')},
        {"the first table block zeroed", "usr1zntr.zan", 4096, std::string(4096, '\0')},
        {"a byte of the first table block changed", "usr1zntr.zan", 4096 + 200, "\x5a"},
    };
    AdvanceDatabase();
    const std::string home = m_inst.Home();
    for (const char* f : {"sys1zntr.zan", "usr1zntr.zan"})
        ASSERT_TRUE(CopyFile(m_inst.DbFile(f), home + "/" + f));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const char* f : {"sys1zntr.zan", "usr1zntr.zan"})
            ASSERT_TRUE(CopyFile(home + "/" + f, m_inst.DbFile(f)));
        Overwrite(m_inst.DbFile(c.file), c.offset, c.bytes);
        std::string text;
        EXPECT_EQ(StartTo(2, &text), 1578);
        EXPECT_NE(text.find("ZAN-01110: data file "), std::string::npos) << text;
        EXPECT_EQ(FirstQuoted(text), m_inst.DbFile(c.file)) << text;
        m_session.reset();
        m_inst.KillServer(SIGKILL);
    }
}

// Copies of one version that differ: the one named first is the copy with a
// byte changed that no checksum of its contents covers.
TEST_F(DamageTest, ControlFileCopiesOfOneVersionNameTheDamagedOne) {
    AdvanceDatabase();
    const std::string saved = m_inst.Home() + "/ctl";
    ASSERT_TRUE(CopyFile(m_inst.DbFile("ctl1zntr.zan"), saved));
    for (const char* damaged : {"ctl1zntr.zan", "ctl2zntr.zan"}) {
        SCOPED_TRACE(damaged);
        for (const char* copy : {"ctl1zntr.zan", "ctl2zntr.zan"})
            ASSERT_TRUE(CopyFile(saved, m_inst.DbFile(copy)));
        Overwrite(m_inst.DbFile(damaged), 2000, "\x01");
        std::string text;
        EXPECT_EQ(StartTo(1, &text), 214);
        EXPECT_EQ(FirstQuoted(text), m_inst.DbFile(damaged)) << text;
        m_session.reset();
        m_inst.KillServer(SIGKILL);
    }
}

TEST_F(DamageTest, ErrorTextOfAnotherCodeIsTheCatalogueLine) {
    std::filesystem::remove(m_inst.DbFile("ctl1zntr.zan"));
    std::string text;
    ASSERT_EQ(StartTo(1, &text), 205);
    EXPECT_EQ(m_session->ErrorText(1034), "ZAN-01034: Zantir not available");
    // The stack of the latest error stays until the next one.
    EXPECT_EQ(m_session->ErrorText(205), text);
    char small[16];
    EXPECT_EQ(zan_errtext(m_session->Lda(), 205, small, sizeof small), 0);
    EXPECT_EQ(std::string(small), text.substr(0, 15));
}

}  // namespace
}  // namespace zantir::testing
