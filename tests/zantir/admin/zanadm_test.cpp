/*
 * Runs the built zanadm program as a user would and judges it by its exit code, its two output
 * streams and the files it leaves. Most tests create an installation of their own through
 * TestInstallation and stop at once if that failed, since the rest would only repeat the failure.
 * RunZanadm takes the arguments and, optionally, the text for standard input, which carries
 * passwords and statements. Files are read back with Read and compared as text, and parameter
 * files go through the common parser first. The environment of the test process is shared by the
 * tests, so the one that changes ZANTIR_HOME sets it to its own home again before its fixture
 * ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "test_installation.h"
#include "tests/support/scoped_umask.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_runner.h"
#include "zancommon/file_util.h"
#include "zancommon/param_text.h"
#include "zancommon/password_file.h"

namespace zantir::testing {
namespace {

// A file that cannot be read gives a marker text, so a comparison fails with a readable message
// instead of an exception. The limit passed is 1 << 20, or 1,048,576 bytes.
std::string Read(const std::string& path) {
    return common::ReadSmallFile(path, 1 << 20).value_or("<missing>");
}

// Takes the first entry whose name matches exactly, letter case included. The marker keeps a
// missing parameter apart from one with an empty value.
std::string Param(const common::ParamList& list, const std::string& name) {
    for (const auto& [n, v] : list)
        if (n == name) return v;
    return "<unset>";
}

TEST(ZanadmCreate, LaysOutACompleteInstallation) {
    // Two members for each log group give four log files. The second member of a group has a b
    // after the group number, as in log1bzntr.zan.
    TestInstallation inst({"--log-members", "2"});
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    const std::string& home = inst.Home();
    for (const char* folder : {"database", "settings", "help", "archive", "run"})
        EXPECT_TRUE(std::filesystem::is_directory(home + "/" + folder)) << folder;
    for (const char* file :
         {"sys1zntr.zan", "rbs1zntr.zan", "usr1zntr.zan", "tmp1zntr.zan", "log1zntr.zan",
          "log1bzntr.zan", "log2zntr.zan", "log2bzntr.zan", "ctl1zntr.zan", "ctl2zntr.zan"})
        EXPECT_TRUE(std::filesystem::exists(inst.DbFile(file))) << file;
    // The settings file names every file of the new database, as an installer writes it: the
    // recovery program restores what these lists name.
    const auto db = [&](const char* name) { return inst.DbFile(name); };
    // The whole text is compared, so the order of sections and files counts too. Log files carry
    // their group number after the equals sign, both members of group 1 the same one; the other
    // files have nothing there.
    EXPECT_EQ(Read(home + "/settings/qmtl.ini"),
              "[TBLFILE]\n" + db("sys1zntr.zan") + "=\n" + db("rbs1zntr.zan") + "=\n" +
                  db("usr1zntr.zan") + "=\n" + db("tmp1zntr.zan") + "=\n[LOGFILE]\n" +
                  db("log1zntr.zan") + "=1\n" + db("log1bzntr.zan") + "=1\n" + db("log2zntr.zan") +
                  "=2\n" + db("log2bzntr.zan") + "=2\n[CTLFILE]\n" + db("ctl1zntr.zan") + "=\n" +
                  db("ctl2zntr.zan") + "=\n");

    auto init =
        common::ParseParameterFile(Read(inst.DbFile("init" + inst.Sid() + ".zan")), nullptr);
    EXPECT_EQ(Param(init, "db_name"), "zantir");
    EXPECT_EQ(Param(init, "control_files"),
              "(" + inst.DbFile("ctl1zntr.zan") + "," + inst.DbFile("ctl2zntr.zan") + ")");
    EXPECT_EQ(Param(init, "log_archive_dest"), home + "/archive");
    EXPECT_EQ(Param(init, "log_archive_format"), "arch%s.zan");

    std::string env = Read(home + "/zantir.env");
    // The line break is part of the search text, so a value with something added after its closing
    // quote would not match.
    for (const std::string& line :
         {"export ZANTIR_SID='" + inst.Sid() + "'", "export ZANTIR_HOME='" + home + "'",
          "export RDBMS73_CONTROL='" + home + "/database'", "export QMTL='" + home + "/settings'",
          "export MSHELP_TOOLS='" + home + "/help'"})
        EXPECT_NE(env.find(line + "\n"), std::string::npos) << line;
}

TEST(ZanadmCreate, FileModesRespectTheUmaskAndGrantOthersNothing) {
    // Under 022 a file may still not be readable by others, although the umask alone would allow
    // it: the program has to withhold those bits itself. Folders are held to less, as others may
    // only not write there. The mask 0 shows that this does not depend on the umask.
    struct Case {
        mode_t mask;
        mode_t filesMayNot;    // bits no file of the installation has
        mode_t foldersMayNot;  // bits no folder of it has
    } cases[] = {{077, 077, 077}, {022, 007, 002}, {0, 007, 002}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "umask " << std::oct << c.mask);
        // Held in an optional so that the installation outlives the block with the changed umask.
        // The checks after it then run under the umask the test began with.
        std::optional<TestInstallation> inst;
        {
            testsupport::ScopedUmask mask(c.mask);
            inst.emplace();
        }
        ASSERT_TRUE(inst->ok()) << inst->CreateResult().err;
        // The instance writes its files under the umask of the tool that starts it.
        {
            testsupport::ScopedUmask mask(c.mask);
            auto r = RunZanadm({"start", inst->Sid()});
            ASSERT_EQ(r.exitCode, 0) << r.Output();
            // The log switch makes the running instance write, so files it touches or adds after
            // creation are judged as well.
            r = RunZanadm({"sql", inst->Sid(), "ALTER SYSTEM SWITCH LOGFILE"});
            ASSERT_EQ(r.exitCode, 0) << r.Output();
            r = RunZanadm({"stop", inst->Sid()});
            ASSERT_EQ(r.exitCode, 0) << r.Output();
        }
        size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(inst->Home())) {
            // lstat looks at the entry itself, so a symbolic link would not be judged by the mode
            // of its target; it falls into neither branch.
            struct stat st {};
            ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
            if (S_ISREG(st.st_mode)) {
                ++files;
                EXPECT_EQ(st.st_mode & c.filesMayNot, 0u)
                    << entry.path() << " " << std::oct << (st.st_mode & 07777);
            } else if (S_ISDIR(st.st_mode)) {
                EXPECT_EQ(st.st_mode & c.foldersMayNot, 0u)
                    << entry.path() << " " << std::oct << (st.st_mode & 07777);
            }
        }
        // Also guards against a walk that finds nothing and so passes. Four data, two log and two
        // control files make 8; the parameter file, two settings files, the environment file and a
        // lock file bring it to 13.
        EXPECT_GE(files, 13u)
            << "data, log, control, parameter, settings, environment and lock files";
        const mode_t settingsMode = testsupport::ModeOf(inst->Home() + "/settings/qmtl.ini");
        // The settings file is expected with 0640 less the umask: 0600 under 077, and 0640 under
        // both 022 and 0.
        EXPECT_EQ(settingsMode, 0640u & ~c.mask);
    }
}

// zanadm installed as the packages install it (PREFIX/bin) uses zanrecover's
// help in PREFIX/share/zanrecover/help; without the whole help there, a help
// folder of the installation's own, as in the build folder.
TEST(ZanadmCreate, UsesThePackagedHelpWhereItIsInstalledBesideIt) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::vector<std::string> helpFiles;  // in PREFIX/share/zanrecover/help
        bool packaged;
    };
    // One of the two help files is not enough. With only bkhlp.hlp there, the installation gets
    // its own help folder just as if there were none.
    const Case cases[] = {
        {"both help files", {"bkhlp.hlp", "zan.hlp"}, true},
        {"the error help missing", {"bkhlp.hlp"}, false},
        {"no help", {}, false},
    };
    for (const Case& c : cases) {
        testsupport::TempFolder prefix;
        const fs::path root = prefix.Path();
        fs::create_directories(root / "bin");
        // The program is copied because it looks for the help relative to its own place. Run from
        // the build folder, it would not see this prefix.
        fs::copy_file(ZR_ZANADM, root / "bin" / "zanadm");
        const fs::path help = root / "share" / "zanrecover" / "help";
        // Made in every case, even without files in it, so that the files decide and not the mere
        // presence of the folder.
        fs::create_directories(help);
        for (const std::string& file : c.helpFiles)
            testsupport::WriteFile((help / file).string(), "<html></html>");

        // The new home lies inside the temporary prefix and goes away with it. The copied program
        // is run directly, as RunZanadm gives no choice of the program.
        const std::string home = (root / "inst").string();
        const auto r = testsupport::RunTool((root / "bin" / "zanadm").string(),
                                            {"create", "--home", home, "--sid", "PKG"});
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.Output();
        const std::string env = Read(home + "/zantir.env");
        const std::string expected = c.packaged ? help.string() : home + "/help";
        EXPECT_NE(env.find("export MSHELP_TOOLS='" + expected + "'\n"), std::string::npos)
            << c.name << ":\n"
            << env;
        // The home gets a help folder exactly when the environment file points to it; with
        // packaged help there must be no second copy.
        EXPECT_EQ(fs::is_directory(home + "/help"), !c.packaged) << c.name;
    }
}

TEST(ZanadmCreate, DefinitionsFileHasTypeCodesAndClassWords) {
    TestInstallation inst;
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    std::istringstream in(Read(inst.Home() + "/settings/params1.dat"));
    const std::set<std::string> classes = {"NULL", "SRVR", "NOCHG", "DRV", "NA"};
    std::set<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, type, cls, extra;
        fields >> name >> type >> cls;
        // Reading a fourth field has to fail, so each line holds exactly three. A blank line would
        // fail the next check, as its type would be empty.
        EXPECT_FALSE(fields >> extra) << line;
        EXPECT_TRUE(type == "1" || type == "2" || type == "3") << line;
        EXPECT_TRUE(classes.count(cls)) << line;
        EXPECT_EQ(name, common::UpperAscii(name)) << line;
        names.insert(name);
    }
    // The set was filled from the first field of every line, so these names are found wherever
    // they stand in the file.
    for (const char* needed :
         {"DB_NAME", "CONTROL_FILES", "LOG_ARCHIVE_DEST", "LOG_ARCHIVE_FORMAT", "PROCESSES"})
        EXPECT_TRUE(names.count(needed)) << needed;
}

TEST(ZanadmCreate, RefusesToOverwriteAndHostileFolders) {
    TestInstallation inst;
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    // Kept for comparison after the refused create: a non-zero exit alone would not show that the
    // control file was left as it was.
    std::string before = Read(inst.DbFile("ctl1zntr.zan"));
    auto again = RunZanadm({"create", "--home", inst.Home(), "--sid", inst.Sid()});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
    EXPECT_EQ(Read(inst.DbFile("ctl1zntr.zan")), before);

    // A blank, a comma and percent signs are refused in a home path. The comma, for one, parts the
    // entries of control_files. The folder must not exist afterwards, so the refusal has to come
    // before anything is made.
    for (const std::string& home :
         {inst.Home() + "/with blank", inst.Home() + "/a,b", inst.Home() + "/%X%"}) {
        auto r = RunZanadm({"create", "--home", home, "--sid", "X1"});
        EXPECT_NE(r.exitCode, 0) << home;
        EXPECT_FALSE(std::filesystem::exists(home)) << home;
    }
    EXPECT_NE(RunZanadm({"create", "--home", inst.Home() + "/n", "--sid", "bad/sid"}).exitCode, 0);
    EXPECT_NE(RunZanadm({"create", "--home", inst.Home() + "/n", "--log-members", "9"}).exitCode,
              0);
}

TEST(ZanadmCommands, HelpAndErrors) {
    for (const char* cmd : {"create", "sql", "state", "password", "start", "stop"}) {
        auto r = RunZanadm({cmd, "--help"});
        EXPECT_EQ(r.exitCode, 0) << cmd;
        EXPECT_NE(r.out.find(std::string("usage: zanadm ") + cmd), std::string::npos) << cmd;
    }
    EXPECT_EQ(RunZanadm({"--help"}).exitCode, 0);
    EXPECT_NE(RunZanadm({"frobnicate"}).exitCode, 0);
    EXPECT_NE(RunZanadm({}).exitCode, 0);
    // An instance name with a path in it is refused, like the bad/sid given to create above. The
    // next call combines an unknown instance with an unknown stage.
    EXPECT_NE(RunZanadm({"sql", "../x", "COMMIT"}).exitCode, 0);
    EXPECT_NE(RunZanadm({"start", "NOPE", "--stage", "sideways"}).exitCode, 0);
}

TEST(ZanadmCommands, PasswordStoresAHashAndStartAsksForIt) {
    TestInstallation inst;
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    EXPECT_NE(RunZanadm({"password", inst.Sid()}, "\n").exitCode, 0);  // empty refused
    auto r = RunZanadm({"password", inst.Sid()}, "Sesame-9\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string pwfile = common::PasswordFilePath(inst.Home() + "/database", inst.Sid());
    EXPECT_EQ(common::CheckPasswordFile(pwfile, "Sesame-9"), common::PasswordCheck::Match);
    // The password itself must not appear in the file, while CheckPasswordFile still accepts it:
    // what is stored is derived from it.
    EXPECT_EQ(Read(pwfile).find("Sesame-9"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(pwfile.c_str(), &st), 0);
    // 077 covers all bits for the group and for others, so only the owner may have rights to this
    // file.
    EXPECT_EQ(st.st_mode & 077, 0u);

    // The wrong password comes first, while the instance is still down. The same command then
    // succeeds with the right one, so the refusal is due to the password alone.
    EXPECT_NE(RunZanadm({"start", inst.Sid()}, "wrong\n").exitCode, 0);
    r = RunZanadm({"start", inst.Sid()}, "Sesame-9\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Neither stream may repeat the password, even when the start succeeds.
    EXPECT_EQ(r.out.find("Sesame-9"), std::string::npos);
    EXPECT_EQ(r.err.find("Sesame-9"), std::string::npos);
    // With a password set, asking for the state needs it as well; the loop below covers the same
    // command without it.
    r = RunZanadm({"state", inst.Sid()}, "Sesame-9\n");
    EXPECT_EQ(r.out, "open\n");

    // No terminal and no input: one line saying what is needed, no catalogue
    // look-up of a code that is not an error.
    for (const char* command : {"state", "stop", "sql"}) {
        SCOPED_TRACE(command);
        r = RunZanadm({command, inst.Sid()}, "");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("no password given for INTERNAL"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("ZAN-"), std::string::npos) << r.err;
        // Exactly one line break means exactly one line of explanation, for each of the three
        // commands.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(ZanadmCommands, HomeOptionReadsTheEnvironmentFile) {
    TestInstallation inst;
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    ::setenv("ZANTIR_HOME", "/nonexistent", 1);
    ::setenv("RDBMS73_CONTROL", "/nonexistent", 1);
    // Both variables now name a folder that does not exist, so the start can succeed only if
    // --home takes the folders from the environment file.
    auto r = RunZanadm({"--home", inst.Home(), "start", inst.Sid(), "--stage", "mount"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunZanadm(
        {"--home", inst.Home(), "sql", inst.Sid(), "SELECT group#, member FROM v$logfile"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Mounted is enough to read v$logfile. Without --log-members each group has one member, so
    // there are two rows, with the columns parted by a bar.
    EXPECT_EQ(r.out,
              "1 | " + inst.DbFile("log1zntr.zan") + "\n2 | " + inst.DbFile("log2zntr.zan") + "\n");
    ::setenv("ZANTIR_HOME", inst.Home().c_str(), 1);  // so the fixture finds its server
}

TEST(ZanadmCommands, SqlRefusesAStatementHoldingANul) {
    TestInstallation inst;
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    ASSERT_EQ(RunZanadm({"start", inst.Sid()}).exitCode, 0);
    // Without a statement among the arguments, sql reads standard input, one statement to a line.
    auto setup = RunZanadm(
        {"sql", inst.Sid()},
        "CREATE TABLE t (id NUMBER)\nINSERT INTO t VALUES (1)\nINSERT INTO t VALUES (2)\nCOMMIT\n");
    ASSERT_EQ(setup.exitCode, 0) << setup.err;
    using namespace std::string_literals;
    // Cut at its NUL, the statement would count every row.
    auto r =
        RunZanadm({"sql", inst.Sid()},
                  "SELECT COUNT(*) FROM t\0 WHERE id = 1\nSELECT COUNT(*) FROM t WHERE id = 1\n"s);
    // The refused statement makes the whole run fail, although the one after it is still carried
    // out.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("NUL"), std::string::npos) << r.err;
    // The table has two rows. A cut first statement would have printed 2 before the 1 of the
    // second.
    EXPECT_EQ(r.out, "1\n") << "only the second statement ran";
}

TEST(ZanadmCommands, APasswordOnTheCommandLineIsWarnedOfAndHelpSaysUseInput) {
    for (const std::vector<std::string>& help :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"sql", "--help"}}) {
        auto r = RunZanadm(help);
        EXPECT_NE(r.out.find("IDENTIFIED BY"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("standard input"), std::string::npos) << r.out;
    }
    TestInstallation inst;
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    ASSERT_EQ(RunZanadm({"start", inst.Sid()}).exitCode, 0);
    // The warned cases differ in letter case and in what parts the words: a tab, two blanks, line
    // breaks. The others hold the same letters inside longer names, so whole words must be matched
    // and not mere text.
    struct Case {
        const char* statement;
        bool warned;
    } cases[] = {
        {"CREATE USER scott IDENTIFIED BY tiger", true},
        {"create user adams identified\tby  wood", true},
        {"CREATE USER blake\nIDENTIFIED\nBY king", true},
        {"CREATE TABLE identified_by (id NUMBER)", false},
        {"CREATE TABLE byidentified (identifiedby NUMBER)", false},
        {"SELECT COUNT(*) FROM v$session", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        auto r = RunZanadm({"sql", inst.Sid(), c.statement});
        EXPECT_EQ(r.exitCode, 0) << r.Output();  // warned of, the statement still runs
        EXPECT_EQ(r.err.find("warning") != std::string::npos, c.warned) << r.err;
        if (c.warned) {
            EXPECT_NE(r.err.find("standard input"), std::string::npos) << r.err;
        }
        // From standard input nothing is exposed and nothing is said.
        auto piped = RunZanadm({"sql", inst.Sid()}, std::string(c.statement) + "\n");
        // Only the warning is judged here, not the exit code: the same statement has already run
        // once, and the one with line breaks arrives as several lines.
        EXPECT_EQ(piped.err.find("warning"), std::string::npos) << piped.err;
    }
}

TEST(ZanadmCommands, AStartUpTextBeyondOneArgumentStarts) {
    TestInstallation inst;
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    // 15,000 more names: some 300 KB, beyond what one command-line argument may hold.
    std::string more;
    // A line such as zr_extra_14999 = 14999 takes 23 bytes with its line break. Linux allows 128
    // KiB for a single argument, which the sum of these lines well exceeds.
    for (int i = 0; i < 15000; ++i)
        more += "zr_extra_" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    const std::string init = inst.DbFile("init" + inst.Sid() + ".zan");
    // The new names are added after the existing text, as the instance still needs its own
    // parameters to start.
    ASSERT_TRUE(common::WriteFileAtomic(init, Read(init) + more, 0644).ok());
    auto r = RunZanadm({"start", inst.Sid()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunZanadm(
        {"sql", inst.Sid(), "SELECT value FROM v$parameter WHERE name = 'zr_extra_14999'"});
    // The last name added is asked for, because a text cut short on its way would lose the end
    // first.
    EXPECT_EQ(r.out, "14999\n") << r.err;
    r = RunZanadm({"sql", inst.Sid(), "SELECT COUNT(*) FROM v$parameter"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // At least, not exactly, since the installation's own parameters are counted too.
    EXPECT_GE(std::stoi(r.out), 15000);
}

// Copies the installation in from to to, as cp -a would.
void CopyInstallation(const std::string& from, const std::string& to) {
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

TEST(ZanadmCommands, HomeOfACopiedInstallationIsRefusedNamingTheOriginal) {
    TestInstallation inst;
    ASSERT_TRUE(inst.ok()) << inst.CreateResult().err;
    // The copy lies beside the original and not inside it, so the copying does not run into its
    // own output. It also needs its own removal.
    const std::string copy = inst.Home() + "-copy";
    CopyInstallation(inst.Home(), copy);
    // Removes the copy when the test ends, also when a failed ASSERT leaves it early.
    struct Remove {
        std::string path;
        ~Remove() { std::filesystem::remove_all(path); }
    } removeCopy{copy};

    // Its environment file still names the original folder.
    for (const char* cmd : {"start", "state", "stop"}) {
        auto r = RunZanadm({"--home", copy, cmd, inst.Sid()});
        EXPECT_NE(r.exitCode, 0) << cmd;
        EXPECT_NE(r.err.find("'" + inst.Home() + "'"), std::string::npos) << cmd << ": " << r.err;
    }
    // A process number of 0 stands for no running server. Without this check, a command given for
    // the copy could have started the original unnoticed.
    EXPECT_EQ(inst.ServerPid(), 0) << "the original was not started";

    // With the environment file corrected, its parameter file still names the original's control
    // files.
    std::string env = Read(copy + "/zantir.env");
    // Every folder stands right after the quote that opens its value.
    for (size_t at; (at = env.find("'" + inst.Home() + "/")) != std::string::npos ||
                    (at = env.find("'" + inst.Home() + "'")) != std::string::npos;)
        env.replace(at + 1, inst.Home().size(), copy);
    // The replacing loop above comes to an end because the new path continues with -copy where the
    // search wants a slash or a closing quote, so a replaced value is not found again.
    ASSERT_TRUE(common::WriteFileAtomic(copy + "/zantir.env", env, 0644).ok());
    auto r = RunZanadm({"--home", copy, "start", inst.Sid()});
    EXPECT_NE(r.exitCode, 0);
    // The refusal has to name the control file of the original, so the user can see which entry of
    // the copied parameter file is still the old one.
    EXPECT_NE(r.err.find(inst.DbFile("ctl1zntr.zan")), std::string::npos) << r.err;
    EXPECT_EQ(inst.ServerPid(), 0);
    // state answers idle here although start was refused: with the environment file corrected, the
    // copy counts as an installation that is not running.
    EXPECT_EQ(RunZanadm({"--home", copy, "state", inst.Sid()}).out, "idle\n");

    // The original itself, through --home, works.
    r = RunZanadm({"--home", inst.Home(), "start", inst.Sid(), "--stage", "mount"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
}  // namespace zantir::testing
