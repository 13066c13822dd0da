// Re-creating the control files from the database's file lists with CREATE
// CONTROLFILE, keeping the online logs, or resetting them when a log is
// missing; then media recovery brings the database forward.
#include <algorithm>
#include <string>
#include <vector>

#include "db/db_error_codes.h"
#include "platform/case_fold.h"
#include "recovery/recovery_db.h"
#include "ui/user_port.h"

namespace recovery {
namespace {

// Returns file between single quotes, its own quotes written twice.
std::string Quoted(const std::string& file) { return "'" + db::QuoteDoubled(file) + "'"; }

// Returns the data files, each quoted, separated by ", ".
std::string DataFileClause(const std::vector<std::string>& dataFiles) {
    std::string clause;
    for (const std::string& file : dataFiles) {
        if (!clause.empty()) clause += ", ";
        clause += Quoted(file);
    }
    return clause;
}

// The LOGFILE clause in the two forms of CREATE CONTROLFILE.
struct LogFileClauses {
    std::string keep;   // NORESETLOGS: the groups as they are
    std::string reset;  // RESETLOGS: each group with its size, to be laid out anew
};

// Returns both clauses: one entry per group, in the order of the group's
// first member in the list, with its members in list order.
LogFileClauses BuildLogFileClauses(const std::vector<std::string>& logFiles,
                                   const std::vector<uint32_t>& logGroups) {
    // A log file without a group number (lists of unequal length) is left out.
    const std::size_t count = std::min(logFiles.size(), logGroups.size());
    std::vector<uint32_t> groups;
    for (std::size_t i = 0; i < count; ++i)
        if (std::find(groups.begin(), groups.end(), logGroups[i]) == groups.end())
            groups.push_back(logGroups[i]);

    LogFileClauses clauses;
    for (const uint32_t group : groups) {
        std::string members;
        for (std::size_t i = 0; i < count; ++i) {
            if (logGroups[i] != group) continue;
            if (!members.empty()) members += ", ";
            members += Quoted(logFiles[i]);
        }
        const std::string open = "GROUP " + std::to_string(group) + " (" + members;
        if (!clauses.keep.empty()) clauses.keep += ", ";
        if (!clauses.reset.empty()) clauses.reset += ", ";
        clauses.keep += open + ") ";
        clauses.reset += open + ") SIZE 200K";
    }
    return clauses;
}

}  // namespace

bool CRecoveryDb::ArchiveLogModeToRecreate() {
    // The instance only started cannot say; the mode the database was last
    // seen in stands, and else what its parameter file starts it with.
    if (IsArchiveLogMode()) return true;
    if (m_logMode) return m_logMode == db::LogMode::kArchiveLog;
    const config::CMapStringToString& parameters = StartupParameters();
    const auto it = parameters.find("LOG_ARCHIVE_START");
    return it != parameters.end() && platform::EqualsNoCase(it->second, "TRUE");
}

bool CRecoveryDb::RecreateControlFiles() {
    // The name goes into the statement as it stands: only a plain word may.
    if (!db::IsPlainName(m_strDbName)) {
        ShowDbError(db::kDbErrBadName, m_pOwner);
        return false;
    }
    if (!StartForRepair(db::kStageStarted)) return false;

    const std::string dataFiles = DataFileClause(m_arrDataFiles);
    const LogFileClauses logFiles = BuildLogFileClauses(m_arrLogFiles, m_arrLogGroups);
    bool reset = false;
    for (;;) {
        const bool archiveLog = ArchiveLogModeToRecreate();
        int rc = 0;
        {
            ui::BusyScope busy(User());
            rc = Execute(
                nullptr, db::kStmtCreateControlFile,
                {m_strDbName, dataFiles, reset ? logFiles.reset : logFiles.keep,
                 reset ? "RESETLOGS" : "NORESETLOGS", archiveLog ? "ARCHIVELOG" : "NOARCHIVELOG"});
        }
        if (rc == 0) return MediaRecovery(reset);
        const std::string file = FileNameFromError(ErrorText(rc));
        if (IsDataFile(file)) {
            if (const StepEnd end = PutBackNamedDataFile(file); end != StepEnd::kGoOn)
                return end == StepEnd::kDone;
            continue;
        }
        if (IsLogFile(file) && !reset) {
            reset = true;
            continue;
        }
        ShowDbError(rc, m_pOwner);
        ShutDownAtOnce();
        return false;
    }
}

}  // namespace recovery
