// What a restore puts where, once held against what the database names and
// checked to be writable: the checks run before the first file is written,
// so that a restore that cannot be done whole writes nothing.
#pragma once

#include <string>
#include <vector>

#include "recovery/recovery_ports.h"

namespace recovery {

// One file of a copy from a backup folder.
struct FileCopy {
    std::string source;
    std::string target;
};

// The files a full restore writes.
struct FullRestorePlan {
    std::vector<FileCopy> copies;       // from a folder, in the order they are copied
    std::vector<std::string> targets;   // from tape: the files it may write
    std::vector<std::string> ctlFiles;  // the control files a restored one is spread over
};

// The control files of the lists held against those the database names.
struct NamedControlFiles {
    std::vector<std::string> kept;   // listed and named (all listed when nothing names any)
    std::vector<std::string> left;   // listed, but not the database's: never written
    std::vector<std::string> named;  // what the database names
};

// Returns the copies of a folder backup in their fixed order: the data files,
// the log files, the control files, each in its list's order. A control file
// the backup holds no copy of gets the first saved control-file copy that
// exists, as a tape restore spreads its one control file, so that no control
// file is left missing or older than the rest.
std::vector<FileCopy> FullBackupCopies(const FullBackupChoice& choice,
                                       const std::vector<std::string>& dataFiles,
                                       const std::vector<std::string>& logFiles,
                                       const std::vector<std::string>& ctlFiles);

}  // namespace recovery
