// The window front end (zanrecover-window, which zanrecover starts where a
// display is): one application object, started by the framework.
#include <iostream>

#include "app/recovery_app.h"
#include "ui/command_line.h"

int main(int argc, char** argv) {
    // --help and --version are answered before Qt looks for a display.
    if (auto answered = ui::AnswerCommandLine(argc, argv, std::cout)) return *answered;
    app::CRecoveryApp theApp(argc, argv);
    return theApp.Start();
}
