/*
 * Checks the v$ and sys views and the column interface of the client library against a real
 * server. Some tests read whole results through the session's Query; others drive the session's
 * cda by hand, in the order parse, define, exec, fetch, with describe possible right after the
 * parse. The fetched values land in local buffers named at define time, so those must outlive the
 * last fetch. The last test adds a second client process and watches it appear in v$session and
 * leave again.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "test_installation.h"
#include "test_session.h"

// Handed to the spawned zanadm, so that it sees the environment the installation set in this
// process.
extern char** environ;

namespace zantir::testing {
namespace {

// Gives each test an installation of its own with the database open, so a test may stop the server
// or create tables without touching another.
class ViewsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_inst.ok()) << m_inst.CreateResult().err;
        ASSERT_EQ(m_s.Start(m_inst.StartupText(), 2), 0);
    }
    // Declared before the session, hence destroyed after it: the session ends while the server can
    // still be running.
    TestInstallation m_inst;
    TestSession m_s;
};

struct Described {
    int32_t size = 0, display = 0;
    // Precision and scale start at -1, so a describe that leaves them unset cannot pass for the 0
    // that the GROUP# check expects.
    int16_t type = 0, precision = -1, scale = -1, nullable = 0;
    std::string name;
};

// Describes the select-list item at pos, counted from 1, and returns the library's code. len goes
// in as the room in name, one byte less than the buffer, and is then used as the length of the
// name.
int Describe(unsigned char* cda, int pos, Described* d) {
    char name[256] = {};
    int32_t len = 255;
    int rc = zan_describe(cda, pos, &d->size, &d->type, name, &len, &d->display, &d->precision,
                          &d->scale, &d->nullable);
    d->name.assign(name, static_cast<size_t>(len));
    return rc;
}

TEST_F(ViewsTest, LogfileGroupIsAnUnconstrainedNumberFetchedAsFloat) {
    unsigned char* cda = m_s.Cda();
    ASSERT_EQ(m_s.Exec("COMMIT"), 0);  // opens the cursor
    ASSERT_EQ(zan_parse(cda, "SELECT group#, member FROM v$logfile", -1, 1, 1), 0);
    uint16_t kind = 0;
    // Copied rather than read through a cast pointer, since the cda is a plain byte array with no
    // promised alignment.
    std::memcpy(&kind, cda + ZAN_KIND_OFFSET, 2);
    EXPECT_EQ(kind, ZAN_KIND_QUERY);
    Described group, member, past;
    ASSERT_EQ(Describe(cda, 1, &group), 0);  // right after parse
    EXPECT_EQ(group.type, ZAN_TYPE_NUMBER);
    EXPECT_EQ(group.precision, 0);
    EXPECT_EQ(group.scale, 0);
    EXPECT_EQ(group.name, "GROUP#");
    ASSERT_EQ(Describe(cda, 2, &member), 0);
    EXPECT_EQ(member.type, ZAN_TYPE_TEXT);
    // The select list has two items, so position 3 is the first one past its end.
    EXPECT_NE(Describe(cda, 3, &past), 0);
    EXPECT_EQ(TestSession::CodeOf(cda), 1007);

    float g = 0;
    char path[256] = {};
    int16_t ind[2];
    uint16_t len[2], rc[2];
    ASSERT_EQ(
        zan_define(cda, 1, &g, 4, ZAN_EXT_FLOAT, -1, &ind[0], nullptr, -1, -1, &len[0], &rc[0]), 0);
    ASSERT_EQ(zan_define(cda, 2, path, 256, ZAN_EXT_STRING, -1, &ind[1], nullptr, -1, -1, &len[1],
                         &rc[1]),
              0);
    ASSERT_EQ(zan_exec(cda), 0);
    ASSERT_EQ(zan_fetch(cda), 0);
    EXPECT_FLOAT_EQ(g, 1.0f);
    EXPECT_EQ(std::string(path), m_inst.DbFile("log1zntr.zan"));
    // The second row overwrites the same g and path, which is why the first row is checked before
    // this call.
    ASSERT_EQ(zan_fetch(cda), 0);
    EXPECT_FLOAT_EQ(g, 2.0f);
    // The third fetch finds no row: the view lists exactly two members, one for group 1 and one
    // for group 2.
    EXPECT_NE(zan_fetch(cda), 0);
    EXPECT_EQ(TestSession::CodeOf(cda), 1403);
}

TEST_F(ViewsTest, CatalogueQueriesAnswer) {
    std::vector<TextRow> rows;
    ASSERT_EQ(m_s.Query("SELECT name FROM v$database", &rows), 0);
    EXPECT_EQ(rows, (std::vector<TextRow>{{"zantir"}}));
    ASSERT_EQ(m_s.Query("SELECT log_mode from v$database", &rows), 0);
    EXPECT_EQ(rows, (std::vector<TextRow>{{"NOARCHIVELOG"}}));
    ASSERT_EQ(m_s.Query("SELECT value FROM v$parameter WHERE name='control_files'", &rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    // Both control files stand in the one parameter value, so each path is searched for within it.
    EXPECT_NE(rows[0][0]->find(m_inst.DbFile("ctl1zntr.zan")), std::string::npos);
    EXPECT_NE(rows[0][0]->find(m_inst.DbFile("ctl2zntr.zan")), std::string::npos);
    ASSERT_EQ(m_s.Query("SELECT file_name, tablespace_name FROM sys.dba_data_files", &rows), 0);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (TextRow{m_inst.DbFile("sys1zntr.zan"), "SYSTEM"}));
    EXPECT_EQ(rows[3], (TextRow{m_inst.DbFile("tmp1zntr.zan"), "TEMP"}));
    ASSERT_EQ(m_s.Query("SELECT name, value, isdefault FROM v$parameter", &rows), 0);
    // Stays false when no db_name row comes back, so a missing parameter fails the test as a wrong
    // value does.
    bool sawDbName = false;
    for (const auto& r : rows)
        if (r[0] == "db_name") sawDbName = r[1] == "zantir" && r[2] == "FALSE";
    EXPECT_TRUE(sawDbName);
}

TEST_F(ViewsTest, NullValuesFetchWith1405AndIndicator) {
    unsigned char* cda = m_s.Cda();
    // Run for its effect on the cda: it opens the cursor that the direct zan_parse below needs.
    ASSERT_EQ(m_s.Exec("COMMIT"), 0);
    ASSERT_EQ(zan_parse(cda, "SELECT username, to_char(sid) FROM v$session", -1, 1, 1), 0);
    char user[64], sid[64];
    int16_t ind[2];
    uint16_t len[2], rc[2];
    ASSERT_EQ(
        zan_define(cda, 1, user, 64, ZAN_EXT_STRING, -1, &ind[0], nullptr, -1, -1, &len[0], &rc[0]),
        0);
    ASSERT_EQ(
        zan_define(cda, 2, sid, 64, ZAN_EXT_STRING, -1, &ind[1], nullptr, -1, -1, &len[1], &rc[1]),
        0);
    ASSERT_EQ(zan_exec(cda), 0);
    // Background rows come first and have no user name.
    EXPECT_NE(zan_fetch(cda), 0);
    // The non-zero code does not mean the row is lost: the indicators tell the null user name (-1)
    // from the sid (0), which has arrived.
    EXPECT_EQ(TestSession::CodeOf(cda), 1405);
    EXPECT_EQ(ind[0], -1);
    EXPECT_EQ(ind[1], 0);
    EXPECT_STRNE(sid, "");
}

TEST_F(ViewsTest, DataFilesNeedAnOpenDatabase) {
    ASSERT_EQ(m_s.StopOrderly(), 0);
    // SetUp opened the database, so it is stopped and brought back to stage 1, mounted only. There
    // the data file view answers 1219, while the log file view still gives its two rows.
    ASSERT_EQ(m_s.Start(m_inst.StartupText(), 1), 0);
    std::vector<TextRow> rows;
    EXPECT_EQ(m_s.Query("SELECT file_name, tablespace_name FROM sys.dba_data_files", &rows), 1219);
    EXPECT_EQ(m_s.Query("SELECT group#, member FROM v$logfile", &rows), 0);
    EXPECT_EQ(rows.size(), 2u);
}

TEST_F(ViewsTest, LongColumnsArriveInPieces) {
    ASSERT_EQ(m_s.Exec("CREATE TABLE notes (id NUMBER(4), body LONG)"), 0);
    std::string body;
    // 25 x 10 characters make 250, which is no multiple of the 100-byte piece used below.
    for (int i = 0; i < 25; ++i) body += "0123456789";
    ASSERT_EQ(m_s.Exec("INSERT INTO notes VALUES (1, '" + body + "')"), 0);
    unsigned char* cda = m_s.Cda();
    ASSERT_EQ(zan_parse(cda, "SELECT id, body FROM notes", -1, 1, 1), 0);
    Described d;
    ASSERT_EQ(Describe(cda, 2, &d), 0);
    EXPECT_EQ(d.type, ZAN_TYPE_LONG);
    ASSERT_EQ(Describe(cda, 1, &d), 0);
    EXPECT_EQ(d.precision, 4);
    int32_t id = 0;
    // One byte is enough for the define, because the body is read piece by piece with zan_flng
    // after the fetch.
    char one[1];
    int16_t ind[2];
    uint16_t len[2], rc[2];
    ASSERT_EQ(
        zan_define(cda, 1, &id, 4, ZAN_EXT_INTEGER, -1, &ind[0], nullptr, -1, -1, &len[0], &rc[0]),
        0);
    ASSERT_EQ(
        zan_define(cda, 2, one, 1, ZAN_EXT_LONG, -1, &ind[1], nullptr, -1, -1, &len[1], &rc[1]), 0);
    ASSERT_EQ(zan_exec(cda), 0);
    ASSERT_EQ(zan_fetch(cda), 0);
    EXPECT_EQ(id, 1);
    std::string got;
    // Offsets 0, 100 and 200 yield 100, 100 and 50 bytes; the short piece ends the loop. A body of
    // exactly 200 bytes would need one more call, returning 0 bytes, to end it.
    for (int32_t offset = 0;; offset += 100) {
        char piece[100];
        uint32_t n = 0;
        ASSERT_EQ(zan_flng(cda, 2, piece, 100, 8, &n, offset), 0);
        got.append(piece, n);
        if (n < 100) break;
    }
    EXPECT_EQ(got, body);
}

TEST_F(ViewsTest, AnInteractiveZanadmSessionShowsInVSession) {
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    int devnull = ::open("/dev/null", O_WRONLY);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, devnull, 1);
    posix_spawn_file_actions_adddup2(&fa, devnull, 2);
    // The child must not keep the write end of its own input, or it would never see the end of
    // input when the test closes its copy.
    posix_spawn_file_actions_addclose(&fa, in[1]);
    // A local copy, because argv needs writable char pointers and Sid() returns a const string.
    std::string sid = m_inst.Sid();
    std::vector<char*> argv = {const_cast<char*>(ZANADM_PATH), const_cast<char*>("sql"), sid.data(),
                               nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, ZANADM_PATH, &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(devnull);
    const char* sql =
        "SELECT username,to_char(sid),to_char(serial#),status FROM v$session WHERE username is not "
        "NULL";
    std::vector<TextRow> rows;
    // The child logs on in its own time, so the view is polled for up to about 5 seconds until the
    // second session shows.
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(m_s.Query(sql, &rows), 0);
        if (rows.size() >= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "INTERNAL");
    EXPECT_EQ(rows[1][0], "INTERNAL");
    // Both sessions belong to the same user, so the differing sid proves that they are two.
    EXPECT_NE(rows[0][1], rows[1][1]);
    int active = 0;
    for (const auto& r : rows) active += r[3] == "ACTIVE";
    EXPECT_EQ(active, 1);  // the one asking
    ::close(in[1]);        // end of input ends the interactive session
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(m_s.Query(sql, &rows), 0);
    EXPECT_EQ(rows.size(), 1u);
}

}  // namespace
}  // namespace zantir::testing
