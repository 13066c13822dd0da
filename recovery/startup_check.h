// What a front end does before it offers the recovery modes: where the
// program's files are, which parameter file the installation names, and the
// start-up check that probes the instance and reads the file lists. The
// window and the console run the same check and only show its outcome.
#pragma once

#include <optional>
#include <string>

namespace recovery {

// The help, settings and parameter definitions files of the installation.
struct ProgramFiles {
    std::string helpFile;       // %MSHELP_TOOLS%/bkhlp.hlp, else bkhlp.hlp
    std::string settingsFile;   // %QMTL%/qmtl.ini, else qmtl.ini
    std::string paramDefsFile;  // %QMTL%/params1.dat, else params1.dat
};

// Returns the program's files as the installation variables place them.
ProgramFiles FindProgramFiles();

// Returns the instance's parameter file (database folder, "/init", SID, ".zan"),
// or nullopt when RDBMS73_CONTROL or ZANTIR_SID is not set.
std::optional<std::string> FindInitFile();

// Returns the connect string of the installation's instance: "2:" and the
// SID, nothing after the colon when ZANTIR_SID is not set.
std::string FindConnectString();

// How the start-up check ended.
enum class StartupOutcome {
    kParamFileFailed,  // the parameter file could not be read; it has shown why
    kConnectFailed,    // the probe of the instance failed with code; nothing shown
    kChecked,          // the lists are read; the recovery modes may run
};

struct StartupResult {
    StartupOutcome outcome = StartupOutcome::kParamFileFailed;
    int code = 0;                     // kConnectFailed: the database error code
    bool listsFromInstance = false;   // the lists came from the running database
    bool paramsFromInstance = false;  // and so did the instance's parameters
};

}  // namespace recovery
