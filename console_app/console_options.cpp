/*
 * Turns the program's arguments into a ConsoleOptions in one pass, then checks the combinations
 * once the whole command line has been read, so the options may come in any order. ValueOf
 * recognises an option that carries a value, and ReadMode and ReadFrom translate that value into
 * fields. The first error ends the reading with nullopt and a message for the caller to print.
 * Arguments that no branch knows are collected first, because whether they are wrong depends on
 * the console being chosen.
 */
#include "console_app/console_options.h"

#include "media/backup_date.h"

namespace consoleapp {

namespace {

// Returns the value of --name=VALUE or --name VALUE at args[i] (i moves past a
// separate value), nullopt when args[i] is not that option; missing set when
// the option stands without its value.
std::optional<std::string> ValueOf(std::span<const std::string_view> args, std::size_t& i,
                                   std::string_view name, bool& missing) {
    const std::string_view arg = args[i];
    if (arg == name) {
        // The empty string returned with missing set still counts as a match, so the caller
        // reports this option instead of trying the next ones.
        if (i + 1 >= args.size()) {
            missing = true;
            return std::string();
        }
        // The next argument is taken whatever it looks like: in --mode --yes the word --yes
        // becomes the mode, which ReadMode refuses.
        return std::string(args[++i]);
    }
    // Only the first '=' is cut off, so --mode=datafile=/a gives datafile=/a, while --model=x does
    // not match --mode.
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
        return std::string(arg.substr(name.size() + 1));
    return std::nullopt;
}

// Returns false with options untouched when value is none of the four forms.
bool ReadMode(const std::string& value, ConsoleOptions& options) {
    if (value == "auto") {
        options.mode = recovery::RecoveryMode::kAutomatic;
    } else if (value == "full") {
        options.mode = recovery::RecoveryMode::kFullRestore;
    } else if (value == "controlfile") {
        options.mode = recovery::RecoveryMode::kControlFile;
    } else if (value.rfind("datafile=", 0) == 0 && value.size() > 9) {
        // The prefix is 9 characters long, so a size above 9 demands at least one character of
        // path: datafile=/a gives /a.
        options.mode = recovery::RecoveryMode::kDataFile;
        options.dataFile = value.substr(9);
    } else {
        return false;
    }
    return true;
}

// Works as ReadMode does; the folder or tape name must not be empty but is not checked further
// here.
bool ReadFrom(const std::string& value, console::Answers& answers) {
    if (value == "recreate") {
        answers.from = console::BackupFrom::kRecreate;
    } else if (value.rfind("folder=", 0) == 0 && value.size() > 7) {
        answers.from = console::BackupFrom::kFolder;
        answers.fromValue = value.substr(7);
    } else if (value.rfind("tape=", 0) == 0 && value.size() > 5) {
        answers.from = console::BackupFrom::kTape;
        answers.fromValue = value.substr(5);
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::optional<ConsoleOptions> ReadConsoleOptions(std::span<const std::string_view> args,
                                                 std::string& error) {
    ConsoleOptions options;
    bool backupGiven = false;
    bool fromGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        bool missing = false;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--console") {
            options.console = true;
        } else if (arg == "--yes") {
            options.answers.yes = true;
        } else if (arg == "--accept-loss") {
            options.answers.acceptLoss = true;
        } else if (arg == "--no-input") {
            options.answers.noInput = true;
        } else if (arg == "--verbose") {
            options.answers.verbose = true;
        } else if (arg == "--plan") {
            options.plan = true;
        } else if (auto mode = ValueOf(args, i, "--mode", missing)) {
            if (missing || !ReadMode(*mode, options)) {
                error = "--mode takes auto, full, datafile=PATH or controlfile";
                return std::nullopt;
            }
        } else if (auto backup = ValueOf(args, i, "--backup", missing)) {
            // A date passes only with a count of 6, matching the six parts named in the message
            // below.
            const bool date = media::ReadBackupDate(*backup).count == 6;
            if (missing || (*backup != "newest" && !date)) {
                error = "--backup takes newest or a date YEAR-MONTH-DAY,HOUR:MINUTE:SECOND";
                return std::nullopt;
            }
            options.answers.backup = *backup;
            backupGiven = true;
        } else if (auto from = ValueOf(args, i, "--from", missing)) {
            if (missing || !ReadFrom(*from, options.answers)) {
                error = "--from takes folder=DIR, tape=TAPEn or recreate";
                return std::nullopt;
            }
            fromGiven = true;
        } else {
            options.others.emplace_back(arg);
        }
    }
    // Has to wait for the end of the loop, because --mode may stand after --backup or --from.
    if ((backupGiven || fromGiven) && !options.mode) {
        error = "--backup and --from answer the selections of a run given with --mode";
        return std::nullopt;
    }
    if (options.plan && options.mode) {
        error = "--plan tells what a repair would do; it goes with no --mode";
        return std::nullopt;
    }
    if (options.answers.acceptLoss && !options.answers.yes) {
        error = "--accept-loss goes with --yes";
        return std::nullopt;
    }
    options.answers.unattended = options.mode.has_value();
    // Each of these chooses the console without --console. --accept-loss, --backup and --from need
    // no place here, since the checks above refuse them without --yes or --mode.
    const bool consoleOnly = options.mode || options.plan || options.answers.yes ||
                             options.answers.noInput || options.answers.verbose;
    if (consoleOnly) options.console = true;
    // Relies on console being settled above: --yes -platform x is refused naming -platform, while
    // without a console option others is left to the caller.
    if (options.console && !options.others.empty()) {
        error = "unknown option " + options.others.front();
        return std::nullopt;
    }
    return options;
}

}  // namespace consoleapp
