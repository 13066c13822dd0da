// A complete Zantir installation in one folder: folders, environment file,
// parameter file, definitions file, settings file and the database.
#pragma once

#include <string>

#include "zancommon/error_stack.h"

namespace zantir::admin {

struct InstallOptions {
    std::string home;
    std::string sid = "ZNTR";
    std::string dbName = "zantir";
    bool archiveLog = false;
    int logMembers = 1;               // members per log group, 1 to 4
    uint64_t logBytes = 1024 * 1024;  // size of each online log
    std::string helpFolder;           // the packaged help it uses; empty: a help folder of its own
};

// Returns the help folder of the installed layout for a tool in programFolder
// (bin/../share/zanrecover/help) when it holds the help files and its path can
// stand in an environment file; empty otherwise (the build folder).
std::string PackagedHelpFolder(const std::string& programFolder);
// Returns the folder of the running tool, empty when it cannot be read.
std::string ToolFolder();

// Returns the text of init<SID>.zan for the installation.
std::string InitFileText(const InstallOptions& opt);
// Returns the text of params1.dat: every parameter the server knows.
std::string DefinitionsFileText();
// Returns the text of zantir.env.
std::string EnvironmentFileText(const InstallOptions& opt);
// Returns an empty text when path is usable in parameter and environment
// files, else why not.
std::string CheckInstallPath(const std::string& path);
// Lays out the installation. Returns 0, or the error with its cause; files
// that exist already are never overwritten.
ErrorStack CreateInstallation(const InstallOptions& opt);
// Sets the variables of home/zantir.env in this process, after clearing the
// installation variables that the file may set, so that none of another
// installation is left over. Returns false when the file cannot be read.
[[nodiscard]] bool LoadEnvironmentFile(const std::string& home);
// Returns the folder of the installation (the nearest folder above path that
// holds a zantir.env) that path belongs to when that is not home; empty when
// path belongs to home or to no installation.
std::string ForeignInstallation(const std::string& path, const std::string& home);
// Returns an empty text when the environment set from home/zantir.env
// describes the installation in home itself, else why not (a copied
// installation names the folder it was copied from).
std::string CheckEnvironmentOf(const std::string& home);

}  // namespace zantir::admin
