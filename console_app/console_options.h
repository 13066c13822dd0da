// The command line of the console front end: which front end runs, the mode
// of an unattended run and the options that answer for the user.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_context.h"
#include "recovery/recovery_modes.h"

namespace consoleapp {

// Exit codes of the program.
inline constexpr int kExitRepaired = 0;     // repaired, or nothing to repair
inline constexpr int kExitNotRepaired = 1;  // not repaired; the last message was printed
inline constexpr int kExitUsage = 2;        // the command line was wrong
inline constexpr int kExitUnanswered = 3;   // a question had no answer from the options

struct ConsoleOptions {
    bool help = false;
    bool version = false;
    bool console = false;                        // --console, or anything only the console does
    std::optional<recovery::RecoveryMode> mode;  // --mode: an unattended run
    bool plan = false;                           // --plan: what Start would do, changing nothing
    std::string dataFile;                        // --mode datafile=PATH
    console::Answers answers;
    // Arguments that are none of the program's: the window's toolkit takes
    // them (-platform NAME, ...); the console refuses them.
    std::vector<std::string> others;
};

// Returns the options args (the arguments after the program's name) give, or
// nullopt with error set to what is wrong.
std::optional<ConsoleOptions> ReadConsoleOptions(std::span<const std::string_view> args,
                                                 std::string& error);

}  // namespace consoleapp
