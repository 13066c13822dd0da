// zanadm: the administrator's command line of a Zantir installation.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "client_session.h"
#include "installation.h"
#include "zancommon/file_util.h"
#include "zancommon/install.h"
#include "zancommon/installation_owner.h"
#include "zancommon/param_text.h"
#include "zancommon/password_file.h"
#include "zancommon/password_prompt.h"
#include "zanengine/parameters.h"

namespace {

using zantir::client::ClientSession;
using zantir::client::QueryResult;

namespace err = zantir::err;

constexpr const char* kUsage =
    "usage: zanadm [--home DIR] COMMAND ...\n"
    "  create   [--sid SID] [--home DIR] [--db-name NAME] [--archivelog] [--log-members N] "
    "[--log-size BYTES]\n"
    "  sql      SID [--user NAME] [\"statement\"]   one statement, or statements from stdin, one a "
    "line\n"
    "  state    SID                               prints idle, started, mounted or open\n"
    "  password SID                               sets the INTERNAL password (read without echo)\n"
    "  start    SID [--stage nomount|mount|open]  starts the instance with init<SID>.zan\n"
    "  stop     SID [--abort]                     shuts the instance down\n"
    "Without --home the installation is the one of the environment (zantir.env sourced).\n"
    "Passwords are read from the terminal without echo; without a terminal, from the first line of "
    "input.\n"
    "A statement on the command line can be read by every local user (ps, /proc): give statements "
    "that\nhold a password (IDENTIFIED BY) on standard input.\n"
    "Run 'zanadm COMMAND --help' for one command; -h, --help prints this, --version the "
    "version.\n";

// Hands out the command line word by word. Next returns an empty string once the words run out, so
// an option without its value yields empty text that the later checks have to catch.
struct Args {
    std::vector<std::string> items;
    size_t pos = 0;
    bool Empty() const { return pos >= items.size(); }
    std::string Next() { return Empty() ? std::string() : items[pos++]; }
};

int Fail(const std::string& message) {
    std::cerr << "zanadm: " << message << "\n";
    return 1;
}

// Looks only at the words not yet taken and takes none. Each command asks this before anything
// else, so --help anywhere after the command name wins over missing or wrong arguments.
bool WantsHelp(const Args& a) {
    for (size_t i = a.pos; i < a.items.size(); ++i)
        if (a.items[i] == "--help" || a.items[i] == "-h") return true;
    return false;
}

int Help(const char* text) {
    std::cout << text;
    return 0;
}

// LogOnInteractive: no password could be read; the reason is already printed.
constexpr int kNoPasswordRead = -1;

// Prints why no password could be read; returns kNoPasswordRead.
int NoPassword(const std::string& account) {
    std::cerr << "zanadm: no password given for " << account
              << ": type it at the terminal, or give it as the first line of input\n";
    return kNoPasswordRead;
}

// Logs on as user (INTERNAL by default), asking for the password when the
// instance (or the password file) wants one. Returns 0, a database error code,
// or kNoPasswordRead.
int LogOnInteractive(ClientSession& s, const std::string& user, const std::string& sid, int flag,
                     std::string* passwordOut) {
    // INTERNAL is first tried with an empty password and asked for one only if that is refused;
    // other accounts are asked before the first attempt.
    bool internal = zantir::common::EqualsNoCase(user, "internal");
    std::string password;
    if (!internal) {
        auto pw = zantir::common::ReadPassword("Password for " + user + ": ");
        if (!pw) return NoPassword(user);
        password = *pw;
    }
    int rc = s.LogOn(user, password, flag, "2:" + sid);
    // The prompt appears only for the two errors that a password could cure, and only when a
    // password file exists for this SID. Otherwise the first error code is returned unchanged,
    // since typing a password could not help.
    if (internal && (rc == err::kEmptyPassword || rc == err::kInsufficientPrivileges)) {
        auto folder = zantir::common::DatabaseFolder();
        if (folder &&
            zantir::common::PasswordFileExists(zantir::common::PasswordFilePath(*folder, sid))) {
            auto pw = zantir::common::ReadPassword("Password for INTERNAL: ");
            if (!pw) return NoPassword("INTERNAL");
            password = *pw;
            rc = s.LogOn(user, password, flag, "2:" + sid);
        }
    }
    // The password is handed back whatever the result, because the start command has to log on a
    // second time and should not ask again.
    if (passwordOut) *passwordOut = password;
    return rc;
}

// Prints the text of database error rc (nothing for a failure already
// reported); returns the exit code 1.
int ReportError(ClientSession& s, int rc) {
    // Database errors are positive and kNoPasswordRead is negative, so a missing password is not
    // reported twice.
    if (rc > 0) std::cerr << s.ErrorText(rc) << "\n";
    return 1;
}

// Writes the column names, if asked for and if the result is a query, then one line per row. A
// null value prints as nothing between its separators: the row 7, null, x comes out as "7 |  | x".
void PrintResult(const QueryResult& r, bool header) {
    auto joined = [](const std::vector<std::string>& parts) {
        std::string out;
        for (size_t i = 0; i < parts.size(); ++i) out += (i ? " | " : "") + parts[i];
        return out;
    };
    if (header && r.isQuery) std::cout << joined(r.columns) << "\n";
    for (const auto& row : r.rows) {
        std::vector<std::string> parts;
        for (const auto& v : row) parts.push_back(v.value_or(""));
        std::cout << joined(parts) << "\n";
    }
}

// Collects the options over their defaults, checks each value, and only then lets
// CreateInstallation touch the disk. A rejected value therefore leaves nothing behind.
int CmdCreate(Args& a) {
    if (WantsHelp(a))
        return Help(
            "usage: zanadm create [--sid SID] [--home DIR] [--db-name NAME] [--archivelog] "
            "[--log-members N]"
            " [--log-size BYTES]\n"
            "Lays out a new installation in DIR (default ZANTIR_HOME): database, settings, help, "
            "archive and run\n"
            "folders, zantir.env, init<SID>.zan, params1.dat, qmtl.ini (naming the database's "
            "files), and a new database with "
            "the tablespaces\n"
            "SYSTEM, RBS, USERS and TEMP and two online log groups of N members each.\n"
            "Where zanrecover's help is installed beside zanadm (../share/zanrecover/help), "
            "MSHELP_TOOLS names it\n"
            "and the installation has no help folder of its own.\n");
    zantir::admin::InstallOptions opt;
    opt.home = zantir::common::InstallHome().value_or("");
    // Options on the command line override both values taken from the environment.
    opt.sid = zantir::common::EnvValue("ZANTIR_SID").value_or("ZNTR");
    while (!a.Empty()) {
        std::string k = a.Next();
        if (k == "--sid")
            opt.sid = a.Next();
        else if (k == "--home")
            opt.home = a.Next();
        else if (k == "--db-name")
            opt.dbName = a.Next();
        else if (k == "--archivelog")
            opt.archiveLog = true;
        else if (k == "--log-members")
            opt.logMembers = std::atoi(a.Next().c_str());
        else if (k == "--log-size")
            opt.logBytes = std::strtoull(a.Next().c_str(), nullptr, 10);
        else
            return Fail("create: unknown option '" + k + "'");
    }
    if (opt.home.empty()) return Fail("create: no folder given (--home DIR)");
    // A relative folder is resolved against the current directory, because the installation must
    // stay usable from anywhere: "../inst/" given in /srv/tmp becomes "/srv/inst/", and the loop
    // below trims it to "/srv/inst".
    if (opt.home[0] != '/')
        opt.home = std::filesystem::absolute(opt.home).lexically_normal().string();
    while (opt.home.size() > 1 && opt.home.back() == '/') opt.home.pop_back();
    if (!zantir::common::IsValidSid(opt.sid))
        return Fail("create: the SID must be 1 to 16 letters, digits or _");
    // The database name follows the same character rules as a SID but has a shorter limit, so the
    // SID check is reused with a length test added.
    if (!zantir::common::IsValidSid(opt.dbName) || opt.dbName.size() > 8)
        return Fail("create: the database name must be 1 to 8 letters, digits or _");
    // A missing or non-numeric count reads as 0 and is refused here.
    if (opt.logMembers < 1 || opt.logMembers > 4)
        return Fail("create: --log-members must be 1 to 4");
    // The size is a plain number of bytes from 65536 to 1073741824. Parsing stops at the first
    // character that is no digit, so "64K" reads as 64 and is refused as too small.
    if (opt.logBytes < 64 * 1024 || opt.logBytes > (1ull << 30))
        return Fail("create: --log-size must be 64K to 1G");
    opt.helpFolder = zantir::admin::PackagedHelpFolder(zantir::admin::ToolFolder());
    auto result = zantir::admin::CreateInstallation(opt);
    if (!result.ok()) {
        std::cerr << result.Text() << "\n";
        return 1;
    }
    std::cout << "Created instance " << opt.sid << " in " << opt.home << "\n"
              << "Use it with: . " << zantir::common::JoinPath(opt.home, "zantir.env") << "\n";
    return 0;
}

// Returns true when statement sets a password: it has the words IDENTIFIED BY
// (in any case, with any blanks between them).
bool HoldsPassword(const std::string& statement) {
    // The search runs on an upper-case copy, which is why the word test below needs only capital
    // letters.
    const std::string text = zantir::common::UpperAscii(statement);
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto isWordChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
    };
    // Every occurrence is tried, because an earlier one may be part of a longer name while a later
    // one is the real clause.
    for (size_t at = text.find("IDENTIFIED"); at != std::string::npos;
         at = text.find("IDENTIFIED", at + 1)) {
        // A word character just before the match means a longer name, such as UNIDENTIFIED, and
        // does not count.
        if (at > 0 && isWordChar(text[at - 1])) continue;
        // The word IDENTIFIED has 10 letters, so i is the position right behind it; at least one
        // blank must follow.
        size_t i = at + 10;
        if (i >= text.size() || !isBlank(text[i])) continue;
        while (i < text.size() && isBlank(text[i])) ++i;
        // BY must end there too: "IDENTIFIED BY p" matches, while "IDENTIFIED BYTES" does not
        // because T follows. With i at the end of the text the comparison simply fails.
        if (text.compare(i, 2, "BY") == 0 && (i + 2 == text.size() || !isWordChar(text[i + 2])))
            return true;
    }
    return false;
}

// Runs either the one statement from the command line or a series from standard input, all in a
// single logon. The two modes differ in their output: only the series prints "ok" for a statement
// that is no query.
int CmdSql(Args& a) {
    if (WantsHelp(a))
        return Help(
            "usage: zanadm sql SID [--user NAME] [--header] [\"statement\"]\n"
            "Runs one statement and prints its rows (values separated by \" | \"), or, without a "
            "statement,\n"
            "reads statements from standard input, one a line, in one session that stays open "
            "until the end\n"
            "of the input. Logs on as INTERNAL unless --user names another account (its password "
            "is read).\n"
            "--header prints the column names first.\n"
            "A statement given here can be read by every local user while it runs (ps, "
            "/proc/PID/cmdline):\n"
            "give statements that hold a password, such as CREATE USER u IDENTIFIED BY p, on "
            "standard input:\n"
            "  echo \"CREATE USER u IDENTIFIED BY p\" | zanadm sql SID   (or type them after "
            "'zanadm sql SID')\n");
    // The SID is taken by position, so an option placed before it would be read as the SID.
    std::string sid = a.Next();
    std::string user = "internal", statement;
    bool haveStatement = false, header = false;
    while (!a.Empty()) {
        std::string k = a.Next();
        if (k == "--user")
            user = a.Next();
        else if (k == "--header")
            header = true;
        else if (!haveStatement)
            statement = k, haveStatement = true;
        else
            return Fail("sql: one statement at a time");
    }
    if (!zantir::common::IsValidSid(sid)) return Fail("sql: no valid SID given");
    // This only warns; the statement still runs, since by now it has already been visible on the
    // command line.
    if (haveStatement && HoldsPassword(statement))
        std::cerr << "zanadm: warning: the statement holds a password (IDENTIFIED BY) and was "
                     "given on the command line, where every local user can read it; give such "
                     "statements on standard input (see 'zanadm sql --help')\n";
    ClientSession s;
    int rc = LogOnInteractive(s, user, sid, 0, nullptr);
    if (rc != 0) return ReportError(s, rc);
    if (haveStatement) {
        QueryResult r;
        rc = s.Run(statement, &r);
        if (rc != 0) return ReportError(s, rc);
        PrintResult(r, header);
        return 0;
    }
    std::string line;
    int failures = 0;
    int lineNo = 0;
    while (std::getline(std::cin, line)) {
        // Blank lines are counted too, so that the number in a message matches the line read.
        ++lineNo;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (line.find('\0') != std::string::npos) {
            // The statement would not be the text that was given.
            std::cerr << "zanadm: line " << lineNo << ": the statement holds a NUL byte; not run\n";
            ++failures;
            continue;
        }
        if (zantir::common::EqualsNoCase(line, "exit") ||
            zantir::common::EqualsNoCase(line, "quit"))
            break;
        QueryResult r;
        rc = s.Run(line, &r);
        // A failed statement does not end the series; the lines after it still run and the failure
        // shows in the exit code.
        if (rc != 0) {
            std::cerr << s.ErrorText(rc) << "\n";
            ++failures;
            // Once the channel to the instance has ended, the remaining lines could not run
            // either, so reading stops.
            if (rc == err::kEndOfChannel) break;
            continue;
        }
        if (r.isQuery)
            PrintResult(r, header);
        else
            std::cout << "ok\n";
        // Flushing after each statement lets a program that feeds this one through a pipe see the
        // answer before it sends the next line.
        std::cout.flush();
    }
    // One failure among many is enough for exit code 1, even when the last statement succeeded.
    return failures == 0 ? 0 : 1;
}

int CmdState(Args& a) {
    if (WantsHelp(a))
        return Help("usage: zanadm state SID\nPrints idle, started, mounted or open.\n");
    std::string sid = a.Next();
    if (!zantir::common::IsValidSid(sid)) return Fail("state: no valid SID given");
    ClientSession s;
    int rc = LogOnInteractive(s, "internal", sid, 0, nullptr);
    // The failed logon is itself the answer here: no instance is running, which is a valid state
    // and so exit code 0.
    if (rc == err::kNotAvailable) {
        std::cout << "idle\n";
        return 0;
    }
    if (rc != 0) return ReportError(s, rc);
    QueryResult r;
    rc = s.Run("SELECT status FROM v$instance", &r);
    if (rc != 0) return ReportError(s, rc);
    // The row test must come first, as the value is read from row 0; a null status is refused as
    // well, because the next line dereferences it.
    if (r.rows.empty() || !r.rows[0][0]) return Fail("state: the instance did not say");
    std::cout << zantir::common::LowerAscii(*r.rows[0][0]) << "\n";
    return 0;
}

// Writes the password file directly and never logs on, so the instance need not be running. The
// SID and the folder are checked before the prompt, so nobody types a password that cannot be
// stored.
int CmdPassword(Args& a) {
    if (WantsHelp(a))
        return Help(
            "usage: zanadm password SID\n"
            "Reads the new INTERNAL password (without echo on a terminal, else one line of "
            "standard input)\n"
            "and stores its salted hash in the database folder as pwd<SID>.zan.\n");
    std::string sid = a.Next();
    if (!zantir::common::IsValidSid(sid)) return Fail("password: no valid SID given");
    auto folder = zantir::common::DatabaseFolder();
    if (!folder) return Fail("password: RDBMS73_CONTROL (or ZANTIR_HOME) is not set");
    auto pw = zantir::common::ReadPassword("New password for INTERNAL: ");
    // Nothing read and an empty line are different cases: the first gives no value, the second an
    // empty password, and both are refused before the file is written.
    if (!pw) return Fail("password: no password given");
    if (pw->empty()) return Fail("password: the password must not be empty");
    auto e = zantir::common::WritePasswordFile(zantir::common::PasswordFilePath(*folder, sid), *pw);
    if (!e.ok()) return Fail(e.Text());
    std::cout << "Password of INTERNAL set for " << sid << "\n";
    return 0;
}

// Reads and checks the parameter file first, then logs on, starts the instance, logs on again and
// runs the statements the stage calls for. Everything up to the first logon only reads, so a
// refusal there leaves the instance as it was.
int CmdStart(Args& a) {
    if (WantsHelp(a))
        return Help(
            "usage: zanadm start SID [--stage nomount|mount|open]\n"
            "Starts the instance with the parameters of init<SID>.zan, then mounts and opens the "
            "database\n"
            "(the stage says how far; open by default).\n");
    std::string sid = a.Next();
    std::string stage = "open";
    while (!a.Empty()) {
        std::string k = a.Next();
        if (k == "--stage")
            stage = a.Next();
        else
            return Fail("start: unknown option '" + k + "'");
    }
    if (!zantir::common::IsValidSid(sid)) return Fail("start: no valid SID given");
    if (stage != "nomount" && stage != "mount" && stage != "open")
        return Fail("start: unknown stage '" + stage + "'");
    auto folder = zantir::common::DatabaseFolder();
    if (!folder) return Fail("start: RDBMS73_CONTROL (or ZANTIR_HOME) is not set");
    std::string initPath = zantir::common::JoinPath(*folder, "init" + sid + ".zan");
    // The limit passed is 1 << 20, which is 1048576.
    auto text = zantir::common::ReadSmallFile(initPath, 1 << 20);
    if (!text) return Fail("start: cannot read '" + initPath + "'");
    std::vector<zantir::common::ParamFileProblem> problems;
    auto params = zantir::common::ParseParameterFile(*text, &problems);
    // An unclosed value is reported but does not stop the start; the parameters that were parsed
    // are used.
    for (const auto& p : problems)
        std::cerr << "zanadm: " << initPath << " line " << p.line << ": the value of " << p.name
                  << " is not closed\n";
    std::string dbName;
    // The loop runs to the end, so the last db_name in the file counts. Without one the name stays
    // empty and the statements below are sent without a database name.
    for (const auto& [n, v] : params)
        if (zantir::common::EqualsNoCase(n, "db_name")) dbName = v;
    if (auto home = zantir::common::InstallHome()) {
        // A parameter file copied with its installation still names the files of
        // the original one; starting on them would run a second instance there.
        zantir::Parameters named;
        for (const auto& [n, v] : params) named.Set(n, v);
        std::vector<std::string> files = named.GetList("control_files");
        // The archive destination is a folder, so a made-up file name is joined to it, giving for
        // example /u/arch/x, and it can go through the same check as the control files.
        if (auto dest = named.Get("log_archive_dest"))
            files.push_back(zantir::common::JoinPath(*dest, "x"));
        for (const auto& f : files) {
            // An empty answer means there is no other installation to object to; the first file
            // with a different one stops the start before any logon.
            std::string other = zantir::admin::ForeignInstallation(f, *home);
            if (!other.empty())
                return Fail("start: '" + initPath + "' names '" + f +
                            "', in the installation in '" + other + "', not in '" + *home +
                            "'; correct the parameter file first");
        }
    }

    ClientSession s;
    std::string password;
    // The password is kept because the logon after the startup needs it again.
    int rc = LogOnInteractive(s, "internal", sid, 1, &password);
    if (rc != 0) return ReportError(s, rc);
    // The instance gets text rebuilt from the parsed parameters, not the file as it was read.
    rc = s.Startup(zantir::common::FormatParameterText(params));
    if (rc != 0) return ReportError(s, rc);
    // The startup used the first logon; the statements below run under this second one, which
    // passes 0 instead of 1 as the flag.
    rc = s.LogOn("internal", password, 0, "2:" + sid);
    if (rc != 0) return ReportError(s, rc);
    QueryResult r;
    // The stages build on each other: "mount" runs only the first statement, "open" runs both,
    // "nomount" neither. A failure returns without a Shutdown call, so the stages already reached
    // are not undone here.
    if (stage != "nomount") {
        rc = s.Run("ALTER DATABASE " + dbName + " MOUNT", &r);
        if (rc != 0) return ReportError(s, rc);
    }
    if (stage == "open") {
        rc = s.Run("ALTER DATABASE " + dbName + " OPEN", &r);
        if (rc != 0) return ReportError(s, rc);
    }
    std::cout << "Instance " << sid << " started, "
              << (stage == "nomount" ? "not mounted"
                  : stage == "mount" ? "mounted"
                                     : "open")
              << "\n";
    return 0;
}

// Ends the instance either at once or in order: begin, close, dismount, end. The order matters,
// because only the end step tells whether the whole sequence worked.
int CmdStop(Args& a) {
    if (WantsHelp(a))
        return Help(
            "usage: zanadm stop SID [--abort]\n"
            "Closes and dismounts the database and ends the instance; with --abort ends it at once "
            "(the next\n"
            "open recovers from the online logs).\n");
    std::string sid = a.Next();
    bool abort = false;
    while (!a.Empty()) {
        std::string k = a.Next();
        if (k == "--abort")
            abort = true;
        else
            return Fail("stop: unknown option '" + k + "'");
    }
    if (!zantir::common::IsValidSid(sid)) return Fail("stop: no valid SID given");
    ClientSession s;
    int rc = LogOnInteractive(s, "internal", sid, 0, nullptr);
    // An instance that is not running already is in the wanted state, so this counts as success
    // and scripts may stop it twice.
    if (rc == err::kNotAvailable) {
        std::cout << "Instance " << sid << " is not running\n";
        return 0;
    }
    if (rc != 0) return ReportError(s, rc);
    // An abort skips the close and dismount; the command's help says that the next open recovers
    // from the online logs.
    if (abort) {
        rc = s.Shutdown(ZAN_SHUTDOWN_ABORT);
        if (rc != 0) return ReportError(s, rc);
        std::cout << "Instance " << sid << " aborted\n";
        return 0;
    }
    // If the orderly shutdown cannot even begin, nothing has been closed yet and the error is
    // returned as it is.
    rc = s.Shutdown(ZAN_SHUTDOWN_BEGIN);
    if (rc != 0) return ReportError(s, rc);
    QueryResult r;
    // Either may find nothing to do (not open, not mounted); the end step says
    // whether the instance could be shut down.
    (void)s.Run("ALTER DATABASE  CLOSE NORMAL", &r);
    (void)s.Run("ALTER DATABASE  DISMOUNT", &r);
    rc = s.Shutdown(ZAN_SHUTDOWN_END);
    // The database's own error text comes first, then the hint at --abort, which is left to the
    // user to decide.
    if (rc != 0) {
        std::cerr << s.ErrorText(rc) << "\n";
        return Fail("stop: the instance could not be shut down in order; 'zanadm stop " + sid +
                    " --abort' ends it");
    }
    std::cout << "Instance " << sid << " shut down\n";
    return 0;
}

}  // namespace

// Settles which installation is meant, answers version and help requests, checks ownership, and
// passes the remaining words to one command, whose result becomes the exit code.
int main(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) a.items.emplace_back(argv[i]);
    // A leading --home picks the installation by its environment file.
    if (a.items.size() >= 2 && a.items[0] == "--home") {
        std::string home = a.items[1];
        // Skips --home and its folder, so the next word taken is the command.
        a.pos = 2;
        bool creating = !a.Empty() && a.items[a.pos] == "create";
        // A new installation has no environment file to load yet, so the folder is passed on
        // through ZANTIR_HOME, the default create uses. A --home after the command still overrides
        // it.
        if (creating) {
            ::setenv("ZANTIR_HOME", home.c_str(), 1);
        } else {
            if (!zantir::admin::LoadEnvironmentFile(home))
                return Fail("cannot read '" + zantir::common::JoinPath(home, "zantir.env") + "'");
            // The command works on the installation in home or not at all.
            if (auto why = zantir::admin::CheckEnvironmentOf(home); !why.empty())
                return Fail("--home " + home + ": " + why);
        }
    }
    std::string cmd = a.Next();
    if (cmd == "--version") {
        // The version is joined to the text as a neighbouring string literal, so ZR_VERSION must
        // be defined with its quotes.
        std::cout << "zanadm " ZR_VERSION "\n";
        return 0;
    }
    if (cmd.empty() || cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::cout << kUsage;
        // Asking for help succeeds, but giving no command at all is an error, although both print
        // the same text.
        return cmd.empty() ? 1 : 0;
    }
    if (cmd == "create") return CmdCreate(a);
    // A new installation is its maker's; an existing one is worked on by its owner alone.
    if (auto why = zantir::common::ForeignInstallationMessage("zanadm");
        !why.empty() && !WantsHelp(a))
        return Fail(why);
    if (cmd == "sql") return CmdSql(a);
    if (cmd == "state") return CmdState(a);
    if (cmd == "password") return CmdPassword(a);
    if (cmd == "start") return CmdStart(a);
    if (cmd == "stop") return CmdStop(a);
    // The usage goes to the error stream here, so output that a script captures stays empty.
    std::cerr << "zanadm: unknown command '" << cmd << "'\n" << kUsage;
    return 1;
}
