/*
 * Lays out an installation in one folder and later checks that an environment describes that same
 * folder. CreateInstallation checks the path, makes the folders, creates the database and then
 * writes the text files, whose contents the text functions build without touching the disk. A
 * zantir.env is what marks a folder as an installation when ForeignInstallation searches upwards.
 * LoadEnvironmentFile has to run before CheckEnvironmentOf, which looks at the variables it set.
 */
#include "installation.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "zancommon/environment_file.h"
#include "zancommon/file_util.h"
#include "zancommon/install.h"
#include "zancommon/known_parameters.h"
#include "zancommon/param_text.h"
#include "zanengine/create_database.h"

namespace zantir::admin {
namespace {
using common::JoinPath;

// Modes before the user's umask takes its part.
constexpr unsigned kPrivateFileMode = 0640;

// Puts the general creation error first and the actual cause on a line below it.
ErrorStack Failed(std::string why) {
    ErrorStack e = CatalogError(err::kCreateFailed);
    e.lines.push_back(FormatZanLine(err::kOsError, why));
    return e;
}

std::string Db(const InstallOptions& o, std::string_view name) {
    return JoinPath(JoinPath(o.home, "database"), name);
}

// Member 0 has no suffix: group 1 gives log1zntr.zan for member 0 and log1bzntr.zan for member 1.
// The member must be 0 to 3, the range of kSuffix.
std::string LogMember(const InstallOptions& o, int group, int member) {
    static constexpr char kSuffix[] = {'\0', 'b', 'c', 'd'};
    std::string name = "log" + std::to_string(group);
    if (member > 0) name += kSuffix[member];
    return Db(o, name + "zntr.zan");
}

bool Exists(const std::string& path) {
    struct stat st {};
    // Unlike stat, lstat does not follow links, so a link whose target is gone still counts as
    // existing.
    return ::lstat(path.c_str(), &st) == 0;
}

ErrorStack MakeFolder(const std::string& path, mode_t mode) {
    // A folder that is there already is accepted and keeps its mode. The stat below then turns
    // away a plain file of that name, but lets a link to a folder pass.
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        return Failed("cannot create folder '" + path + "': " + std::strerror(errno));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Failed("'" + path + "' is not a folder");
    return {};
}

ErrorStack WriteNew(const std::string& path, const std::string& text, unsigned mode) {
    if (Exists(path)) return Failed("'" + path + "' exists already");
    return common::WriteFileAtomic(path, text, mode);
}

}  // namespace

std::string CheckInstallPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return "the folder must be an absolute path";
    for (const char ch : path) {
        // Where char is signed, the bytes of a non-ASCII letter are negative and would be refused
        // as control characters without this cast.
        const auto c = static_cast<unsigned char>(ch);
        // These would be cut apart or changed by the parameter-file and
        // environment-file readers.
        if (c < 0x20 || c == ' ' || c == '=' || c == '#' || c == '(' || c == ')' || c == ',' ||
            c == '"' || c == '\'' || c == '%' || c == '\\' || c == 0x7f)
            return std::string(
                "the folder name must not contain blanks or any of = # ( ) , \" ' % \\");
    }
    // Counts bytes, not characters: 80 pass and 81 are refused, since a Unix socket address has a
    // small fixed size.
    if (path.size() > 80) return "the folder name is too long for the instance's socket";
    return {};
}

std::string InitFileText(const InstallOptions& o) {
    std::string t;
    t += "# Parameters of instance " + o.sid + ", written by zanadm create.\n";
    t += "db_name = " + o.dbName + "\n";
    // These two names must match options.controlFiles in CreateInstallation, or the parameters
    // would name files that were not created. The paths stand unquoted, which works because
    // CheckInstallPath refuses blanks, commas and parentheses.
    t += "control_files = (" + Db(o, "ctl1zntr.zan") + ", " + Db(o, "ctl2zntr.zan") + ")\n";
    t += "log_archive_dest = " + JoinPath(o.home, "archive") + "\n";
    // The %s goes into the file as it stands; nothing is filled in here.
    t += "log_archive_format = arch%s.zan\n";
    t += std::string("log_archive_start = ") + (o.archiveLog ? "TRUE" : "FALSE") + "\n";
    t += "db_block_buffers = 200\n";
    t += "processes = 50\n";
    return t;
}

std::string DefinitionsFileText() {
    std::string t;
    for (const auto& p : common::KnownParameters())
        t += common::UpperAscii(p.name) + " " + std::to_string(p.type) + " " +
             std::string(p.classWord) + "\n";
    return t;
}

std::string EnvironmentFileText(const InstallOptions& o) {
    std::string t = "# Zantir installation " + o.home + ": source this file.\n";
    t += common::ExportLine("ZANTIR_SID", o.sid);
    t += common::ExportLine("ZANTIR_HOME", o.home);
    t += common::ExportLine("RDBMS73_CONTROL", JoinPath(o.home, "database"));
    t += common::ExportLine("QMTL", JoinPath(o.home, "settings"));
    // Makes the same choice as CreateInstallation, which creates the help folder only when
    // helpFolder is empty.
    t += common::ExportLine("MSHELP_TOOLS",
                            o.helpFolder.empty() ? JoinPath(o.home, "help") : o.helpFolder);
    return t;
}

std::string PackagedHelpFolder(const std::string& programFolder) {
    if (programFolder.empty() || programFolder[0] != '/') return {};
    namespace fs = std::filesystem;
    // Resolved as text only: /opt/z/bin/../share becomes /opt/z/share, without following links.
    // The result is checked like an installation path because it ends up in the environment file.
    const std::string folder =
        (fs::path(programFolder) / ZR_HELPDIR_FROM_BINDIR).lexically_normal().string();
    if (!CheckInstallPath(folder).empty()) return {};
    struct stat st {};
    for (const char* file : {"bkhlp.hlp", "zan.hlp"})
        if (::stat(JoinPath(folder, file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return folder;
}

std::string ToolFolder() {
    std::error_code ec;
    // On Linux this link names the running executable, so the answer does not depend on the
    // working directory or PATH.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return self.parent_path().string();
}

namespace {

// Returns the file-list sections of the settings file for the database of
// options, as an installer writes them: a key per file, in order; the log
// files' values are their group numbers. The recovery program restores and
// checks the files these lists name.
std::string FileListsText(const zantir::CreateOptions& options) {
    std::string text = "[TBLFILE]\n";
    for (const auto& file : options.dataFiles) text += file.path + "=\n";
    text += "[LOGFILE]\n";
    // Each member gets its own line, so both log2zntr.zan and log2bzntr.zan are listed with the
    // value 2.
    for (const auto& group : options.logGroups)
        for (const std::string& member : group.members)
            text += member + "=" + std::to_string(group.group) + "\n";
    text += "[CTLFILE]\n";
    for (const std::string& file : options.controlFiles) text += file + "=\n";
    return text;
}

}  // namespace

ErrorStack CreateInstallation(const InstallOptions& o) {
    if (auto why = CheckInstallPath(o.home); !why.empty()) return Failed(why);
    std::string database = JoinPath(o.home, "database");
    std::string settings = JoinPath(o.home, "settings");
    std::string init = JoinPath(database, "init" + o.sid + ".zan");
    // Tested before anything is made, so a repeated call for the same sid changes nothing.
    if (Exists(init))
        return Failed("an installation of " + o.sid + " exists already: '" + init + "'");
    // The home folder comes first because the others lie inside it. mkdir makes one level only, so
    // the parent of home must exist.
    for (const auto& [folder, mode] : {std::pair{o.home, 0755},
                                       {database, 0700},
                                       {settings, 0750},
                                       {JoinPath(o.home, "archive"), 0700},
                                       {JoinPath(o.home, "run"), 0700}}) {
        if (auto e = MakeFolder(folder, static_cast<mode_t>(mode)); !e.ok()) return e;
    }
    // With packaged help there is nothing to copy into a help folder of its own.
    if (o.helpFolder.empty())
        if (auto e = MakeFolder(JoinPath(o.home, "help"), 0755); !e.ok()) return e;

    zantir::CreateOptions options;
    options.dbName = o.dbName;
    options.controlFiles = {Db(o, "ctl1zntr.zan"), Db(o, "ctl2zntr.zan")};
    options.dataFiles = {{Db(o, "sys1zntr.zan"), "SYSTEM", 256},
                         {Db(o, "rbs1zntr.zan"), "RBS", 64},
                         {Db(o, "usr1zntr.zan"), "USERS", 512},
                         {Db(o, "tmp1zntr.zan"), "TEMP", 64}};
    for (int g = 1; g <= 2; ++g) {
        zantir::CreateOptions::LogGroup group;
        group.group = static_cast<uint32_t>(g);
        // With logMembers 2, each of the two groups gets two files. The count must not exceed 4,
        // the number of suffixes LogMember has.
        for (int m = 0; m < o.logMembers; ++m) group.members.push_back(LogMember(o, g, m));
        group.sizeBytes = o.logBytes;
        options.logGroups.push_back(std::move(group));
    }
    options.archiveLog = o.archiveLog;
    // The database comes before the parameter file, so a failure here leaves no init file that
    // would make the next attempt stop at the check above.
    if (auto st = zantir::CreateDatabase(options); !st.ok()) return st;

    // The parameters, the settings (file lists, backup places) and the
    // environment are the owner's and its group's to read, no one else's.
    if (auto e = WriteNew(init, InitFileText(o), kPrivateFileMode); !e.ok()) return e;
    std::string defs = JoinPath(settings, "params1.dat");
    if (!Exists(defs))
        if (auto e = common::WriteFileAtomic(defs, DefinitionsFileText(), kPrivateFileMode);
            !e.ok())
            return e;
    // A settings file that exists already keeps its lists: they name another
    // database of this installation folder.
    std::string qmtl = JoinPath(settings, "qmtl.ini");
    if (!Exists(qmtl))
        if (auto e = common::WriteFileAtomic(qmtl, FileListsText(options), kPrivateFileMode);
            !e.ok())
            return e;
    return common::WriteFileAtomic(JoinPath(o.home, "zantir.env"), EnvironmentFileText(o),
                                   kPrivateFileMode);
}

bool LoadEnvironmentFile(const std::string& home) {
    // Read before any variable is cleared, so an unreadable file leaves the environment as it was.
    const auto vars = common::ReadEnvironmentFile(JoinPath(home, "zantir.env"));
    if (!vars) return false;
    for (const char* name : {"ZANTIR_HOME", "RDBMS73_CONTROL", "RDBMS72_CONTROL", "RDBMS71_CONTROL",
                             "QMTL", "MSHELP_TOOLS"})
        ::unsetenv(name);
    for (const auto& [name, value] : *vars) ::setenv(name.c_str(), value.c_str(), 1);
    return true;
}

namespace {

namespace fs = std::filesystem;

// Compares the folders themselves, not their spelling, so a link to a folder equals the folder. An
// error, such as a missing folder, counts as different.
bool SameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

}  // namespace

std::string ForeignInstallation(const std::string& path, const std::string& home) {
    if (path.empty() || path[0] != '/') return {};
    std::error_code ec;
    // Begins at the parent of path, so the last part is never searched itself. For /a/z/database/x
    // with a zantir.env in /a/z, the result is /a/z, or empty when home is that folder. The
    // nearest file found decides.
    for (fs::path folder = fs::path(path).lexically_normal().parent_path(); !folder.empty();
         folder = folder.parent_path()) {
        if (fs::exists(folder / "zantir.env", ec))
            return SameFolder(folder, home) ? std::string() : folder.string();
        // The parent of the root is the root again, so the loop would not end without this.
        if (folder == folder.root_path()) break;
    }
    return {};
}

std::string CheckEnvironmentOf(const std::string& home) {
    const std::string envFile = JoinPath(home, "zantir.env");
    auto named = common::EnvValue("ZANTIR_HOME");
    if (!named) return "'" + envFile + "' does not set ZANTIR_HOME";
    // Catches a copied installation whose file still names the original folder.
    if (!SameFolder(*named, home))
        return "'" + envFile + "' names the installation in '" + *named +
               "' (a copy of it?); correct ZANTIR_HOME and the other folders there";
    for (const char* name : {"RDBMS73_CONTROL", "QMTL", "MSHELP_TOOLS"}) {
        auto folder = common::EnvValue(name);
        // An unset variable is no error. For a set one, a file name is added below so that the
        // search starts in the folder itself and not in its parent.
        if (!folder) continue;
        // A folder variable names a folder; its contents are what belong to an installation.
        std::string other = ForeignInstallation(JoinPath(*folder, "zantir.env"), home);
        if (!other.empty())
            return "'" + envFile + "' sets " + name + " to '" + *folder +
                   "', a folder of the installation in '" + other + "'";
    }
    return {};
}

}  // namespace zantir::admin
