// The recovery program's statement sequences for media recovery and for the
// re-creation of the control files, sent over libzanclnt exactly as the
// program sends them, with the restores left to the test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "test_installation.h"
#include "test_session.h"

namespace zantir::testing {

// The database's file lists, as the program keeps them.
struct FileLists {
    std::vector<std::string> dataFiles;
    std::vector<std::string> logFiles;
    std::vector<unsigned> logGroups;  // parallel to logFiles
};

// Returns the lists of an installation made by zanadm create with members
// log members per group.
FileLists DefaultFileLists(const TestInstallation& inst, int members = 1);

class RecoveryDriver {
  public:
    RecoveryDriver(const TestInstallation& inst, FileLists lists)
        : m_inst(inst), m_lists(std::move(lists)) {}

    // Puts a data file back when the recovery names it; returns true when it did.
    using RestoreDataFile = std::function<bool(const std::string& path)>;

    // Media recovery with the use-backup-control-file flag: recover, supply the
    // online logs one by one while the recovery asks for a log, cancel when it
    // did not complete, open (with RESETLOGS when the flag is or became set) and
    // shut down in order. session: a mounted session to go on with, or null to
    // start one. Returns 0 or the code that ended it.
    int MediaRecovery(bool useBackupControlFile, TestSession* session = nullptr,
                      RestoreDataFile restore = {});
    // Re-creates the control files with CREATE CONTROLFILE (the RESETLOGS form
    // when the first form names a log file) and then runs media recovery.
    // Returns 0 or the code that ended it.
    int RecreateControlFiles();

    // Returns CREATE CONTROLFILE's text for the lists.
    std::string CreateControlFileText(bool resetLogs, bool archiveLog) const;
    // Returns every statement sent, in order.
    const std::vector<std::string>& Sent() const { return m_arrSent; }
    // Returns true when the last media recovery opened with RESETLOGS.
    bool ResetLogsUsed() const { return m_bResetLogs; }
    // Returns the text of the last error met.
    const std::string& LastText() const { return m_strText; }

  private:
    int Exec(TestSession& s, const std::string& sql);
    bool IsDataFile(const std::string& name) const;
    bool IsLogFile(const std::string& name) const;
    bool IsArchiveLogMode(TestSession& s);

    const TestInstallation& m_inst;
    FileLists m_lists;
    std::vector<std::string> m_arrSent;
    std::string m_strText;
    bool m_bResetLogs = false;
};

// Returns name between single quotes, each single quote in it doubled.
std::string Quoted(const std::string& name);

}  // namespace zantir::testing
