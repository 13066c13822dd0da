// The program's own command-line options and the one usage text of both
// front ends. --help and --version are answered before any window or Qt
// application exists, so they need no display; the window leaves every other
// argument to Qt (-platform, -style, ...), the console reads its own
// (console_app/console_options.h). Qt-free.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace ui {

// One option of the usage text, in the order it is shown.
struct ProgramOption {
    std::string_view names;     // as listed: "-h, --help"
    std::string_view argument;  // the value it takes ("" for none), as listed: "NAME"
    std::string_view text;      // what it does, one line
};

// Returns the options the program answers itself, in the order of the usage text.
std::span<const ProgramOption> ProgramOptions();

// Returns the text --help prints: synopsis, what the program does, the options.
std::string UsageText();

// Returns the line --version prints: the program's name and the project's version.
std::string VersionText();

// What the command line asks of the program.
enum class CommandLineAction { kRunWindow, kPrintHelp, kPrintVersion };

// Returns what args (the arguments after the program's name) ask for: the first
// --help, -h or --version before a "--" decides; anything else runs the window.
CommandLineAction ReadCommandLine(std::span<const std::string_view> args);

// Returns the exit code when argv was answered without a window (its text
// written to out), or nullopt when the program goes on to its window.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out);

}  // namespace ui
