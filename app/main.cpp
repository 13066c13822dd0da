// The recovery program: one application object, started by the framework.
#include <iostream>

#include "app/command_line.h"
#include "app/recovery_app.h"

int main(int argc, char** argv) {
    // --help and --version are answered before Qt looks for a display.
    if (auto answered = app::AnswerCommandLine(argc, argv, std::cout)) return *answered;
    app::CRecoveryApp theApp(argc, argv);
    return theApp.Start();
}
