// What a front end does before it offers the recovery modes: where the
// program's files are, which parameter file the installation names, and the
// start-up check that probes the instance and reads the file lists. The
// window and the console run the same check and only show its outcome.
#pragma once

#include <optional>
#include <string>

#include "recovery/recovery_modes.h"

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

// What the user may still change once the check has run, in either front end.
struct StartupEdits {
    bool modes = false;         // the check ran through: the modes and the parameter line apply
    bool fileLists = false;     // the file lists, while they are not the running database's own
    bool paramFileLine = true;  // the line naming the parameter file, while the parameters are its
};

// Returns what the user may still edit after check.
StartupEdits EditsAfter(const StartupResult& check);
// Returns check as a recovery mode that ended with done leaves it: an automatic
// recovery that opened the database makes the file lists the database's own.
StartupResult AfterMode(StartupResult check, RecoveryMode mode, bool done);

}  // namespace recovery
