/*
 * Finds out where an installation keeps its files and which files make up its database.
 * LocateInstallation works out the folders from the home folder and its zantir.env; the other two
 * functions take the Installation it fills. InstanceRunning asks the instance's local socket,
 * while ReadDatabaseLayout gets the file lists by mounting an Instance of its own from the
 * parameter file.
 */
#include "zanbackup/installation_layout.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "zancommon/environment_file.h"
#include "zancommon/file_util.h"
#include "zancommon/install.h"
#include "zancommon/param_text.h"
#include "zanengine/instance.h"

namespace zantir::backup {
namespace {

constexpr size_t kMaxParamFile = 1 << 20;

// Returns the variables of an environment file, the last of a name winning
// as in a shell; none when it cannot be read.
std::map<std::string, std::string> EnvironmentOf(const std::string& path) {
    std::map<std::string, std::string> values;
    if (const auto vars = common::ReadEnvironmentFile(path))
        for (const auto& [name, value] : *vars) values[name] = value;
    return values;
}

// A non-empty value in the environment file wins over the process's own environment, and the
// fallback comes last. An empty entry in the file counts as unset and does not hide the process's
// value.
std::string Pick(const std::map<std::string, std::string>& file, const char* name,
                 const std::string& fallback) {
    if (auto it = file.find(name); it != file.end() && !it->second.empty()) return it->second;
    if (auto env = common::EnvValue(name)) return *env;
    return fallback;
}

}  // namespace

ErrorStack LocateInstallation(const std::string& home, const std::string& sid, Installation& out) {
    if (home.empty()) return BackupError("no installation folder given (--home)");
    // Checked before the name is used, because it later becomes part of the parameter file's name:
    // PROD gives initPROD.zan.
    if (!common::IsValidSid(sid)) return BackupError("'" + sid + "' is not a valid instance name");
    const auto env = EnvironmentOf(common::JoinPath(home, "zantir.env"));
    out.home = home;
    out.sid = sid;
    out.databaseFolder = Pick(env, "RDBMS73_CONTROL", common::JoinPath(home, "database"));
    out.settingsFolder = Pick(env, "QMTL", common::JoinPath(home, "settings"));
    return ErrorStack{};
}

bool InstanceRunning(const Installation& installation) {
    const std::string path = common::SocketPath(installation.home, installation.sid);
    sockaddr_un address{};
    // The >= keeps a byte for the terminating NUL, which the memcpy below copies too: with a
    // sun_path of 108 bytes, 107 characters still fit.
    if (path.size() >= sizeof(address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A socket file alone proves nothing, since it can outlive its process; connect succeeds when
    // something is listening on it.
    const bool answers =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return answers;
}

ErrorStack ReadDatabaseLayout(const Installation& installation, DatabaseLayout& out) {
    const std::string initFile =
        common::JoinPath(installation.databaseFolder, "init" + installation.sid + ".zan");
    const auto text = common::ReadSmallFile(initFile, kMaxParamFile);
    if (!text) return BackupError("cannot read the parameter file '" + initFile + "'");
    std::vector<common::ParamFileProblem> problems;
    Parameters params;
    for (auto& [name, value] : common::ParseParameterFile(*text, &problems))
        params.Set(name, value);
    // Tested before the mount so that the message can name the parameter file as the place to
    // look.
    if (params.GetList("control_files").empty()) {
        return BackupError("the parameter file '" + initFile + "' names no control files");
    }
    Instance instance(params);
    if (const ErrorStack s = instance.Mount(""); !s.ok()) {
        ErrorStack failed = BackupError("cannot read the control files:");
        failed.lines.insert(failed.lines.end(), s.lines.begin(), s.lines.end());
        return failed;
    }
    // Reset after the mount has succeeded: a failure leaves the caller's layout untouched, and a
    // reused one does not keep old entries.
    out = DatabaseLayout{};
    for (const DataFileInfo& file : instance.DataFiles()) out.dataFiles.push_back(file.path);
    for (const LogMemberInfo& member : instance.LogMembers()) out.logFiles.push_back(member.member);
    out.controlFiles = instance.ControlFiles();
    return ErrorStack{};
}

}  // namespace zantir::backup
