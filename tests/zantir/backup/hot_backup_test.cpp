// The hot data-file backup against a scripted session: what it checks first,
// the statements it sends around the copy, and the names it refuses to send.
#include "zanbackup/hot_backup.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace zantir::backup;
using zantir::ErrorStack;

// Answers the queries from a table and records every statement; a statement
// whose text is in m_mapFailures fails with that code.
class ScriptedSession final : public SqlSession {
  public:
    // The statement is recorded before its result is looked up, so a statement that fails still
    // shows up in m_arrSent.
    int Execute(const std::string& sql) override {
        m_arrSent.push_back(sql);
        const auto it = m_mapFailures.find(sql);
        return it == m_mapFailures.end() ? 0 : it->second;
    }
    // Queries are not recorded, so m_arrSent holds only statements that change something. A query
    // whose text is not in the table fails with 942 and leaves rows alone; a test provokes this by
    // erasing an answer.
    int Query(const std::string& sql, TextRows& rows) override {
        const auto it = m_mapAnswers.find(sql);
        if (it == m_mapAnswers.end()) return 942;
        rows = it->second;
        return 0;
    }
    // Two lines on purpose: the messages under test quote the first line only.
    std::string ErrorText(int code) override {
        return "ZAN-" + std::to_string(code) + ": scripted\nZAN-00000: detail";
    }

    // By default the database is open, in ARCHIVELOG mode, and has three files in two tablespaces,
    // so a test replaces just the answer it is about. The keys must match the text of the queries
    // to the letter.
    std::map<std::string, TextRows> m_mapAnswers = {
        {"SELECT status FROM v$instance", {{"OPEN"}}},
        {"SELECT log_mode FROM v$database", {{"ARCHIVELOG"}}},
        {"SELECT file_name, tablespace_name FROM sys.dba_data_files",
         {{"/db/sys1zntr.zan", "SYSTEM"},
          {"/db/usr1zntr.zan", "USERS"},
          {"/db/usr2zntr.zan", "USERS"}}},
    };
    // Statement text to error code; a statement that is not listed succeeds with 0.
    std::map<std::string, int> m_mapFailures;
    std::vector<std::string> m_arrSent;
};

// The statements are compared as whole strings, so their case and spacing are part of what is
// tested.
const std::string kBeginUsers = "ALTER TABLESPACE USERS BEGIN BACKUP";
const std::string kEndUsers = "ALTER TABLESPACE USERS END BACKUP";
const std::string kBeginSystem = "ALTER TABLESPACE SYSTEM BEGIN BACKUP";
const std::string kEndSystem = "ALTER TABLESPACE SYSTEM END BACKUP";
const std::string kSwitch = "ALTER SYSTEM SWITCH LOGFILE";

TEST(PlainIdentifier, AcceptsOnlyWordsAStatementCanHold) {
    // The limit is 30 characters: the third name has exactly 30 and passes, the fourth has 31 and
    // fails. The first character must be a letter; digits, '_', '$' and '#' may only follow it.
    // The trailing line break and the two non-ASCII bytes show that the whole name is looked at,
    // byte by byte.
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"USERS", true},
        {"users_2$#", true},
        {"A23456789012345678901234567890", true},
        {"A234567890123456789012345678901", false},
        {"", false},
        {"2USERS", false},
        {"_USERS", false},
        {"USERS BEGIN BACKUP; DROP", false},
        {"US'ERS", false},
        {"USERS\n", false},
        {"\xc3\x84USERS", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlainIdentifier(c.name), c.plain) << c.name;
}

TEST(HotBackup, SavesInBackupModeThenSwitchesTheLog) {
    ScriptedSession session;
    std::vector<std::string> copied;
    // A snapshot taken inside the copy callback. The final list alone could not show whether the
    // copy ran between BEGIN and END.
    std::vector<std::string> sentBeforeCopy;
    const ErrorStack s =
        HotBackup(session).Take({"/db/usr2zntr.zan", "/db/usr1zntr.zan"}, [&](const auto& files) {
            copied = files;
            sentBeforeCopy = session.m_arrSent;
            return ErrorStack{};
        });
    ASSERT_TRUE(s.ok()) << BackupMessage(s);
    // The files reach the callback in the order in which they were asked for, not in that of the
    // data file query.
    EXPECT_EQ(copied, (std::vector<std::string>{"/db/usr2zntr.zan", "/db/usr1zntr.zan"}));
    // Both files belong to USERS, so one BEGIN covers them, and SYSTEM, which has no file in the
    // request, is left alone.
    EXPECT_EQ(sentBeforeCopy, (std::vector<std::string>{kBeginUsers}));
    EXPECT_EQ(session.m_arrSent, (std::vector<std::string>{kBeginUsers, kEndUsers, kSwitch}));
}

TEST(HotBackup, WithoutNamedFilesSavesEveryTablespace) {
    ScriptedSession session;
    std::vector<std::string> copied;
    ASSERT_TRUE(HotBackup(session)
                    .Take({},
                          [&](const auto& files) {
                              copied = files;
                              return ErrorStack{};
                          })
                    .ok());
    // An empty request stands for all three files of the scripted answer. They belong to two
    // tablespaces, so there are two BEGINs and two ENDs, the ENDs in the same order as the BEGINs,
    // and a single log switch after them.
    EXPECT_EQ(copied.size(), 3u);
    EXPECT_EQ(session.m_arrSent, (std::vector<std::string>{kBeginSystem, kBeginUsers, kEndSystem,
                                                           kEndUsers, kSwitch}));
}

// Cases where nothing may be copied and no backup mode may be left behind.
TEST(HotBackup, RefusesBeforeCopying) {
    // Each case replaces the answer to one query; an empty query keeps the default answers, so
    // that the wanted file alone causes the refusal. Tablespace names come from the database and
    // become part of the ALTER statements, which is why one that is not a plain word is refused
    // even when it is merely quoted.
    const struct {
        const char* name;
        std::string query;
        TextRows answer;
        std::vector<std::string> wanted;
        std::string message;
    } cases[] = {
        {"mounted",
         "SELECT status FROM v$instance",
         {{"MOUNTED"}},
         {},
         "the instance is MOUNTED, not OPEN"},
        {"started",
         "SELECT status FROM v$instance",
         {{"STARTED"}},
         {},
         "the instance is STARTED, not OPEN"},
        {"noarchivelog",
         "SELECT log_mode FROM v$database",
         {{"NOARCHIVELOG"}},
         {},
         "the database is in NOARCHIVELOG mode"},
        {"not a data file", "", {}, {"/etc/passwd"}, "'/etc/passwd' is not a data file"},
        {"hostile tablespace",
         "SELECT file_name, tablespace_name FROM sys.dba_data_files",
         {{"/db/usr1zntr.zan", "USERS BEGIN BACKUP; DROP TABLE t"}},
         {"/db/usr1zntr.zan"},
         "not a plain word"},
        {"quoted tablespace",
         "SELECT file_name, tablespace_name FROM sys.dba_data_files",
         {{"/db/usr1zntr.zan", "\"USERS\""}},
         {},
         "not a plain word"},
        {"short row",
         "SELECT file_name, tablespace_name FROM sys.dba_data_files",
         {{"/db/usr1zntr.zan"}},
         {},
         "listed a data file badly"},
        {"no data files",
         "SELECT file_name, tablespace_name FROM sys.dba_data_files",
         {},
         {},
         "no data files"},
    };
    for (const auto& c : cases) {
        ScriptedSession session;
        if (!c.query.empty()) session.m_mapAnswers[c.query] = c.answer;
        bool copied = false;
        const ErrorStack s = HotBackup(session).Take(c.wanted, [&](const auto&) {
            copied = true;
            return ErrorStack{};
        });
        EXPECT_FALSE(s.ok()) << c.name;
        EXPECT_NE(BackupMessage(s).find(c.message), std::string::npos)
            << c.name << ": " << BackupMessage(s);
        EXPECT_FALSE(copied) << c.name;
        // With no BEGIN sent there is nothing to end, so the list must be empty, not just
        // balanced.
        EXPECT_TRUE(session.m_arrSent.empty()) << c.name;
    }
}

TEST(HotBackup, AFailedQueryIsReportedWithItsText) {
    ScriptedSession session;
    // Without this answer the session returns 942 for the query, and that code comes back in the
    // message below.
    session.m_mapAnswers.erase("SELECT file_name, tablespace_name FROM sys.dba_data_files");
    const ErrorStack s = HotBackup(session).Take({}, [](const auto&) { return ErrorStack{}; });
    // An exact comparison: the second line of ErrorText, "ZAN-00000: detail", must not get into
    // the message.
    EXPECT_EQ(BackupMessage(s), "cannot read the data files of the database: ZAN-942: scripted");
}

// Whatever fails after backup mode began, every tablespace begun is ended.
TEST(HotBackup, EndsBackupModeWhateverFails) {
    // The sent lists hold the rules. A BEGIN that failed is listed but gets no END, as with USERS
    // in the second case. An END that fails does not keep the next tablespace from being ended.
    // The log switch is sent only when the copy and every BEGIN and END went well. When both the
    // copy and an END fail, the message names both, joined by "; ".
    const struct {
        const char* name;
        std::map<std::string, int> failures;
        bool copyFails;
        std::vector<std::string> sent;
        std::string message;
    } cases[] = {
        {"copy fails", {}, true, {kBeginSystem, kBeginUsers, kEndSystem, kEndUsers}, "disk full"},
        {"second begin fails",
         {{kBeginUsers, 1109}},
         false,
         {kBeginSystem, kBeginUsers, kEndSystem},
         "cannot begin backup mode of tablespace USERS: ZAN-1109"},
        {"end fails after a good copy",
         {{kEndSystem, 3113}},
         false,
         {kBeginSystem, kBeginUsers, kEndSystem, kEndUsers},
         "the files were saved, but cannot end backup mode of tablespace SYSTEM (it may still be "
         "in backup mode): ZAN-3113"},
        {"end fails after a failed copy",
         {{kEndUsers, 3113}},
         true,
         {kBeginSystem, kBeginUsers, kEndSystem, kEndUsers},
         "disk full; cannot end backup mode of tablespace USERS"},
        {"switch fails",
         {{kSwitch, 1109}},
         false,
         {kBeginSystem, kBeginUsers, kEndSystem, kEndUsers, kSwitch},
         "the log switch that archives the redo of the backup failed: ZAN-1109"},
    };
    for (const auto& c : cases) {
        ScriptedSession session;
        // The failures are set per case on a new session, so neither codes nor recorded statements
        // carry over to the next case.
        session.m_mapFailures = c.failures;
        const ErrorStack s = HotBackup(session).Take(
            {}, [&](const auto&) { return c.copyFails ? BackupError("disk full") : ErrorStack{}; });
        EXPECT_FALSE(s.ok()) << c.name;
        EXPECT_NE(BackupMessage(s).find(c.message), std::string::npos)
            << c.name << ": " << BackupMessage(s);
        EXPECT_EQ(session.m_arrSent, c.sent) << c.name;
    }
}

}  // namespace
