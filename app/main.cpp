// The recovery program: one application object, started by the framework.
#include "app/recovery_app.h"

int main(int argc, char** argv) {
    app::CRecoveryApp theApp(argc, argv);
    return theApp.Start();
}
