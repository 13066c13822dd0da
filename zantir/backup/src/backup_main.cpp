// zanbackup: backups of a Zantir installation into a backup folder or onto a
// tape: offline, or data files in backup mode while the database is open.
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "library_sql_session.h"
#include "tape_sink.h"
#include "zanbackup/folder_backup.h"
#include "zanbackup/hot_backup.h"
#include "zanbackup/installation_layout.h"
#include "zanbackup/tape_backup.h"
#include "zanbackup/verify.h"
#include "zancommon/file_util.h"
#include "zancommon/install.h"
#include "zancommon/installation_owner.h"
#include "zancommon/param_text.h"
#include "zancommon/password_file.h"
#include "zancommon/password_prompt.h"

namespace {

using namespace zantir::backup;
using zantir::ErrorStack;

constexpr const char* kUsage =
    "usage: zanbackup full|datafile|controlfile --home DIR --sid SID (--folder DIR | --tape TAPE)\n"
    "                 [--file PATH]... [--block-size B]\n"
    "  full         every data, log and control file (the instance must be down)\n"
    "  datafile     the data files named by --file, or all data files; while the database\n"
    "               is open (ARCHIVELOG mode only) in backup mode, as INTERNAL: the password\n"
    "               is read without echo, else from the first line of input, when the\n"
    "               database has a password file\n"
    "  controlfile  every control file (the instance must be down)\n"
    "  --folder DIR saved copies and the catalog vsbackup.ini in DIR\n"
    "  --tape TAPE  \\\\.\\TAPE<N> (ZANTIR_TAPE<N>, else /dev/nst<N>), or a tape image path;\n"
    "               a new tape gets the label, an existing one is appended to\n"
    "  --block-size B  block size of a new tape (default 512)\n"
    "  -h, --help   print this help; --version prints the version\n"
    "The latest backup of each kind is recorded in qmtl.ini (FULLBACK, TBLSBACK, CNTLBACK).\n"
    "\n"
    "usage: zanbackup verify (--folder DIR | --tape TAPE) [--backup KEY | --date DATE]\n"
    "  verify       reads every saved copy of every backup and checks it against the\n"
    "               checksum recorded when it was saved; prints one line per copy (ok,\n"
    "               damaged, missing, no checksum) and a summary; exits 1 when a copy is\n"
    "               damaged or missing\n"
    "  --backup KEY only the backup of catalog key KEY (a folder's)\n"
    "  --date DATE  only the backup of date DATE, as the backup lists print it\n";

// What the command line asks for. ParseOptions refuses a typed block size of 0, so blockSize 0
// means that the option was not given and the tape keeps its own.
struct Options {
    BackupKind kind = BackupKind::Full;
    std::string home;
    std::string sid;
    std::string folder;
    std::string tape;
    std::vector<std::string> files;
    uint32_t blockSize = 0;
};

// Returns the exit status of a failure, so that callers can report and leave in one statement.
int Fail(const std::string& message) {
    std::cerr << "zanbackup: " << message << "\n";
    return 1;
}

// Reports what failed as Fail(message) does; returns 1.
int Fail(const ErrorStack& failure) { return Fail(BackupMessage(failure)); }

// Returns 0 with opt filled, 2 after --help, or 1 after a message.
int ParseOptions(int argc, char** argv, Options& opt) {
    // Without arguments the usage text goes to the error stream with status 1; asked for with
    // --help it goes to standard output and counts as success.
    if (argc < 2) {
        std::cerr << kUsage;
        return 1;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 2;
    }
    if (command == "--version") {
        std::cout << "zanbackup " ZR_VERSION "\n";
        return 2;
    }
    if (command == "full") {
        opt.kind = BackupKind::Full;
    } else if (command == "datafile") {
        opt.kind = BackupKind::DataFile;
    } else if (command == "controlfile") {
        opt.kind = BackupKind::ControlFile;
    } else {
        return Fail("unknown backup kind '" + command + "'; see --help");
    }
    // Apart from help, every option takes a value, so each round consumes two arguments. A
    // repeated --file adds to the list; for the other options the last value wins.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 2;
        }
        if (i + 1 >= argc) return Fail("option " + arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--home") {
            opt.home = value;
        } else if (arg == "--sid") {
            opt.sid = value;
        } else if (arg == "--folder") {
            opt.folder = value;
        } else if (arg == "--tape") {
            opt.tape = value;
        } else if (arg == "--file") {
            opt.files.push_back(value);
        } else if (arg == "--block-size") {
            auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), opt.blockSize);
            // The whole text must be a number from 1 to 4294967295. For "512k" the parse stops at
            // the "k", so end is not the end of the text; "-1" and 4294967296 give an error code.
            if (ec != std::errc() || end != value.data() + value.size() || opt.blockSize == 0) {
                return Fail("'" + value + "' is not a block size");
            }
        } else {
            return Fail("unknown option " + arg);
        }
    }
    // The environment fills in home and SID only where the command line named none, so an explicit
    // option takes precedence. What is still empty is passed on as it is.
    if (opt.home.empty()) {
        if (auto home = zantir::common::InstallHome()) opt.home = *home;
    }
    if (opt.sid.empty()) {
        if (auto sid = zantir::common::EnvValue("ZANTIR_SID")) opt.sid = *sid;
    }
    // The two are equally empty when both or neither were given, so one comparison catches both
    // mistakes.
    if (opt.folder.empty() == opt.tape.empty())
        return Fail("give exactly one of --folder and --tape");
    // The catalog records full paths: the program reads them from anywhere.
    if (!opt.folder.empty()) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(opt.folder, ec);
        if (ec) return Fail("cannot resolve the folder '" + opt.folder + "'");
        // Normalizing works on the text alone, without asking the file system. Run in /srv,
        // "old/../bk/" becomes "/srv/bk/", and the loop below then drops the final slash; the size
        // test keeps the root folder "/" from becoming empty.
        opt.folder = absolute.lexically_normal().string();
        while (opt.folder.size() > 1 && opt.folder.back() == '/') opt.folder.pop_back();
    }
    if (!opt.files.empty() && opt.kind != BackupKind::DataFile)
        return Fail("--file belongs to datafile backups");
    return 0;
}

// Returns the files of the backup, or an error for a --file that is not a data file.
ErrorStack SelectFiles(const Options& opt, const DatabaseLayout& layout,
                       std::vector<std::string>& files) {
    // Used for offline backups only; while the instance runs, HotBackup::Take gets the --file list
    // itself. A full backup lists data files, then log files, then control files.
    switch (opt.kind) {
        case BackupKind::Full:
            files = layout.dataFiles;
            files.insert(files.end(), layout.logFiles.begin(), layout.logFiles.end());
            files.insert(files.end(), layout.controlFiles.begin(), layout.controlFiles.end());
            break;
        case BackupKind::DataFile:
            if (opt.files.empty()) {
                files = layout.dataFiles;
                break;
            }
            // Paths are compared as plain text, so a --file must be spelled exactly as the layout
            // has it; a relative path or one through a link does not match. The first path without
            // a match ends the selection with an error.
            for (const std::string& wanted : opt.files) {
                bool found = false;
                for (const std::string& file : layout.dataFiles) {
                    if (file == wanted) found = true;
                }
                if (!found)
                    return BackupError("'" + wanted + "' is not a data file of the database");
                files.push_back(wanted);
            }
            break;
        case BackupKind::ControlFile:
            files = layout.controlFiles;
            break;
    }
    // A backup without files is refused here, before anything is written to the folder or tape.
    if (files.empty()) return BackupError("the database has no files of that kind");
    return ErrorStack{};
}

// Writes the set into the folder or onto the tape; fills settingsValue with
// what qmtl.ini is to record ("" for a tape no drive number names). Returns
// success or why not.
ErrorStack WriteBackup(const Options& opt, const BackupSet& set, std::string& settingsValue) {
    // ParseOptions let exactly one of folder and tape through, so an empty folder means tape.
    // settingsValue is set only after the write succeeded; callers must not use it after a
    // failure.
    if (!opt.folder.empty()) {
        std::string key;
        if (auto s = WriteFolderBackup(opt.folder, set, key); !s.ok()) return s;
        std::cout << "backup " << key << " written to " << opt.folder << "\n";
        settingsValue = opt.folder;
        return ErrorStack{};
    }
    if (auto s = WriteTapeBackup(opt.tape, opt.blockSize, set); !s.ok()) return s;
    std::cout << "backup of " << DateText(set.moment) << " written to " << ResolveTapeName(opt.tape)
              << "\n";
    // A tape without a settings name is still a good backup: the empty value tells Record to leave
    // qmtl.ini alone.
    settingsValue = SettingsTapeName(opt.tape).value_or("");
    return ErrorStack{};
}

// Records the latest backup of its kind in qmtl.ini; returns the exit status.
int Record(const Options& opt, const Installation& installation, const std::string& settingsValue) {
    // By now the backup itself is written. A tape without a name therefore ends with status 0,
    // while a failure to update qmtl.ini gives status 1 although the backup exists.
    if (settingsValue.empty()) {
        std::cout << "no ZANTIR_TAPE<N> names this tape; qmtl.ini is left unchanged\n";
        return 0;
    }
    const std::string settingsFile =
        zantir::common::JoinPath(installation.settingsFolder, "qmtl.ini");
    if (auto s = RecordLatestBackup(settingsFile, opt.kind, settingsValue); !s.ok()) return Fail(s);
    return 0;
}

// Returns the first line of an error stack.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Returns the exit status of a backup of the instance while it is down.
int RunOffline(const Options& opt, const Installation& installation) {
    // Layout and selection can both fail before the first write. Record comes last, so qmtl.ini is
    // not pointed at a backup that failed.
    DatabaseLayout layout;
    if (auto s = ReadDatabaseLayout(installation, layout); !s.ok()) return Fail(s);
    BackupSet set;
    set.kind = opt.kind;
    set.sid = opt.sid;
    // One moment is taken for the whole set, so that all its files carry the same time however
    // long the copying lasts.
    set.moment = CurrentMoment();
    if (auto s = SelectFiles(opt, layout, set.files); !s.ok()) return Fail(s);
    std::string settingsValue;
    if (auto s = WriteBackup(opt, set, settingsValue); !s.ok()) return Fail(s);
    return Record(opt, installation, settingsValue);
}

// Holds back the signals that end a process at a terminal for its lifetime,
// so that an interrupted backup still ends backup mode; a signal that came
// meanwhile takes effect once it is released.
class SignalsHeld {
  public:
    // Blocked signals stay pending instead of being lost, though several of the same kind arrive
    // as one. SIGKILL cannot be held back.
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
        // The result is remembered because m_old holds the former mask only when the call
        // succeeded; the destructor must not restore a mask that was never read.
        m_bHeld = sigprocmask(SIG_BLOCK, &held, &m_old) == 0;
    }
    ~SignalsHeld() {
        // Restoring the former mask, and not merely unblocking the four signals, keeps any of them
        // blocked that were blocked before.
        if (m_bHeld) sigprocmask(SIG_SETMASK, &m_old, nullptr);
    }
    // A copy would restore the mask a second time, possibly while another object still relies on
    // the signals being held.
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t m_old{};
    bool m_bHeld = false;
};

// Returns the exit status of a data-file backup while the instance runs: in
// backup mode, through a session as INTERNAL.
int RunOnline(const Options& opt, const Installation& installation) {
    // Tested before the password prompt and the logon, so that a kind that cannot be saved now is
    // refused without asking the user for anything.
    if (opt.kind != BackupKind::DataFile) {
        return Fail("the instance " + opt.sid +
                    " is running; shut it down before taking a full or control-file backup "
                    "(only data files are saved while it runs)");
    }
    // The client library finds the instance and its password file through these.
    setenv("ZANTIR_HOME", installation.home.c_str(), 1);
    // The last argument replaces a value already set, so the session uses the folders
    // LocateInstallation found and not those of the caller's environment. Both must be set before
    // the logon.
    setenv("RDBMS73_CONTROL", installation.databaseFolder.c_str(), 1);
    std::string password;
    // Without a password file there is no prompt and the logon is tried with an empty password.
    if (zantir::common::PasswordFileExists(
            zantir::common::PasswordFilePath(installation.databaseFolder, installation.sid))) {
        auto typed = zantir::common::ReadPassword("Password for INTERNAL: ");
        if (!typed) return Fail("no password given for INTERNAL");
        password.swap(*typed);
    }
    LibrarySqlSession session;
    const int rc = session.LogOnInternal(installation.sid, password);
    // Wiped before rc is looked at, so that a failed logon clears the password too. Unlike a plain
    // memset, explicit_bzero is not removed by the optimizer for a buffer that is not read again.
    explicit_bzero(password.data(), password.size());
    if (rc != 0) {
        return Fail("cannot log on to the instance " + opt.sid +
                    " as INTERNAL: " + FirstLine(session.ErrorText(rc)));
    }
    BackupSet set;
    set.kind = opt.kind;
    set.sid = opt.sid;
    std::string settingsValue;
    // Held only from here on, so Ctrl-C still works at the password prompt. The object lives until
    // after Record has returned: a signal that came during the copy takes effect once the backup
    // is in qmtl.ini. It is declared after the session and so is released before the session is
    // destroyed.
    SignalsHeld held;
    HotBackup hot(session);
    // Take calls this step once the tablespaces are in backup mode, with the files it settled on.
    // The moment is therefore read here and not before Take, so that the recorded time lies within
    // the backup period. The set and settingsValue are filled by reference; settingsValue is read
    // again below only when Take succeeded.
    const ErrorStack s = hot.Take(opt.files, [&](const std::vector<std::string>& files) {
        set.files = files;
        set.moment = CurrentMoment();
        return WriteBackup(opt, set, settingsValue);
    });
    if (!s.ok()) return Fail(s);
    return Record(opt, installation, settingsValue);
}

// Shows how far the verification has read, on a terminal only, at most ten times a second.
class VerifyMeter {
  public:
    // The error stream is tested because the progress line goes there; the list of copies on
    // standard output can be redirected without progress text in it.
    VerifyMeter() : m_bTerminal(isatty(STDERR_FILENO) == 1) {}
    // Returns the progress function to give the verification.
    VerifyProgress Progress() {
        // An empty function is also the default of VerifyFolder and VerifyTape, and means no
        // progress.
        if (!m_bTerminal) return {};
        // The function keeps a pointer to this meter, so the meter must outlive the verification
        // it is given to.
        return [this](const std::string& file, uint64_t done, uint64_t total) {
            const auto now = std::chrono::steady_clock::now();
            // The call with done equal to total is let through whatever the time, so a file's line
            // ends at 100%.
            if (done < total && now - m_last < std::chrono::milliseconds(100)) return;
            m_last = now;
            // An empty file counts as fully read, which also avoids dividing by zero. With 3 of 8
            // bytes read, 300 / 8 shows 37%.
            const unsigned percent = total == 0 ? 100 : static_cast<unsigned>(done * 100 / total);
            // The carriage return and the erase sequence rewrite one line in place, so a shorter
            // file name leaves no rest of a longer one.
            std::cerr << "\r\033[K" << file << " " << percent << "%" << std::flush;
        };
    }
    // Clears the progress line.
    void Clear() {
        if (m_bTerminal) std::cerr << "\r\033[K" << std::flush;
    }

  private:
    bool m_bTerminal;
    std::chrono::steady_clock::time_point m_last{};
};

// Returns the exit status of zanbackup verify with the arguments after "verify".
int RunVerify(int argc, char** argv) {
    // Verification parses its own options and needs neither home nor SID: it does not look for an
    // installation or ask whether an instance runs.
    std::string folderArg, tape;
    VerifySelection selection;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (i + 1 >= argc) return Fail("option " + arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--folder")
            folderArg = value;
        else if (arg == "--tape")
            tape = value;
        else if (arg == "--backup")
            selection.key = value;
        else if (arg == "--date")
            selection.date = value;
        else
            return Fail("unknown option " + arg + " of verify");
    }
    if (folderArg.empty() == tape.empty()) return Fail("give exactly one of --folder and --tape");
    // A key and a date each pick a backup on their own; with neither, every backup is verified.
    if (!selection.key.empty() && !selection.date.empty())
        return Fail("give at most one of --backup and --date");
    if (!selection.key.empty() && folderArg.empty())
        return Fail("--backup names a backup of a folder; on a tape give --date");
    VerifyReport report;
    VerifyMeter meter;
    const ErrorStack s = folderArg.empty()
                             ? VerifyTape(tape, selection, report, meter.Progress())
                             : VerifyFolder(folderArg, selection, report, meter.Progress());
    // The progress line goes before the first result is printed, since both streams may show on
    // the same terminal.
    meter.Clear();
    for (const VerifiedCopy& c : report.copies) {
        std::cout << CopyStateText(c.state) << "  " << c.backup;
        // On tape the backup is named by its date text, which would otherwise be printed twice.
        if (c.backup != c.date) std::cout << " " << c.date;
        std::cout << "  " << c.file;
        if (!c.copy.empty()) std::cout << "  " << c.copy;
        if (!c.why.empty()) std::cout << "  (" << c.why << ")";
        std::cout << "\n";
    }
    std::cout << report.copies.size() << " saved copies: " << report.Count(CopyState::Ok) << " ok, "
              << report.Count(CopyState::Damaged) << " damaged, "
              << report.Count(CopyState::Missing) << " missing, "
              << report.Count(CopyState::NoChecksum) << " without checksum\n";
    // The copies and the summary are printed first, so what was verified before a failure is still
    // shown. Copies without a checksum do not change the exit status; damaged and missing ones do.
    if (!s.ok()) return Fail(s);
    return report.Good() ? 0 : 1;
}

// The folders must be located first: both the owner check and the question whether the instance
// runs depend on them. The owner check comes before anything is written. That one answer about the
// instance then settles which way the backup is taken.
int Run(const Options& opt) {
    Installation installation;
    if (auto s = LocateInstallation(opt.home, opt.sid, installation); !s.ok()) return Fail(s);
    if (auto why = zantir::common::ForeignOwnerMessage(
            {installation.databaseFolder, installation.home}, "zanbackup");
        !why.empty())
        return Fail(why);
    return InstanceRunning(installation) ? RunOnline(opt, installation)
                                         : RunOffline(opt, installation);
}

}  // namespace

int main(int argc, char** argv) {
    // Taken out before ParseOptions, which knows only the three backup kinds and would refuse
    // "verify" as unknown.
    if (argc >= 2 && std::string(argv[1]) == "verify") return RunVerify(argc, argv);
    Options opt;
    const int parsed = ParseOptions(argc, argv, opt);
    // Status 2 only tells that help or the version was printed; to the shell that is success.
    if (parsed != 0) return parsed == 2 ? 0 : parsed;
    return Run(opt);
}
