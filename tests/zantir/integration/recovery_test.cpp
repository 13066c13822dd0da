/*
 * Damages a small database file by file and checks that the driver's statements, or a plain copy,
 * bring it back with the expected rows. A typical test calls Make, commits rows with AddRows, ends
 * the instance with Stop or Crash, damages files, checks the code that StartTo reports and then
 * repairs. The instance has to be down before the driver or CountRows starts it with a session of
 * its own. m_nRows carries the number of committed rows from AddRows to the final comparison.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "recovery_driver.h"
#include "test_installation.h"
#include "test_session.h"

namespace zantir::testing {
namespace {

namespace fs = std::filesystem;

// Each case of damage that the recovery program repairs, made to a small
// database by deleting or overwriting files, repaired with the statements the
// program sends, and checked against the rows the backups and logs hold.
class RecoveryTest : public ::testing::Test {
  protected:
    void Make(const std::vector<std::string>& options = {}, int members = 1) {
        m_pInst = std::make_unique<TestInstallation>(options);
        ASSERT_TRUE(m_pInst->ok()) << m_pInst->CreateResult().err;
        m_lists = DefaultFileLists(*m_pInst, members);
        // The driver keeps a reference to the installation but its own copy of the lists, so the
        // installation must exist first and outlive it.
        m_pDriver = std::make_unique<RecoveryDriver>(*m_pInst, m_lists);
        m_pSession = std::make_unique<TestSession>();
        ASSERT_EQ(m_pSession->Start(m_pInst->StartupText(), 2), 0);
        ASSERT_EQ(m_pSession->Exec("CREATE TABLE t (n NUMBER, s VARCHAR2(200))"), 0);
    }
    // Commits rows one by one on the open session; a log switch after every
    // switchEvery rows (0: none).
    void AddRows(int rows, int switchEvery = 0) {
        ASSERT_EQ(m_pSession->CommitRows(&m_nRows, rows, switchEvery), 0);
    }
    // An orderly stop leaves the files consistent with each other, so copies taken after it can be
    // put back as a set. The new session object is what Reopen starts.
    void Stop() {
        ASSERT_EQ(m_pSession->StopOrderly(), 0);
        m_pSession = std::make_unique<TestSession>();
    }
    // SIGKILL gives the server no chance to write anything more, so the files stay as they were at
    // that moment. The old session is dropped without an orderly stop.
    void Crash() {
        m_pInst->KillServer(SIGKILL);
        m_pSession = std::make_unique<TestSession>();
    }
    void Reopen() { ASSERT_EQ(m_pSession->Start(m_pInst->StartupText(), 2), 0); }
    std::string File(const std::string& name) const { return m_pInst->DbFile(name); }
    // The copies lie directly in the home directory under a prefix, so Saved("ctl") ends in
    // "/saved-ctl" and does not replace a database file.
    std::string Saved(const std::string& name) const { return m_pInst->Home() + "/saved-" + name; }
    void Save(const std::vector<std::string>& names) {
        for (const auto& n : names) ASSERT_TRUE(CopyFile(File(n), Saved(n))) << n;
    }
    void Restore(const std::vector<std::string>& names) {
        for (const auto& n : names) ASSERT_TRUE(CopyFile(Saved(n), File(n))) << n;
    }
    // Starts to the stage; returns the code and its text.
    int StartTo(int stage, std::string* text) {
        m_pSession = std::make_unique<TestSession>();
        int rc = m_pSession->Start(m_pInst->StartupText(), stage);
        *text = rc != 0 ? m_pSession->ErrorText(rc) : std::string();
        // A failed start may leave the instance up at an earlier stage. It is aborted here so that
        // files can be exchanged and the next session can start it; the text was read first
        // because it comes from this session.
        if (rc != 0) {
            (void)m_pSession->Shutdown(ZAN_SHUTDOWN_ABORT);  // rc is the failure that counts
            m_pSession = std::make_unique<TestSession>();
        }
        return rc;
    }
    // Opens the database and returns the rows of t (-1 when it does not open).
    long CountRows() {
        // Uses a session of its own and stops the instance again, so m_pSession must not have it
        // open at this point.
        TestSession s;
        if (s.Start(m_pInst->StartupText(), 2) != 0) return -1;
        std::vector<TextRow> rows;
        // -2 means that the database opened but the count could not be read, which keeps it apart
        // from the -1 of a failed open.
        long n = s.Query("SELECT COUNT(*) FROM t", &rows) == 0 && !rows.empty() && rows[0][0]
                     ? std::stol(*rows[0][0])
                     : -2;
        s.StopOrderly();
        return n;
    }
    bool WasSent(const std::string& prefix) const {
        // Matches the beginning of a statement, so a full text passes as well as a prefix.
        for (const auto& s : m_pDriver->Sent())
            if (s.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Needs the open session, so tests call it before Stop or Crash. It builds the name of the
    // group's first member: group 2 gives log2zntr.zan.
    std::string CurrentLogMember() {
        std::vector<TextRow> rows;
        EXPECT_EQ(m_pSession->Query("SELECT group#, status FROM v$log", &rows), 0);
        for (const auto& r : rows)
            if (r[1] == "CURRENT") return File("log" + *r[0] + "zntr.zan");
        return {};
    }

    // The whole database with one member per log group: data files, logs and both control files.
    // Putting back all of them returns it to one point in time.
    static inline const std::vector<std::string> kAllFiles = {
        "sys1zntr.zan", "rbs1zntr.zan", "usr1zntr.zan", "tmp1zntr.zan",
        "log1zntr.zan", "log2zntr.zan", "ctl1zntr.zan", "ctl2zntr.zan"};
    // Declared before the driver so that it is destroyed after it; the driver refers to this
    // object.
    std::unique_ptr<TestInstallation> m_pInst;
    FileLists m_lists;
    std::unique_ptr<RecoveryDriver> m_pDriver;
    std::unique_ptr<TestSession> m_pSession;
    // AddRows passes its address to CommitRows, and the tests compare it with the count in the
    // repaired database.
    long m_nRows = 0;
};

TEST_F(RecoveryTest, LostControlFileCopyIsReplacedByTheSurvivingCopy) {
    Make();
    AddRows(5);
    Stop();
    fs::remove(File("ctl2zntr.zan"));
    std::string text;
    ASSERT_EQ(StartTo(2, &text), 205);
    ASSERT_EQ(FirstQuoted(text), File("ctl2zntr.zan"));
    // After the orderly stop both copies hold the same state, so the surviving one can stand in
    // for the lost one and no recovery statement is needed.
    ASSERT_TRUE(CopyFile(File("ctl1zntr.zan"), File("ctl2zntr.zan")));
    EXPECT_EQ(CountRows(), m_nRows);
}

TEST_F(RecoveryTest, AllControlFilesLostRestoredFromABackupControlFile) {
    Make();
    AddRows(4);
    ASSERT_EQ(m_pSession->Exec("ALTER DATABASE zantir BACKUP CONTROLFILE TO " +
                               Quoted(Saved("ctl")) + " REUSE"),
              0);
    // These 30 rows and their three log switches come after the backup, so the restored control
    // file is behind the data files and the logs.
    AddRows(30, 10);
    Stop();
    fs::remove(File("ctl1zntr.zan"));
    fs::remove(File("ctl2zntr.zan"));
    std::string text;
    ASSERT_EQ(StartTo(1, &text), 205);
    // Both names get the same backup, because the copies have to agree with each other.
    for (const char* c : {"ctl1zntr.zan", "ctl2zntr.zan"})
        ASSERT_TRUE(CopyFile(Saved("ctl"), File(c)));

    ASSERT_EQ(m_pDriver->MediaRecovery(true), 0) << m_pDriver->LastText();
    EXPECT_TRUE(m_pDriver->ResetLogsUsed());
    // The online logs had to be offered by name, and the recovery still ended in a CANCEL; yet no
    // row may be missing, as the data files and logs were intact.
    EXPECT_TRUE(WasSent("ALTER DATABASE zantir RECOVER AUTOMATIC LOGFILE '"));
    EXPECT_TRUE(WasSent("ALTER DATABASE zantir RECOVER AUTOMATIC CANCEL"));
    EXPECT_EQ(CountRows(), m_nRows);
}

TEST_F(RecoveryTest, AllControlFilesLostAreRecreatedWithTheOnlineLogs) {
    Make();
    // Switches follow rows 5 and 10, which leaves rows 11 and 12 in the current log.
    AddRows(12, 5);
    Crash();  // the last rows are only in the online log
    fs::remove(File("ctl1zntr.zan"));
    fs::remove(File("ctl2zntr.zan"));

    ASSERT_EQ(m_pDriver->RecreateControlFiles(), 0) << m_pDriver->LastText();
    // Written out by hand instead of taken from CreateControlFileText, so that the builder is
    // checked too, including the blank before the comma and the two blanks before NORESETLOGS.
    const std::string expected = "CREATE CONTROLFILE REUSE DATABASE zantir DATAFILE '" +
                                 File("sys1zntr.zan") + "', '" + File("rbs1zntr.zan") + "', '" +
                                 File("usr1zntr.zan") + "', '" + File("tmp1zntr.zan") +
                                 "' LOGFILE GROUP 1 ('" + File("log1zntr.zan") + "') , GROUP 2 ('" +
                                 File("log2zntr.zan") + "')  NORESETLOGS NOARCHIVELOG";
    EXPECT_TRUE(WasSent(expected));
    EXPECT_FALSE(m_pDriver->ResetLogsUsed());
    EXPECT_TRUE(fs::exists(File("ctl2zntr.zan")));
    EXPECT_EQ(CountRows(), m_nRows);
}

TEST_F(RecoveryTest, RecreationWithAMissingLogUsesResetLogsAndSize) {
    Make();
    AddRows(6);
    std::string current = CurrentLogMember();
    Stop();
    // The log that is not current goes. After the orderly stop its redo is not needed for the
    // rows, so all of them must still be there at the end.
    std::string other =
        current == File("log1zntr.zan") ? File("log2zntr.zan") : File("log1zntr.zan");
    fs::remove(File("ctl1zntr.zan"));
    fs::remove(File("ctl2zntr.zan"));
    fs::remove(other);

    ASSERT_EQ(m_pDriver->RecreateControlFiles(), 0) << m_pDriver->LastText();
    // The first form was tried and refused because of the missing log; the RESETLOGS form followed
    // it.
    EXPECT_TRUE(WasSent(m_pDriver->CreateControlFileText(false, false)));
    const std::string reset = m_pDriver->CreateControlFileText(true, false);
    EXPECT_NE(reset.find("('" + File("log1zntr.zan") + "') SIZE 200K, GROUP 2 ('" +
                         File("log2zntr.zan") + "') SIZE 200K RESETLOGS NOARCHIVELOG"),
              std::string::npos)
        << reset;
    EXPECT_TRUE(WasSent(reset));
    EXPECT_TRUE(m_pDriver->ResetLogsUsed());
    // Opening with RESETLOGS has created the removed log again.
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(CountRows(), m_nRows);
}

TEST_F(RecoveryTest, CreateControlFileNamesTheFirstMissingOrForeignFile) {
    Make();
    Stop();
    // A second installation supplies files with the right names that belong to another database.
    TestInstallation foreign;
    ASSERT_TRUE(foreign.ok());
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::string named;
    };
    ASSERT_TRUE(CopyFile(File("usr1zntr.zan"), Saved("usr1")));
    ASSERT_TRUE(CopyFile(File("log2zntr.zan"), Saved("log2")));
    std::vector<Case> cases = {
        {"missing data file", [&] { fs::remove(File("usr1zntr.zan")); }, File("usr1zntr.zan")},
        {"foreign data file",
         [&] { CopyFile(foreign.DbFile("usr1zntr.zan"), File("usr1zntr.zan")); },
         File("usr1zntr.zan")},
        {"foreign log", [&] { CopyFile(foreign.DbFile("log2zntr.zan"), File("log2zntr.zan")); },
         File("log2zntr.zan")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are put back before each case, so the damage of one case does not carry over
        // into the next.
        ASSERT_TRUE(CopyFile(Saved("usr1"), File("usr1zntr.zan")));
        ASSERT_TRUE(CopyFile(Saved("log2"), File("log2zntr.zan")));
        c.damage();
        TestSession s;
        ASSERT_EQ(s.Start(m_pInst->StartupText(), 0), 0);
        // Sent on the test's own session, so the driver only supplies the text and its switch to
        // the RESETLOGS form stays out of the way.
        int rc = s.Exec(m_pDriver->CreateControlFileText(false, false));
        std::string text = s.ErrorText(rc);
        // The code is the general 1503; which file was at fault is told by the ZAN-01565 line
        // below it in the text.
        EXPECT_EQ(rc, 1503);
        EXPECT_NE(text.find("ZAN-01565: error in identifying file '"), std::string::npos) << text;
        EXPECT_EQ(FirstQuoted(text), c.named) << text;
        ASSERT_EQ(s.Shutdown(ZAN_SHUTDOWN_ABORT), 0);
    }
}

TEST_F(RecoveryTest, LostDataFileInNoarchivelogModeNeedsTheFullRestore) {
    Make();
    AddRows(7);
    Stop();
    Save(kAllFiles);
    // The expected count is 7, not 12: without archived logs the five later rows go with the state
    // that the restore replaces.
    const long saved = m_nRows;
    Reopen();
    AddRows(5);
    Stop();
    fs::remove(File("usr1zntr.zan"));
    std::string text;
    ASSERT_EQ(StartTo(2, &text), 1157);
    EXPECT_EQ(FirstQuoted(text), File("usr1zntr.zan"));
    Restore(kAllFiles);
    EXPECT_EQ(CountRows(), saved);
}

TEST_F(RecoveryTest, LostDataFileInArchivelogModeIsRecoveredThroughArchivedAndOnlineLogs) {
    Make({"--archivelog"});
    AddRows(5);
    Stop();
    Save({"usr1zntr.zan"});
    Reopen();
    // Five switches over two groups overwrite each group at least once.
    AddRows(40, 8);  // more switches than groups: the old logs live on only in the archive
    Stop();
    fs::remove(File("usr1zntr.zan"));
    std::string text;
    ASSERT_EQ(StartTo(2, &text), 1157);

    bool restored = false;
    // No session is passed, so the driver starts its own. Its first RECOVER names the lost file,
    // the callback copies the old version back and the same statement is sent again.
    ASSERT_EQ(m_pDriver->MediaRecovery(false, nullptr,
                                       [&](const std::string& path) {
                                           // Stays false if another file is named or the copy
                                           // fails, and the driver then gives up with the code it
                                           // had.
                                           restored = path == File("usr1zntr.zan") &&
                                                      CopyFile(Saved("usr1zntr.zan"), path);
                                           return restored;
                                       }),
              0)
        << m_pDriver->LastText();
    EXPECT_TRUE(restored);
    EXPECT_FALSE(m_pDriver->ResetLogsUsed());
    EXPECT_FALSE(
        WasSent("ALTER DATABASE zantir RECOVER AUTOMATIC LOGFILE"));  // every log was found by name
    EXPECT_TRUE(fs::exists(m_pInst->Home() + "/archive/arch1.zan"));
    EXPECT_EQ(CountRows(), m_nRows);
}

TEST_F(RecoveryTest, DataFileCopiedInBackupModeWhileOpenIsRecovered) {
    Make({"--archivelog"});
    AddRows(5);
    ASSERT_EQ(m_pSession->Exec("ALTER TABLESPACE users BEGIN BACKUP"), 0);
    // A second backup of the tablespace may not start while this one copies.
    ASSERT_EQ(m_pSession->Exec("ALTER TABLESPACE users BEGIN BACKUP"), 1146);
    const std::string refused = m_pSession->ErrorText(1146);
    EXPECT_EQ(refused.rfind("ZAN-01146: cannot start online backup - file ", 0), 0u) << refused;
    EXPECT_NE(refused.find("\nZAN-01110: data file "), std::string::npos) << refused;
    EXPECT_NE(refused.find("usr1zntr.zan'"), std::string::npos) << refused;
    AddRows(6, 3);
    // Writes the changed blocks out before the copy is taken, so that the copy really contains
    // them.
    ASSERT_EQ(m_pSession->Exec("ALTER SYSTEM CHECKPOINT"), 0);
    Save({"usr1zntr.zan"});  // a fuzzy copy: blocks newer than its header
    AddRows(6, 3);
    ASSERT_EQ(m_pSession->Exec("ALTER TABLESPACE users END BACKUP"), 0);
    EXPECT_EQ(m_pSession->Exec("ALTER TABLESPACE users END BACKUP"), 1142);
    AddRows(10, 4);
    Crash();
    Restore({"usr1zntr.zan"});
    std::string text;
    // The file exists but is older than the rest, hence 1113 and not the 1157 of a missing file.
    ASSERT_EQ(StartTo(2, &text), 1113) << text;

    // No restore callback is needed, as the old copy is already in place. The 27 rows come from
    // before, during and after the backup.
    ASSERT_EQ(m_pDriver->MediaRecovery(false), 0) << m_pDriver->LastText();
    EXPECT_EQ(CountRows(), m_nRows);
}

TEST_F(RecoveryTest, LostDataFileInArchivelogModeIsRecreatedAndFilledFromAllRedo) {
    Make({"--archivelog"});
    // No copy of the file is ever made here, so each of the 30 rows has to come from redo, which
    // archiving has kept since the database was created.
    AddRows(30, 7);
    Stop();
    fs::remove(File("usr1zntr.zan"));

    // The program's CreateDataFile runs on the mounted instance of the recovery.
    TestSession s;
    // Stage 1 does not need the data file; its absence matters when the recovery or the open asks
    // for it.
    ASSERT_EQ(s.Start(m_pInst->StartupText(), 1), 0);
    bool created = false;
    ASSERT_EQ(m_pDriver->MediaRecovery(false, &s,
                                       [&](const std::string& path) {
                                           // Runs on the session that the driver is using, since
                                           // the instance must stay mounted between the two
                                           // RECOVER statements. It bypasses the driver's Exec and
                                           // so does not appear in Sent().
                                           created =
                                               s.Exec("ALTER DATABASE zantir CREATE DATAFILE " +
                                                      Quoted(path)) == 0;
                                           return created;
                                       }),
              0)
        << m_pDriver->LastText();
    EXPECT_TRUE(created);
    EXPECT_EQ(CountRows(), m_nRows);
}

TEST_F(RecoveryTest, LostOnlineLogMemberIsRebuiltFromItsGroup) {
    // The option and the second argument must agree, or the lists would not match the files on
    // disk.
    Make({"--log-members", "2"}, 2);
    AddRows(8, 3);
    std::string current = CurrentLogMember();
    Stop();
    // Cuts the 8 characters of "zntr.zan" and inserts the suffix of the second member:
    // log1zntr.zan becomes log1bzntr.zan.
    std::string member = current.substr(0, current.size() - 8) + "bzntr.zan";
    ASSERT_TRUE(fs::remove(member)) << member;
    // The group's other member is enough to open the database, and the open also rebuilds the lost
    // one.
    EXPECT_EQ(CountRows(), m_nRows);
    EXPECT_TRUE(fs::exists(member));
}

TEST_F(RecoveryTest, LostCurrentLogGroupOpensWithResetLogsAtTheLastCheckpoint) {
    Make();
    AddRows(9, 4);
    ASSERT_EQ(m_pSession->Exec("ALTER SYSTEM CHECKPOINT"), 0);
    // Nine rows are in the data files at this point. Of the twelve committed in total, the last
    // three cannot come back.
    const long checkpointed = m_nRows;
    AddRows(3);  // only in the current log, which is lost
    std::string current = CurrentLogMember();
    Crash();
    fs::remove(current);
    std::string text;
    ASSERT_EQ(StartTo(2, &text), 313);
    ASSERT_EQ(FirstQuoted(text), current) << text;

    ASSERT_EQ(m_pDriver->MediaRecovery(true), 0) << m_pDriver->LastText();
    EXPECT_TRUE(m_pDriver->ResetLogsUsed());
    EXPECT_TRUE(WasSent(
        "ALTER DATABASE zantir RECOVER AUTOMATIC DATABASE UNTIL CANCEL USING BACKUP CONTROLFILE"));
    EXPECT_TRUE(fs::exists(current));
    EXPECT_EQ(CountRows(), checkpointed);
    // The new incarnation starts its log sequence again.
    TestSession s;
    ASSERT_EQ(s.Start(m_pInst->StartupText(), 2), 0);
    std::vector<TextRow> rows;
    ASSERT_EQ(s.Query("SELECT sequence# FROM v$log WHERE status = 'CURRENT'", &rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "1");
    s.StopOrderly();
}

TEST_F(RecoveryTest, AbortedInstanceRefusesALogModeChangeUntilCrashRecovery) {
    Make();
    AddRows(11, 4);
    Crash();
    TestSession s;
    ASSERT_EQ(s.Start(m_pInst->StartupText(), 1), 0);
    // Refused even though the database was created without archiving: after a kill the mode cannot
    // be set before the instance is recovered.
    ASSERT_EQ(s.Exec("ALTER DATABASE zantir NOARCHIVELOG"), 265);
    EXPECT_NE(s.ErrorText(265).find("instance recovery required"), std::string::npos);
    // The driver starts its own session next, so this instance has to be gone.
    ASSERT_EQ(s.Shutdown(ZAN_SHUTDOWN_ABORT), 0);

    ASSERT_EQ(m_pDriver->MediaRecovery(false), 0) << m_pDriver->LastText();
    EXPECT_FALSE(m_pDriver->ResetLogsUsed());
    TestSession again;
    ASSERT_EQ(again.Start(m_pInst->StartupText(), 1), 0);
    EXPECT_EQ(again.Exec("ALTER DATABASE zantir NOARCHIVELOG"), 0);
    again.StopOrderly();
    EXPECT_EQ(CountRows(), m_nRows);
}

TEST_F(RecoveryTest, ControlFileFromAnOlderBackupTurnsIntoBackupControlFileRecovery) {
    Make();
    AddRows(4);
    Stop();
    Save({"ctl1zntr.zan", "ctl2zntr.zan"});
    Reopen();
    AddRows(12, 5);
    Stop();
    Restore({"ctl1zntr.zan", "ctl2zntr.zan"});
    std::string text;
    ASSERT_EQ(StartTo(2, &text), 1122);
    EXPECT_NE(text.find("ZAN-01207"), std::string::npos) << text;

    // Called with false on purpose: the driver has to find ZAN-01122 or ZAN-01207 in the text and
    // change to the backup control file form by itself.
    ASSERT_EQ(m_pDriver->MediaRecovery(false), 0) << m_pDriver->LastText();
    EXPECT_TRUE(m_pDriver->ResetLogsUsed());
    EXPECT_TRUE(WasSent(
        "ALTER DATABASE zantir RECOVER AUTOMATIC DATABASE UNTIL CANCEL USING BACKUP CONTROLFILE"));
    EXPECT_EQ(CountRows(), m_nRows);
}

TEST_F(RecoveryTest, IncompleteRecoveryNeverOpensWithRowsMissing) {
    Make({"--archivelog"});
    AddRows(3);
    Stop();
    Save({"usr1zntr.zan"});
    Reopen();
    AddRows(30, 6);
    Stop();
    // The restored file needs the redo from sequence 3 on, and two groups after five switches no
    // longer hold that log online.
    fs::remove(m_pInst->Home() + "/archive/arch3.zan");
    Restore({"usr1zntr.zan"});

    TestSession s;
    ASSERT_EQ(s.Start(m_pInst->StartupText(), 1), 0);
    // Sent by hand instead of through the driver, so that each refusal on the way can be checked.
    // The trailing blank is part of the text the driver sends.
    int rc = s.Exec("ALTER DATABASE zantir RECOVER AUTOMATIC ");
    ASSERT_EQ(rc, 279);
    std::string text = s.ErrorText(rc);
    EXPECT_NE(text.find("ZAN-00289: suggestion : '" + m_pInst->Home() + "/archive/arch3.zan'"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("is in sequence #3"), std::string::npos) << text;
    EXPECT_NE(text.find("ZAN-00308: cannot open archived log '"), std::string::npos) << text;
    // An online log of another sequence is refused with both sequences named.
    rc = s.Exec("ALTER DATABASE zantir RECOVER AUTOMATIC LOGFILE " + Quoted(File("log1zntr.zan")));
    EXPECT_EQ(rc, 279);
    EXPECT_NE(s.ErrorText(rc).find("ZAN-00310: archived log contains sequence "),
              std::string::npos);
    // A data file offered as a log is refused with ZAN-00339, and the recovery goes on asking.
    rc = s.Exec("ALTER DATABASE zantir RECOVER AUTOMATIC LOGFILE " + Quoted(File("sys1zntr.zan")));
    EXPECT_EQ(rc, 279);
    EXPECT_NE(s.ErrorText(rc).find("ZAN-00339"), std::string::npos);
    // The open is refused while the recovery is still waiting for a log; it has to be cancelled
    // first, and a second CANCEL finds nothing to end.
    EXPECT_EQ(s.Exec("ALTER DATABASE zantir OPEN "), 1156);
    ASSERT_EQ(s.Exec("ALTER DATABASE zantir RECOVER AUTOMATIC CANCEL"), 0);
    EXPECT_EQ(s.Exec("ALTER DATABASE zantir RECOVER AUTOMATIC CANCEL"), 1112);
    EXPECT_EQ(s.Exec("ALTER DATABASE zantir OPEN "), 1589);
    // RESETLOGS does not get around the gap: usr1 is behind the other files, so the open fails and
    // names it.
    rc = s.Exec("ALTER DATABASE zantir OPEN RESETLOGS");
    EXPECT_EQ(rc, 1194);
    EXPECT_EQ(FirstQuoted(s.ErrorText(rc)), File("usr1zntr.zan"));
    ASSERT_EQ(s.Shutdown(ZAN_SHUTDOWN_ABORT), 0);
}

TEST_F(RecoveryTest, NothingToRecoverAnswers264) {
    Make();
    AddRows(2);
    Stop();
    TestSession s;
    ASSERT_EQ(s.Start(m_pInst->StartupText(), 1), 0);
    int rc = s.Exec("ALTER DATABASE zantir RECOVER AUTOMATIC ");
    // The code is 283 and ZAN-00264 stands in the text, which is why MediaRecovery searches the
    // text for it.
    EXPECT_EQ(rc, 283);
    EXPECT_NE(s.ErrorText(rc).find("ZAN-00264: no recovery required"), std::string::npos);
    // RESETLOGS is refused when no incomplete recovery came before it, while the plain open works.
    EXPECT_EQ(s.Exec("ALTER DATABASE zantir OPEN RESETLOGS"), 1139);
    EXPECT_EQ(s.Exec("ALTER DATABASE zantir OPEN "), 0);
    s.StopOrderly();
}

}  // namespace
}  // namespace zantir::testing
