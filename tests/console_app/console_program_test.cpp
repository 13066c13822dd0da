// zanrecover on the terminal against real damage: --help and --version
// without a display, no Qt GUI library loaded, unattended runs of the modes
// with their exit codes, and the menu driven through a pseudo-terminal as a
// user types, with the rows of the table counted after each repair.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <span>
#include <sstream>
#include <thread>

#include "platform/pty_session.h"
#include "tests/support/live_database.h"
#include "tests/support/scoped_env.h"
#include "tests/support/second_account.h"
#include "tests/support/tool_runner.h"
#include "zanchecksum/saved_sum.h"
#include "zancommon/install.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunTool;
using testsupport::ToolResult;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ConsoleProgramTest : public ::testing::Test, public testsupport::LiveDatabase {
  protected:
    ConsoleProgramTest() : LiveDatabase(ZR_ZANADM, ZR_ZANBACKUP, 'C') {}
    void SetUp() override {
        // No display: the program must choose the terminal by itself.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.Unset(name);
    }
    void TearDown() override { RemoveDatabase(); }  // in the installation's environment
    // A database with table t of rows rows, a full folder backup taken after
    // backedUp rows, the instance left running.
    void Create(bool archiveLog, int backedUp, int rows, int logMembers = 1) {
        std::vector<std::string> options;
        if (logMembers > 1) options = {"--log-members", std::to_string(logMembers)};
        CreateDatabase(env, archiveLog, options);
        if (HasFatalFailure()) return;
        InsertRows("t", 1, backedUp, true);
        Stop();
        Zanbackup("full", {"--folder", home + "/backup1"});
        Start();
        InsertRows("t", backedUp + 1, rows);
    }
    // Rows 1-3 in the full backup, rows 4-8 across two log switches, the
    // oldest archived log and the USERS data file lost: only the full backup
    // is left, and it loses rows 4 to 8.
    void LoseWithAnArchivedLogMissing() {
        Create(true, 3, 3);
        Sql("ALTER SYSTEM SWITCH LOGFILE\n");
        InsertRows("t", 4, 6);
        Sql("ALTER SYSTEM SWITCH LOGFILE\n");
        InsertRows("t", 7, 8);
        Stop();
        const std::vector<fs::path> archived = ArchivedLogs();
        ASSERT_GE(archived.size(), 2u);
        fs::remove(archived.front());
        Lose("usr1zntr.zan");
    }

    // Returns the members of the current online log group.
    std::vector<std::string> CurrentLogMembers() {
        const std::string group =
            Zanadm({"sql", sid, "SELECT GROUP# FROM v$log WHERE STATUS = 'CURRENT'"});
        std::vector<std::string> members;
        std::istringstream lines(Zanadm(
            {"sql", sid,
             "SELECT MEMBER FROM v$logfile WHERE GROUP# = " + group.substr(0, group.find('\n'))}));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) members.push_back(line);
        return members;
    }
    // Returns every file of the installation with its bytes, but the instance's
    // run-time files (its socket and lock in run/) and those named in except.
    std::map<std::string, std::string> Files(const std::vector<std::string>& except = {}) {
        std::map<std::string, std::string> files;
        const std::string run = home + "/run/";
        for (const auto& e : fs::recursive_directory_iterator(home)) {
            const std::string path = e.path().string();
            if (!e.is_regular_file() || path.rfind(run, 0) == 0) continue;
            if (std::find(except.begin(), except.end(), path) != except.end()) continue;
            files[path] = ReadAll(path);
        }
        return files;
    }

    // Returns true when journal says file was written with the bytes and the
    // CRC-32C of one of the saved copies of the backup in folder backup1.
    bool WrittenAsASavedCopy(const std::string& journal, const std::string& file) {
        const std::string written = "file written: " + file + " ";
        const std::size_t at = journal.find(written);
        if (at == std::string::npos) return false;
        const std::string line = journal.substr(at, journal.find('\n', at) - at);
        for (const auto& e : fs::directory_iterator(home + "/backup1")) {
            const std::string copy = ReadAll(e.path().string());
            zantir::SavedSum sum;
            sum.Add(std::span<const char>(copy.data(), copy.size()));
            char crc[16];
            std::snprintf(crc, sizeof crc, "%08x", sum.crc32c);
            if (line == written + std::to_string(sum.length) + " bytes CRC32C " + crc) return true;
        }
        return false;
    }

    testsupport::ScopedEnv env;
};

TEST_F(ConsoleProgramTest, HelpAndVersionNeedNoDisplayAndNoInstallation) {
    const ToolResult help = RunTool(ZR_ZANRECOVER, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: zanrecover [OPTION]...", 0), 0u) << help.out;
    for (const char* option : {"--console", "--mode", "--backup", "--from", "--yes",
                               "--accept-loss", "--no-input", "Exit status"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const ToolResult version = RunTool(ZR_ZANRECOVER, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("zanrecover ", 0), 0u) << version.out;
    EXPECT_EQ(version.err, "");

    const ToolResult wrong = RunTool(ZR_ZANRECOVER, {"--mode", "sometimes"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.err.find("--mode takes"), std::string::npos) << wrong.err;
    // Without a display and without a terminal there is nobody to ask.
    const ToolResult nobody = RunTool(ZR_ZANRECOVER, {});
    EXPECT_EQ(nobody.exitCode, 2);
    EXPECT_NE(nobody.err.find("no display and no terminal"), std::string::npos) << nobody.err;
}

TEST_F(ConsoleProgramTest, TheConsoleLoadsNoQtGuiLibrary) {
    // The dynamic loader lists what the program needs, and runs nothing of it.
    testsupport::ScopedEnv trace;
    trace.Set("LD_TRACE_LOADED_OBJECTS", "1");
    const ToolResult libraries = RunTool(ZR_ZANRECOVER, {"--version"});
    ASSERT_NE(libraries.out.find("libQt6Core"), std::string::npos) << libraries.Output();
    for (const char* gui : {"libQt6Gui", "libQt6Widgets", "libQt6UiTools", "libxcb", "libGL"})
        EXPECT_EQ(libraries.out.find(gui), std::string::npos) << gui << "\n" << libraries.out;
}

TEST_F(ConsoleProgramTest, UnattendedAutomaticRecoveryBringsEveryRowBack) {
    Create(true, 3, 7);
    Abort();
    Lose("usr1zntr.zan");
    // INTERNAL has a password, given on the first line of standard input.
    const std::string password = "Wren-5521-secret";
    Zanadm({"password", sid}, password + "\n");
    const ToolResult run =
        RunTool(ZR_ZANRECOVER, {"--mode", "auto", "--yes", "--no-input"}, password + "\n");
    fs::remove(DbFile("pwd" + sid + ".zan"));  // the tools below go without it
    EXPECT_EQ(run.exitCode, 0) << run.Output();
    EXPECT_NE(run.out.find("[13] The database has been started and opened."), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Backup taken: "), std::string::npos) << run.out;
    EXPECT_EQ(CountRows(), 7);

    // The journal beside zantir.env tells the run: the refusal, the backup, the
    // file written with the checksum of what was written (the saved copy's),
    // the statements, the message, the result and the rows the instance
    // counts afterwards; never the password.
    const std::string journal = ReadAll(home + "/zanrecover.journal");
    for (const char* line : {"mode: automatic recovery", "start error: ZAN-", "backup: folder ",
                             "password prompt: a password was given",
                             "statement: ALTER DATABASE zantir RECOVER AUTOMATIC",
                             "message 13: The database has been started and opened.",
                             "rows: T: 7\n", "result: repaired"})
        EXPECT_NE(journal.find(line), std::string::npos) << line << "\n" << journal;
    EXPECT_EQ(journal.find(password), std::string::npos) << journal;
    EXPECT_TRUE(WrittenAsASavedCopy(journal, DbFile("usr1zntr.zan"))) << journal;
}

TEST_F(ConsoleProgramTest, UnattendedExitCodes) {
    Create(false, 2, 2);
    Zanadm({"stop", sid});
    // A data-file restore needs ARCHIVELOG mode: not repaired, the reason repeated last.
    const ToolResult notRepaired = RunTool(
        ZR_ZANRECOVER,
        {"--mode", "datafile=" + installation->DbFile("usr1zntr.zan"), "--yes", "--no-input"});
    EXPECT_EQ(notRepaired.exitCode, 1) << notRepaired.Output();
    EXPECT_NE(notRepaired.out.find("not repaired: [31] A single data file"), std::string::npos)
        << notRepaired.out;
    // A backup the options name that is not there: nothing restored.
    const ToolResult noBackup = RunTool(
        ZR_ZANRECOVER, {"--mode", "full", "--backup", "1999-1-1,0:0:0", "--yes", "--no-input"});
    EXPECT_EQ(noBackup.exitCode, 1) << noBackup.Output();
    EXPECT_NE(noBackup.out.find("No backup of 1999-1-1,0:0:0"), std::string::npos) << noBackup.out;
    EXPECT_EQ(CountRows(), 2);

    // Work after the backup, a second later than its date: the full restore
    // throws it back, which is a question whose Yes loses committed rows.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    InsertRows("t", 3, 4);
    // Another session is connected: stopping the instance is a question too.
    platform::PtySession till(ZR_ZANADM, {"sql", sid});
    ASSERT_TRUE(till.ok());
    // Connected once it has answered a query.
    till.Type("SELECT COUNT(*) FROM t");
    ASSERT_TRUE(till.WaitFor("\r\n4\r\n", 30)) << till.Screen();
    const ToolResult unanswered = RunTool(ZR_ZANRECOVER, {"--mode", "full", "--no-input"});
    EXPECT_EQ(unanswered.exitCode, 3) << unanswered.Output();
    EXPECT_NE(unanswered.out.find("[70] Restoring the full backup of "), std::string::npos)
        << unanswered.out;
    // --yes alone does not take the loss.
    const ToolResult loss = RunTool(ZR_ZANRECOVER, {"--mode", "full", "--yes", "--no-input"});
    EXPECT_EQ(loss.exitCode, 3) << loss.Output();
    EXPECT_EQ(loss.out.find("-> Yes"), std::string::npos) << loss.out;
    EXPECT_EQ(RunTool(ZR_ZANADM, {"state", sid}).out.rfind("open", 0), 0u)
        << "the instance was stopped without an answer";
    EXPECT_EQ(CountRows(), 4);
    // With --accept-loss both are answered; the full restore puts the backup back.
    const ToolResult full =
        RunTool(ZR_ZANRECOVER, {"--mode", "full", "--yes", "--accept-loss", "--no-input"});
    EXPECT_EQ(full.exitCode, 0) << full.Output();
    EXPECT_NE(full.out.find("-> Yes (--yes --accept-loss)"), std::string::npos) << full.out;
    EXPECT_NE(full.out.find("[17] Other users are connected"), std::string::npos) << full.out;
    EXPECT_NE(full.out.find("-> Yes (--yes)"), std::string::npos) << full.out;
    EXPECT_NE(full.out.find("[25] The full restore is complete"), std::string::npos) << full.out;
    EXPECT_EQ(CountRows(), 2);
    // Every file the full restore put back is in the journal with the checksum
    // of what was written: its saved copy's.
    const std::string journal = ReadAll(home + "/zanrecover.journal");
    for (const char* name : {"sys1zntr.zan", "rbs1zntr.zan", "usr1zntr.zan", "tmp1zntr.zan",
                             "log1zntr.zan", "log2zntr.zan", "ctl1zntr.zan", "ctl2zntr.zan"})
        EXPECT_TRUE(WrittenAsASavedCopy(journal, DbFile(name))) << name << "\n" << journal;
}

// The modes the exit codes above do not reach with success: each unattended,
// with its message and every row back.
TEST_F(ConsoleProgramTest, UnattendedRunsOfEachModeRepair) {
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::function<std::vector<std::string>()> args;
        const char* message;
    };
    const Case cases[] = {
        {"control file mode, both copies lost",
         [this] {
             Stop();
             Lose("ctl1zntr.zan");
             Lose("ctl2zntr.zan");
         },
         [] {
             return std::vector<std::string>{"--mode", "controlfile"};
         },
         "[27] "},
        {"data file mode, the file lost under the open database", [this] { Lose("usr1zntr.zan"); },
         [this] {
             return std::vector<std::string>{"--mode", "datafile=" + DbFile("usr1zntr.zan")};
         },
         "[26] "},
        {"automatic recovery, the instance aborted", [this] { Abort(); },
         [] {
             return std::vector<std::string>{"--mode", "auto"};
         },
         "[13] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveDatabase();
        Create(true, 3, 6);
        Sql("ALTER SYSTEM SWITCH LOGFILE\n");
        InsertRows("t", 7, 9);
        c.damage();
        std::vector<std::string> args = c.args();
        args.insert(args.end(), {"--yes", "--no-input"});
        const ToolResult run = RunTool(ZR_ZANRECOVER, args);
        EXPECT_EQ(run.exitCode, 0) << run.Output();
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        EXPECT_EQ(CountRows(), 9) << run.out;
    }
}

TEST_F(ConsoleProgramTest, AnInstallationOfAnotherAccountIsRefusedNamingItsOwner) {
    testsupport::SecondAccount account;
    ZR_REQUIRE_SECOND_ACCOUNT(account);
    Create(false, 1, 1);
    Zanadm({"stop", sid});
    const std::string db = installation->Database();
    ASSERT_EQ(account.Give(db), 0);
    const ToolResult run = RunTool(ZR_ZANRECOVER, {"--mode", "auto", "--yes", "--no-input"});
    ASSERT_EQ(::chown(db.c_str(), 0, 0), 0);
    EXPECT_EQ(run.exitCode, 1) << run.Output();
    EXPECT_NE(run.out.find("[290]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("runuser -u " + account.Name() + " -- zanrecover"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("[13]"), std::string::npos) << "it went on to repair";
    EXPECT_EQ(RunTool(ZR_ZANADM, {"state", sid}).out, "idle\n") << "it started the instance";
}

TEST_F(ConsoleProgramTest, YesAloneNeverAcceptsALossOfCommittedRows) {
    LoseWithAnArchivedLogMissing();
    const ToolResult loss = RunTool(ZR_ZANRECOVER, {"--mode", "auto", "--yes", "--no-input"});
    EXPECT_EQ(loss.exitCode, 3) << loss.Output();
    EXPECT_NE(loss.out.find("[71] Media recovery needs the archived log"), std::string::npos)
        << loss.out;
    EXPECT_NE(loss.out.find("[70] Restoring the full backup of "), std::string::npos) << loss.out;
    EXPECT_EQ(loss.out.find("[25]"), std::string::npos) << loss.out;
    EXPECT_EQ(loss.out.find("[33]"), std::string::npos) << loss.out;
}

TEST_F(ConsoleProgramTest, AcceptLossSaysSoAndTheBackupsRowsComeBack) {
    LoseWithAnArchivedLogMissing();
    const ToolResult accepted =
        RunTool(ZR_ZANRECOVER, {"--mode", "auto", "--yes", "--accept-loss", "--no-input"});
    EXPECT_EQ(accepted.exitCode, 0) << accepted.Output();
    EXPECT_NE(accepted.out.find("-> Yes (--yes --accept-loss)"), std::string::npos) << accepted.out;
    EXPECT_NE(accepted.out.find("[33] Automatic recovery has put the full backup back"),
              std::string::npos)
        << accepted.out;
    EXPECT_EQ(CountRows(), 3);
}

TEST_F(ConsoleProgramTest, TheMenuRepairsALostDataFileAsAUserTypes) {
    Create(true, 4, 9);
    Abort();
    Lose("usr1zntr.zan");
    platform::PtySession session(ZR_ZANRECOVER, {});
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.WaitFor("Data files:")) << session.Screen();
    ASSERT_TRUE(session.WaitFor("usr1zntr.zan")) << session.Screen();
    ASSERT_TRUE(session.WaitFor("  a  Automatic recovery")) << session.Screen();
    ASSERT_TRUE(session.WaitFor("Choose a letter")) << session.Screen();
    session.Type("a");
    ASSERT_TRUE(session.WaitFor("Backups in " + installation->Home() + "/backup1:"))
        << session.Screen();
    ASSERT_TRUE(session.WaitFor("<latest backup>")) << session.Screen();
    ASSERT_TRUE(session.WaitFor("c to cancel: ")) << session.Screen();
    session.Type("");
    ASSERT_TRUE(session.WaitFor("[13] The database has been started and opened."))
        << session.Screen();
    ASSERT_TRUE(session.WaitFor("Choose a letter")) << session.Screen();
    session.Type("q");
    EXPECT_EQ(session.Finish(), 0) << session.Screen();
    EXPECT_EQ(CountRows(), 9);
}

// The damages of the whole-program scenarios, each repaired through the menu
// by the console player as a user types (Automatic recovery, Enter at each
// selection, y at each question), with the rows counted afterwards.
TEST_F(ConsoleProgramTest, EachDamageIsRepairedThroughTheMenu) {
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"aborted instance", [this] { Abort(); }},
        {"lost control file",
         [this] {
             Zanadm({"stop", sid});
             Lose("ctl1zntr.zan");
         }},
        {"every control file lost",
         [this] {
             Zanadm({"stop", sid});
             Lose("ctl1zntr.zan");
             Lose("ctl2zntr.zan");
         }},
        {"lost data file", [this] { Lose("usr1zntr.zan"); }},
        {"lost log member",
         [this] {
             const std::vector<std::string> members = CurrentLogMembers();
             Stop();
             ASSERT_EQ(members.size(), 2u);
             fs::remove(members[1]);
         }},
        {"lost current log group",
         [this] {
             const std::vector<std::string> members = CurrentLogMembers();
             Stop();
             for (const std::string& member : members) fs::remove(member);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installation.reset();
        Create(true, 3, 6, 2);
        c.damage();
        const ToolResult played = RunTool(ZR_CONSOLE_PLAYER, {ZR_ZANRECOVER, "automatic"});
        EXPECT_EQ(played.exitCode, 0) << played.Output();
        EXPECT_NE(played.out.find("Choose a letter"), std::string::npos) << played.out;
        EXPECT_EQ(CountRows(), 6) << played.out;
    }
}

// The instance's server stopped, as a debugger or SIGSTOP leaves it: the
// console gives up on the call after the time limit and says why, as the window does.
TEST_F(ConsoleProgramTest, AHungInstanceIsGivenUpOnWithTheLimitSaid) {
    Create(false, 1, 1);
    const std::string lock = zantir::common::LockPath(home, sid);
    const pid_t server = static_cast<pid_t>(std::atoi(ReadAll(lock).c_str()));
    ASSERT_GT(server, 0);
    env.Set("ZANTIR_CALL_TIMEOUT", "2");
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    const auto started = std::chrono::steady_clock::now();
    const ToolResult run = RunTool(ZR_ZANRECOVER, {"--mode", "auto", "--yes", "--no-input"});
    const auto took = std::chrono::steady_clock::now() - started;
    ::kill(server, SIGCONT);
    EXPECT_EQ(run.exitCode, 1) << run.Output();
    EXPECT_NE(run.out.find("[ZAN-3113]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("The instance " + sid + " does not answer"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("within 2 seconds"), std::string::npos) << run.out;
    EXPECT_LT(took, std::chrono::seconds(60)) << "the program's limit, not the library's";
}

// --plan on each damage of the demo: the refusal, the file and its kind, the
// repair, the backup preset and the loss, with every file of the
// installation as it was and the instance as it was (down, or running).
TEST_F(ConsoleProgramTest, ThePlanTellsTheRepairOfEachDamageAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void()> damage;
        // The lines it must print, in this order, for the installation made for it.
        std::function<std::vector<std::string>()> lines;
    };
    const auto db = [this](const std::string& name) { return DbFile(name); };
    std::vector<std::string> lostLog;
    const Case cases[] = {
        {"aborted instance", [this] { Abort(); },
         [&]() -> std::vector<std::string> {
             return {"The instance refuses to open (error 265):",
                     "ZAN-00265: instance recovery required",
                     "It names no file.",
                     "The repair Start would choose: media recovery through the archived and "
                     "online logs.",
                     "Log mode: ARCHIVELOG.",
                     "No committed work would be lost."};
         }},
        {"lost control file",
         [this] {
             Stop();
             Lose("ctl1zntr.zan");
         },
         [&]() -> std::vector<std::string> {
             return {"The instance refuses to open (error 205):",
                     "The file it names: " + db("ctl1zntr.zan") + ", a control file of the list.",
                     "The repair Start would choose: the control file restored.",
                     "It would copy " + db("ctl2zntr.zan") + " over it.",
                     "No committed work would be lost."};
         }},
        {"every control file lost",
         [this] {
             Stop();
             Lose("ctl1zntr.zan");
             Lose("ctl2zntr.zan");
         },
         [&]() -> std::vector<std::string> {
             return {"The instance refuses to open (error 205):",
                     "The file it names: " + db("ctl1zntr.zan") + ", a control file of the list.",
                     "The repair Start would choose: the control file restored.",
                     "The backup it would preset: ",
                     ", in " + home + "/backup1.",
                     "every archived log before them is there.",
                     "No committed work would be lost."};
         }},
        {"lost data file, the instance open", [this] { Lose("usr1zntr.zan"); },
         [&]() -> std::vector<std::string> {
             return {"The instance was running: it was asked as it runs and left running",
                     "The instance refuses to open (error 1157):",
                     "The file it names: " + db("usr1zntr.zan") + ", a data file of the list.",
                     "The repair Start would choose: the data file restored alone",
                     "The backup it would preset: ",
                     ", in " + home + "/backup1.",
                     "Log mode: ARCHIVELOG.",
                     "every archived log before them is there.",
                     "No committed work would be lost."};
         }},
        {"lost log member",
         [this] {
             const std::vector<std::string> members = CurrentLogMembers();
             Stop();
             ASSERT_EQ(members.size(), 2u);
             fs::remove(members[1]);
         },
         [] {
             return std::vector<std::string>{
                 "The database opens as it is: there is nothing to repair."};
         }},
        {"lost current log group",
         [&] {
             lostLog = CurrentLogMembers();
             Stop();
             for (const std::string& member : lostLog) fs::remove(member);
         },
         [] {
             return std::vector<std::string>{
                 "The instance refuses to open (error 313):", ", an online log file of the list.",
                 "The repair Start would choose: the online log file repaired.",
                 "Whether committed work would be lost cannot be told beforehand."};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveDatabase();
        Create(true, 3, 6, 2);
        Sql("ALTER SYSTEM SWITCH LOGFILE\n");
        InsertRows("t", 7, 8);
        c.damage();
        const std::string before = State();
        const auto files = Files();
        const ToolResult plan = RunTool(ZR_ZANRECOVER, {"--plan"});
        EXPECT_EQ(plan.exitCode, 0) << plan.Output();
        std::size_t at = plan.out.find("What would Start do?");
        EXPECT_NE(at, std::string::npos) << plan.out;
        for (const std::string& line : c.lines()) {
            const std::size_t found = plan.out.find(line, at == std::string::npos ? 0 : at);
            EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n"
                                                << plan.out;
            if (found != std::string::npos) at = found;
        }
        EXPECT_NE(plan.out.find("Nothing was written"), std::string::npos) << plan.out;
        EXPECT_EQ(Files(), files) << "the plan changed a file";
        EXPECT_EQ(State(), before) << "the instance is not as the plan found it";
    }
}

// The menu's line asks the same, on the terminal, and the menu stays.
TEST_F(ConsoleProgramTest, TheMenuTellsWhatStartWouldDo) {
    Create(true, 2, 4, 2);
    Stop();
    Lose("ctl2zntr.zan");
    const std::string journal = home + "/zanrecover.journal";
    const auto files = Files({journal});
    platform::PtySession session(ZR_ZANRECOVER, {});
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.WaitFor("  w  What would Start do?")) << session.Screen();
    ASSERT_TRUE(session.WaitFor("Choose a letter")) << session.Screen();
    session.Type("w");
    ASSERT_TRUE(session.WaitFor("The file it names: " + DbFile("ctl2zntr.zan")))
        << session.Screen();
    ASSERT_TRUE(session.WaitFor("It would copy " + DbFile("ctl1zntr.zan"))) << session.Screen();
    ASSERT_TRUE(session.WaitFor("Choose a letter")) << session.Screen();
    session.Type("q");
    EXPECT_EQ(session.Finish(), 0) << session.Screen();
    EXPECT_EQ(Files({journal}), files) << "the plan changed a file";
    EXPECT_EQ(State(), "idle");
}

}  // namespace
