// The recovery program. With a display it hands over to its window
// (zanrecover-window, beside it or with its language libraries); on a terminal without one, or
// asked for the console or an unattended run, it repairs from the terminal. --help and
// --version need neither.
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>

#include "console/terminal.h"
#include "console_app/console_app.h"
#include "console_app/console_options.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/program_start.h"
#include "ui/command_line.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    std::string error;
    const std::optional<consoleapp::ConsoleOptions> options =
        consoleapp::ReadConsoleOptions(args, error);
    if (!options) {
        std::cerr << "zanrecover: " << error << "\nTry 'zanrecover --help'.\n";
        return consoleapp::kExitUsage;
    }
    if (options->help || options->version) {
        std::cout << (options->help ? ui::UsageText() : ui::VersionText());
        std::cout.flush();
        return std::cout ? consoleapp::kExitRepaired : consoleapp::kExitNotRepaired;
    }

    console::Terminal terminal(STDIN_FILENO, STDOUT_FILENO);
    if (!options->console) {
        if (platform::HasDisplay()) {
            // Beside the program (the build folder), else with its language libraries.
            std::string window = platform::ProgramFolder() + "/zanrecover-window";
            for (const std::string& folder : platform::LibraryFolders()) {
                if (platform::FileExists(folder + "/zanrecover-window")) {
                    window = folder + "/zanrecover-window";
                    break;
                }
            }
            std::vector<std::string> windowArgs(argv, argv + argc);
            const int rc = platform::ReplaceProgram(window, windowArgs);
            std::cerr << "zanrecover: the window " << window
                      << " cannot be started: " << std::strerror(rc)
                      << "\nRun zanrecover --console to repair from the terminal.\n";
            return consoleapp::kExitNotRepaired;
        }
        if (!options->others.empty()) {
            std::cerr << "zanrecover: unknown option " << options->others.front()
                      << "\nTry 'zanrecover --help'.\n";
            return consoleapp::kExitUsage;
        }
        if (!terminal.InputIsTerminal()) {
            std::cerr << "zanrecover: there is no display and no terminal to ask on.\n"
                         "Run zanrecover --console, or unattended with --mode (see --help).\n";
            return consoleapp::kExitUsage;
        }
    }
    consoleapp::CConsoleApp app(terminal, *options);
    return app.Run();
}
