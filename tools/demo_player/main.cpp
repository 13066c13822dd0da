// The demo player: the recovery program, played by itself on the X display.
//   demo_player --shots FOLDER STEP...
// STEP is automatic, full, control-file or data-file=PATH, one press of START
// each, in order. Exits 0 when every press ended in its mode's success
// message, 1 when a press did not or an error report came, 2 on bad arguments.
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/recovery_app.h"
#include "demo_player.h"
#include "play_plan.h"
#include "window_shots.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: demo_player --shots FOLDER "
                 "(automatic|full|control-file|data-file=PATH)...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "--shots") != 0) return Usage();
    std::vector<demo::PlayStep> plan;
    for (int i = 3; i < argc; ++i) {
        auto step = demo::ParsePlayStep(argv[i]);
        if (!step) return Usage();
        plan.push_back(*step);
    }
    demo::CWindowShots shots(argv[2]);
    // The program exactly as zanrecover starts it; the player only watches and clicks.
    app::CRecoveryApp theApp(argc, argv);
    demo::CDemoPlayer player(std::move(plan), shots);
    const int rc = theApp.Start();
    if (rc != 0) {
        std::fprintf(stderr, "demo_player: the program ended with %d\n", rc);
        return 1;
    }
    return player.Verdict();
}
