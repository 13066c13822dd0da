// The start-up check: the program's files, the connect string, the parameter
// file, the probe of the instance and the file lists, from the running
// database when it runs.
#include "recovery/startup_check.h"

#include "platform/expand_install_vars.h"
#include "recovery/recovery_db.h"
#include "ui/user_port.h"

namespace recovery {

ProgramFiles FindProgramFiles() {
    ProgramFiles files;
    const auto help = platform::ExpandInstallVars("%MSHELP_TOOLS%");
    files.helpFile = help ? *help + "/bkhlp.hlp" : std::string("bkhlp.hlp");
    const auto settings = platform::ExpandInstallVars("%QMTL%");
    files.settingsFile = settings ? *settings + "/qmtl.ini" : std::string("qmtl.ini");
    files.paramDefsFile = settings ? *settings + "/params1.dat" : std::string("params1.dat");
    return files;
}

std::optional<std::string> FindInitFile() {
    const std::optional<std::string> folder = platform::ExpandInstallVars("%RDBMS73_CONTROL%");
    const std::optional<std::string> sid =
        folder ? platform::ExpandInstallVars("%ZANTIR_SID%") : std::nullopt;
    if (!folder || !sid) return std::nullopt;
    return *folder + "/init" + *sid + ".zan";
}

std::string FindConnectString() {
    return "2:" + platform::ExpandInstallVars("%ZANTIR_SID%").value_or(std::string());
}

StartupEdits EditsAfter(const StartupResult& check) {
    StartupEdits edits;
    edits.modes = check.outcome == StartupOutcome::kChecked;
    // A running database names its own files.
    edits.fileLists = edits.modes && !check.listsFromInstance;
    edits.paramFileLine = !check.paramsFromInstance;
    return edits;
}

StartupResult AfterMode(StartupResult check, RecoveryMode mode, bool done) {
    // The automatic recovery leaves the database open, as a check that found it running.
    if (done && mode == RecoveryMode::kAutomatic) check.listsFromInstance = true;
    return check;
}

StartupResult CRecoveryDb::CheckAtStartup(const std::string& initFile, bool storeLists) {
    StartupResult result;
    if (!m_paramFile.Load(initFile, true)) return result;

    ui::BusyScope busy(User());
    const int rc = ConnectInternal(m_strConnect);
    if (rc != 0) {
        result.outcome = StartupOutcome::kConnectFailed;
        result.code = rc;
        return result;
    }
    result.outcome = StartupOutcome::kChecked;
    if (m_nInstanceUp == 1 && ReadLayoutFromInstance(storeLists)) {
        result.listsFromInstance = true;
        result.paramsFromInstance = ReadInstanceParameters();
    } else {
        // The lists as the settings file keeps them; it has told of its own trouble.
        (void)ReadFileLists();
    }
    return result;
}

}  // namespace recovery
