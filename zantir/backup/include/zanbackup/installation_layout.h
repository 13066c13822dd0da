// The installation a backup is taken of: its folders, whether its instance
// runs, and the database's files as its control files record them.
#pragma once

#include <string>
#include <vector>

#include "zanbackup/backup_error.h"

namespace zantir::backup {

struct Installation {
    std::string home;
    std::string sid;
    std::string databaseFolder;  // RDBMS73_CONTROL
    std::string settingsFolder;  // QMTL
};

// Fills where the installation's folders are: from home/zantir.env, else the
// environment, else home/database and home/settings. Returns success or why not.
ErrorStack LocateInstallation(const std::string& home, const std::string& sid, Installation& out);

// Returns true when the instance answers on its socket.
bool InstanceRunning(const Installation& installation);

struct DatabaseLayout {
    std::vector<std::string> dataFiles;
    std::vector<std::string> logFiles;
    std::vector<std::string> controlFiles;
};

// Reads init<SID>.zan and the control files it names (offline, without
// starting the instance); returns success or why not.
ErrorStack ReadDatabaseLayout(const Installation& installation, DatabaseLayout& out);

}  // namespace zantir::backup
