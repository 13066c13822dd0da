// The statements the tests expect the program to send to database "zantir",
// and the steps of the scripted instance's trace around them: one copy for
// the scripted tests and the whole-program scenarios.
#pragma once

#include <string>
#include <vector>

// The statements of the database "zantir" as the recovery operations send them.
namespace stmt {
inline const std::string kMount = "ALTER DATABASE zantir MOUNT";
inline const std::string kNoArchiveLog = "ALTER DATABASE NOARCHIVELOG";
inline const std::string kArchiveLog = "ALTER DATABASE ARCHIVELOG";
inline const std::string kOpen = "ALTER DATABASE zantir OPEN ";
inline const std::string kOpenResetLogs = "ALTER DATABASE zantir OPEN RESETLOGS";
inline const std::string kRecover = "ALTER DATABASE zantir RECOVER AUTOMATIC ";
inline const std::string kRecoverBackup =
    "ALTER DATABASE zantir RECOVER AUTOMATIC DATABASE UNTIL CANCEL USING BACKUP CONTROLFILE";
inline const std::string kCancel = "ALTER DATABASE zantir RECOVER AUTOMATIC CANCEL";
inline const std::string kLogMode = "SELECT log_mode from v$database";
inline const std::string kSessions =
    "SELECT username,to_char(sid),to_char(serial#),status FROM v$session WHERE username is not "
    "NULL";
inline const std::string kAbort = "shutdown 64";
// The start of the re-creation of the control files, the data files following.
inline const std::string kCreateControlFile = "CREATE CONTROLFILE REUSE DATABASE zantir DATAFILE ";
// Returns the statement that creates data file file anew.
inline std::string CreateDataFile(const std::string& file) {
    return "ALTER DATABASE zantir CREATE DATAFILE '" + file + "'";
}
// Returns the recovery statement that offers log file file.
inline std::string RecoverLog(const std::string& file) {
    return "ALTER DATABASE zantir RECOVER AUTOMATIC LOGFILE '" + file + "'";
}
// The start of an instance and the mount of the database.
inline const std::vector<std::string> kStartMounted = {"startup", kMount};
// The start of an instance through to the opened database, in the log mode
// the database has (NOARCHIVELOG unless a scene says otherwise).
inline const std::vector<std::string> kStartOpen = {"startup", kMount, kLogMode, kNoArchiveLog,
                                                    "ALTER DATABASE zantir OPEN "};
// An orderly shut-down.
inline const std::vector<std::string> kOrderly = {"shutdown 2",
                                                  "ALTER DATABASE zantir CLOSE NORMAL",
                                                  "ALTER DATABASE zantir DISMOUNT", "shutdown 8"};
}  // namespace stmt
