/*
 * Answers the help and version options as plain text and leaves every other command line to the
 * caller. AnswerCommandLine collects the arguments, ReadCommandLine classifies them, and UsageText
 * or VersionText supplies what is written to the stream. The usage text is built from the option
 * table, so its columns follow the table's contents. An empty optional means that nothing was
 * printed and the program should go on.
 */
#include "ui/command_line.h"

#include <algorithm>
#include <array>
#include <vector>

#ifndef ZR_VERSION
#error "ZR_VERSION (the project's version) is set by ui/CMakeLists.txt"
#endif

namespace ui {

namespace {

constexpr std::string_view kProgram = "zanrecover";

// This table feeds the usage text and ProgramOptions only. ReadCommandLine compares against its
// own literals, so an entry added here is listed by the help but not acted on by this code.
constexpr std::array kOptions = {
    ProgramOption{"--console", "", "repair from the terminal, also where a display is"},
    ProgramOption{"--mode", "auto|full|datafile=PATH|controlfile",
                  "run that recovery mode once, unattended"},
    ProgramOption{"--plan", "", "tell what Start would do (automatic), changing nothing"},
    ProgramOption{"--backup", "newest|DATE", "the backup every selection takes (newest)"},
    ProgramOption{"--from", "folder=DIR|tape=TAPEn|recreate",
                  "where every selection takes it from (where it starts)"},
    ProgramOption{"--yes", "", "answer every question so that the repair goes on"},
    ProgramOption{"--accept-loss", "", "with --yes, even where that loses committed rows"},
    ProgramOption{"--no-input", "", "end the run at a question the options do not answer"},
    ProgramOption{"--verbose", "", "show the journal's lines as they are written"},
    ProgramOption{"-h, --help", "", "print this help and exit"},
    ProgramOption{"--version", "", "print the version and exit"},
};

// Returns the option as the left column shows it: a long-only option is
// indented to line up with the long names of the others.
std::string OptionColumn(const ProgramOption& option) {
    // The four spaces are as wide as "-h, ", so "--yes" starts below the "--help" of "-h, --help".
    std::string column = option.names.starts_with("--") ? "    " : "";
    column += option.names;
    if (!option.argument.empty()) column += " " + std::string(option.argument);
    return column;
}

}  // namespace

std::span<const ProgramOption> ProgramOptions() { return kOptions; }

std::string UsageText() {
    std::string text = "Usage: " + std::string(kProgram) + " [OPTION]...\n";
    text +=
        "Repairs a Zantir 7 database that no longer opens: finds from the instance's\n"
        "errors which control, data or log file is at fault, restores it from a folder\n"
        "or tape backup, re-creates control files and recovers the database with its\n"
        "logs until it opens. With a display it opens its window; on a terminal\n"
        "without one, or with --console or --mode, it asks on the terminal.\n"
        "\n"
        "Options:\n";
    // The first pass finds the widest left column, the second pads each row to it. The --mode row
    // is widest with 46 characters.
    std::size_t width = 0;
    for (const ProgramOption& option : kOptions)
        width = std::max(width, OptionColumn(option).size());
    for (const ProgramOption& option : kOptions) {
        const std::string column = OptionColumn(option);
        // No column is longer than width, so the unsigned subtraction cannot wrap. "--yes" takes 9
        // characters with its indent and gets 46 - 9 + 2 = 39 spaces, which leaves the widest row
        // a gap of two.
        text += "  " + column + std::string(width - column.size() + 2, ' ') +
                std::string(option.text) + "\n";
    }
    text +=
        "\n"
        "DATE is written as the backup lists show it: YEAR-MONTH-DAY,HOUR:MINUTE:SECOND.\n"
        "The password of INTERNAL is read from the terminal, else from the first line\n"
        "of standard input.\n"
        "\n"
        "Exit status: 0 repaired (or nothing to repair), 1 not repaired, 2 wrong\n"
        "command line, 3 ended by a question that the options did not answer.\n"
        "With --plan: 0 the plan was printed, 1 the instance could not be asked.\n"
        "\n"
        "The installation is read from the environment that zanadm create writes\n"
        "(. HOME/zantir.env): ZANTIR_SID, ZANTIR_HOME, RDBMS73_CONTROL, QMTL and\n"
        "MSHELP_TOOLS. The window's other arguments are Qt's (-platform NAME, ...).\n";
    return text;
}

std::string VersionText() { return std::string(kProgram) + " " + ZR_VERSION + "\n"; }

CommandLineAction ReadCommandLine(std::span<const std::string_view> args) {
    // The first match wins: "--version --help" prints the version, while "-- --help" runs the
    // window. The loop does not know which options take a value, so "--mode --help" prints the
    // help.
    for (std::string_view arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") return CommandLineAction::kPrintHelp;
        if (arg == "--version") return CommandLineAction::kPrintVersion;
    }
    return CommandLineAction::kRunWindow;
}

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out) {
    std::vector<std::string_view> args;
    // Starts at 1 to skip the program's name. The views point into argv and copy nothing, so they
    // hold only as long as argv does.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    switch (ReadCommandLine(args)) {
        case CommandLineAction::kPrintHelp:
            out << UsageText();
            break;
        case CommandLineAction::kPrintVersion:
            out << VersionText();
            break;
        case CommandLineAction::kRunWindow:
            return std::nullopt;
    }
    // Buffered text may fail only when it is really written, for example to a full disk. Flushing
    // first lets the stream's state show that, and the exit code is then 1.
    out.flush();
    return out ? 0 : 1;
}

}  // namespace ui
