// One instance of a Zantir database: mount, open, commit, checkpoint, close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zancommon/error_stack.h"
#include "zanengine/parameters.h"
#include "zanengine/schema.h"

namespace zantir {

enum class InstanceState { Started, Mounted, Open };

// A row of dba_data_files.
struct DataFileInfo {
    uint32_t number = 0;
    std::string path;
    std::string tablespace;
    uint64_t bytes = 0;
    uint64_t checkpointScn = 0;  // as the control file records it
    std::string status;          // "AVAILABLE"
};

// A row of v$logfile.
struct LogMemberInfo {
    uint32_t group = 0;
    std::string member;
    std::string status;  // "" in use, "INVALID" missing or damaged at open,
                         // "STALE" missed redo of its group (a write failed)
};

// A row of v$log.
struct LogGroupInfo {
    uint32_t group = 0;
    uint64_t sequence = 0;
    uint64_t firstScn = 0;
    uint64_t bytes = 0;
    uint32_t members = 0;
    bool archived = false;
    std::string status;  // "CURRENT", "ACTIVE", "INACTIVE", "UNUSED"
};

// The database as v$database shows it.
struct DatabaseInfo {
    std::string name;
    uint32_t dbId = 0;
    std::string logMode;          // "ARCHIVELOG" or "NOARCHIVELOG"
    uint64_t checkpointScn = 0;   // last complete checkpoint
    uint64_t currentScn = 0;      // SCN of the latest commit
    uint32_t resetLogsCount = 0;  // incarnation
};

// What ALTER DATABASE name RECOVER AUTOMATIC is asked to do.
struct RecoverRequest {
    enum class Kind {
        Complete,     // no option: every data file older than the control file
        UntilCancel,  // DATABASE UNTIL CANCEL USING BACKUP CONTROLFILE
        LogFile,      // LOGFILE 'path': the log the recovery asked for
        Cancel,       // CANCEL
    };
    Kind kind = Kind::Complete;
    std::string logFile;
};

// CREATE CONTROLFILE, as the statement gives it.
struct ControlFileLayout {
    bool reuse = false;
    std::string dbName;
    std::vector<std::string> dataFiles;
    struct Group {
        uint32_t group = 0;
        std::vector<std::string> members;
        uint64_t sizeBytes = 0;  // 0: not given
    };
    std::vector<Group> logGroups;
    bool resetLogs = false;
    bool archiveLog = false;
};

// One instance: the started state holds only the parameters; Mount reads the
// control files, Open checks and recovers the data and log files. Not
// thread-safe: one caller at a time. Destroying it without Close writes
// nothing more, like Abort. The codes its operations return are err::'s
// (zancommon/error_codes.h).
class Instance {
  public:
    // The started state: parameters kept, no file opened.
    explicit Instance(Parameters params);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Returns the current state.
    InstanceState State() const;
    // Returns the start-up parameters.
    const Parameters& Params() const;

    // ALTER DATABASE name MOUNT: reads and compares every copy of control_files. Returns
    // kAlreadyMounted when mounted already; kControlFileIdentify + kControlFileName for a missing
    // or unreadable copy; kControlFileInconsistent when copies differ; kDbNameMismatch when name
    // (or db_name) is not the control file's database. An empty name means db_name.
    ErrorStack Mount(std::string_view dbName);
    // ALTER DATABASE name OPEN: checks every data file and log group against the control file, then
    // does crash recovery when the last shut-down was not orderly. Returns kAlreadyOpen when open,
    // kNotMounted when not mounted; kCannotIdentifyFile+kDataFileName,
    // kNeedsMediaRecovery+kDataFileName,
    // kVerificationFailed+kDataFileName(+kMoreRecentThanControl), kLogGroupOpen+kOnlineLog (a
    // member also counts as damaged when a bad record is followed by good ones);
    // kBlockCorrupted+kDataFileName for a block in use that is damaged (all zeros included). A log
    // member that is missing, damaged or stale while its group has a good one is rebuilt from it
    // (v$logfile shows INVALID when it cannot be). kMustUseResetLogs when an incomplete recovery or
    // a backup control file asks for RESETLOGS. resetLogs (OPEN RESETLOGS) answers
    // kResetLogsNotValid while nothing asks for it, kNeedsMoreRecovery + kDataFileName for a data
    // file not recovered as far as the others; otherwise it starts a new incarnation: log sequence
    // 1, every online log cleared (re-created where missing).
    ErrorStack Open(bool resetLogs);
    // ALTER DATABASE name OPEN CHECK: runs the checks of Open(false) and returns their first
    // refusal, as Open would give it, without opening, repairing or writing anything (files are
    // opened for reading only). A member Open would rebuild from a good one is no refusal. When
    // the open would replay redo, blocks are left to the open to verify. On an open database only
    // the files' identity is checked (missing, foreign, damaged headers, a log group with no good
    // member): an orderly shut-down brings the rest in line. Returns kNotMounted when not mounted.
    ErrorStack CheckOpen();
    // ALTER DATABASE name RECOVER AUTOMATIC (mounted). Returns 0 when recovery is complete (a
    // crash-only state is recovered too); kNeedLog + kSuggestion + kLogChange +
    // kCannotOpenArchived/kWrongSequence/kNoRedo when it needs a log it cannot find or use (LOGFILE
    // may then name it); kRecoveryCanceled + cause (kCannotIdentifyFile/kDataFileName,
    // kVerificationFailed/kDataFileName(+kMoreRecentThanControl), kOnlineLog, kNoRecoveryRequired)
    // when it stops; kRecoveryNotStarted for LOGFILE or CANCEL without a recovery under way;
    // kNotMounted when not mounted, kMustBeMountedNotOpen when open.
    ErrorStack Recover(const RecoverRequest& request);
    // CREATE CONTROLFILE (started, not mounted): writes a new control file to every control_files
    // copy from the headers of the named files and leaves the database mounted. Returns
    // kAlreadyMounted when mounted; kCreateControlFailed + kIdentifyFile naming the first missing
    // or foreign data or log file; kCreateControlFailed + kControlFileWrite when a copy cannot be
    // written.
    ErrorStack CreateControlFile(const ControlFileLayout& layout);
    // ALTER DATABASE name CREATE DATAFILE 'path' (mounted, not open): an empty data file that
    // recovery fills from all redo since its creation. Returns kUnknownFile for a name the control
    // file does not list, kCreateFileError when a good file is in place or its redo is of an
    // earlier incarnation, kNotMounted/kMustBeMountedNotOpen.
    ErrorStack CreateDataFile(std::string_view path);
    // ALTER DATABASE name BACKUP CONTROLFILE TO 'path' [REUSE] (mounted or open). Returns
    // kNotMounted when not mounted, kCreateFileError when path exists without reuse or cannot be
    // written, is not a full path, or is a control file in use, a data file or an online log member
    // of the database (also through a link).
    ErrorStack BackupControlFile(std::string_view path, bool reuse);
    // ALTER TABLESPACE name BEGIN/END BACKUP (open). Returns kNotOpen when not open,
    // kNoSuchTablespace for an unknown tablespace, kNotInBackup for END without BEGIN,
    // kAlreadyInBackup (+ kDataFileName) for BEGIN on a file already in backup.
    ErrorStack TablespaceBackup(std::string_view tablespace, bool begin);

    // ALTER DATABASE CLOSE NORMAL: checkpoint, files marked closed consistent; the instance stays
    // mounted. Returns kNotOpen when not open.
    ErrorStack Close();
    // ALTER DATABASE DISMOUNT: closes first when open. Returns kNotMounted when not mounted.
    ErrorStack Dismount();
    // Ends the instance at once writing nothing more; the next Open does crash
    // recovery. The instance is back in the started state.
    void Abort();

    // ALTER DATABASE ARCHIVELOG / NOARCHIVELOG (mounted, not open). Returns kNotMounted when not
    // mounted, kMustBeMountedNotOpen when open, kInstanceRecoveryRequired after a crash not yet
    // recovered.
    ErrorStack SetLogMode(bool archive);
    // ALTER SYSTEM CHECKPOINT. Returns kNotOpen when not open.
    ErrorStack Checkpoint();
    // ALTER SYSTEM SWITCH LOGFILE: checkpoint, archive the filled log in ARCHIVELOG mode, make the
    // next group current. Returns kNotOpen when not open, kArchiverError when archiving fails (the
    // current log stays current).
    ErrorStack SwitchLogfile();

    // CREATE TABLE, durable when it returns. Returns kNotOpen when not open, kNameInUse when the
    // name is taken, kInvalidIdentifier for an empty, duplicate or overlong column name or an empty
    // column list, kInvalidLength for a bad size/precision.
    ErrorStack CreateTable(std::string_view name, const std::vector<Column>& columns);
    // Adds every row, all or nothing; returns only when the redo is on disk in every member of the
    // current log group that can still be written: a member that fails is marked stale in the
    // control file (v$logfile STALE) and the commit succeeds in the others. Returns kNoSuchTable
    // for an unknown table, kTooManyValues/kNotEnoughValues for a wrong number of values,
    // kCannotInsertNull, kValueTooLarge, kPrecisionExceeded, kInvalidNumber, kBadDate for a bad
    // value (nothing written), kCannotExtend when the table's data file is full,
    // kTransactionTooLarge when the redo would not fit one online log, kArchiverError when a full
    // log cannot be archived, kLogWriteError + kOnlineLog when no member takes the redo (it is then
    // cut back from every member: the commit never comes back).
    ErrorStack Commit(const std::vector<Insert>& inserts);
    // Commits as Commit does and returns its codes, but only writes the redo: the commit is
    // durable, and may be told as done, once SyncCommits has returned 0. Many commits then share
    // one sync. Whatever needs the redo on disk first (a durable commit, a checkpoint, a log
    // switch, a block written out) syncs it before.
    ErrorStack CommitUnsynced(const std::vector<Insert>& inserts);
    // Makes every commit written since the last sync durable. Returns 0, or kLogWriteError +
    // kOnlineLog when no member of the current group took them: the instance is then aborted (its
    // memory holds commits the log may not), and none of them may be told as done.
    ErrorStack SyncCommits();
    // Returns true while commits written by CommitUnsynced wait for SyncCommits.
    bool HasUnsyncedCommits() const;
    // Checks one row for Commit without adding it: returns what Commit would answer for it alone
    // (kNotOpen, kNoSuchTable, kTooManyValues/kNotEnoughValues, kCannotInsertNull, kValueTooLarge,
    // kPrecisionExceeded, kInvalidNumber, kBadDate).
    ErrorStack ValidateInsert(const Insert& insert) const;
    // Takes inserts as Commit would, writing nothing, with every block counted whole as after a log
    // switch. Returns 0 when Commit can hold them, with in *moreRows how many further rows of any
    // table and size it can certainly hold besides; otherwise what Commit would answer (kNotOpen,
    // kNoSuchTable, kTooManyValues/kNotEnoughValues, kCannotInsertNull, kValueTooLarge,
    // kPrecisionExceeded, kInvalidNumber, kBadDate, kCannotExtend when the data file is full,
    // kTransactionTooLarge when the redo exceeds the room of the smallest online log).
    ErrorStack MeasureTransaction(const std::vector<Insert>& inserts, uint64_t* moreRows) const;
    // Returns the columns of table into *out; kNoSuchTable when no such table.
    ErrorStack TableColumns(std::string_view table, std::vector<Column>* out) const;
    // Returns every committed row of table into *out, in insertion order; kNoSuchTable when no such
    // table.
    ErrorStack Scan(std::string_view table, std::vector<Row>* out) const;
    // Returns the names of every table, in creation order (open only).
    std::vector<std::string> Tables() const;

    // For the views; valid when mounted (empty before).
    // Returns what v$database shows.
    DatabaseInfo Database() const;
    // Returns the database name from the control file.
    std::string DbName() const;
    // Returns the database id.
    uint32_t DbId() const;
    // Returns "ARCHIVELOG" or "NOARCHIVELOG".
    std::string LogMode() const;
    // Returns the data files in file-number order (dba_data_files; the SQL layer answers
    // kDatabaseNotOpen unless open).
    std::vector<DataFileInfo> DataFiles() const;
    // Returns every log member, by group then member order (v$logfile).
    std::vector<LogMemberInfo> LogMembers() const;
    // Returns every log group in group order (v$log).
    std::vector<LogGroupInfo> LogGroups() const;
    // Returns the paths of the control-file copies in use.
    std::vector<std::string> ControlFiles() const;
    // Returns the number of redo bytes written since this instance started.
    uint64_t RedoBytesWritten() const;

  private:
    class Impl;
    std::unique_ptr<Impl> m_pImpl;
};

}  // namespace zantir
