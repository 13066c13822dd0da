// Data-file backups while the instance is open: the tablespaces of the files
// are put in backup mode (their header checkpoint stays where recovery of the
// copy must start), the files are copied, backup mode ends, and a log switch
// sends the redo of the backup period to the archive.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zanbackup/backup_error.h"
#include "zanbackup/sql_session.h"

namespace zantir::backup {

// Returns true when name can stand in a statement as an identifier: an ASCII
// letter, then letters, digits, "_", "$" or "#", 30 characters at most.
bool IsPlainIdentifier(std::string_view name);

struct OpenDataFile {
    std::string path;
    std::string tablespace;
};

// Saves the files given to it; returns success or why not.
using CopyStep = std::function<ErrorStack(const std::vector<std::string>& files)>;

class HotBackup {
  public:
    explicit HotBackup(SqlSession& session) : m_session(session) {}

    // Returns success when the instance is open in ARCHIVELOG mode, else why
    // a backup cannot be taken while it runs.
    ErrorStack CheckOpenInArchiveLog();
    // Fills files with the database's data files and their tablespaces;
    // returns success or why not.
    ErrorStack ReadDataFiles(std::vector<OpenDataFile>& files);
    // Takes the backup of the wanted data files (all when none are named):
    // checks the instance, begins backup mode of their tablespaces, runs copy,
    // ends backup mode of every tablespace it began (also when the copy
    // failed) and, after a good copy, switches the log. Returns success or the
    // first failure (with any later one).
    ErrorStack Take(const std::vector<std::string>& wanted, const CopyStep& copy);

  private:
    ErrorStack Failed(const std::string& what, int code);
    ErrorStack EndBackup(const std::vector<std::string>& tablespaces);

    SqlSession& m_session;
};

}  // namespace zantir::backup
