// The state behind an Instance, shared by the files that implement it.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "buffer_cache.h"
#include "control_file.h"
#include "data_file_set.h"
#include "dictionary.h"
#include "file_header.h"
#include "file_io.h"
#include "media_recovery.h"
#include "redo_log.h"
#include "zanengine/instance.h"

namespace zantir {

// Returns kNotMounted, for an operation that needs a mounted database.
ErrorStack NotMounted();
// Returns kNotOpen, for an operation that needs the database open.
ErrorStack NotOpen();

// A member of an online group as the open finds it.
struct GroupMember {
    std::string path;
    bool good = false;
    LogReader log;
};

// The chosen copy of one online group, checked at open; its records are read
// again, a window at a time, when they are replayed.
struct GroupScan {
    size_t index = 0;    // into ControlData::logGroups
    std::string source;  // member the log came from
    LogReader log;
};

class Instance::Impl {
  public:
    explicit Impl(Parameters p) : m_params(std::move(p)) {
        // Write-ahead: no block leaves the cache before the redo of its changes is durable.
        m_cache.SetWriteGuard([this] { return SyncRedo(); });
    }

    ErrorStack Mount(std::string_view dbName);
    ErrorStack Open(bool resetLogs);
    ErrorStack CheckOpen();
    ErrorStack Close();
    ErrorStack Dismount();
    void Abort();
    ErrorStack SetLogMode(bool archive);
    ErrorStack Checkpoint();
    ErrorStack SwitchLogfile();
    ErrorStack CreateTable(std::string_view name, const std::vector<Column>& columns);
    ErrorStack Commit(const std::vector<Insert>& inserts);
    ErrorStack CommitUnsynced(const std::vector<Insert>& inserts);
    ErrorStack SyncCommits();
    bool HasUnsyncedCommits() const { return m_log.Unsynced(); }
    ErrorStack ValidateInsert(const Insert& insert) const;
    ErrorStack MeasureTransaction(const std::vector<Insert>& inserts, uint64_t* moreRows);
    ErrorStack TableColumns(std::string_view table, std::vector<Column>* out) const;
    ErrorStack Scan(std::string_view table, std::vector<Row>* out);
    std::vector<std::string> Tables() const;
    DatabaseInfo Database() const;
    // Returns "ARCHIVELOG" or "NOARCHIVELOG", as the control file says (NOARCHIVELOG unmounted).
    std::string LogMode() const;
    std::vector<DataFileInfo> DataFiles() const;
    std::vector<LogMemberInfo> LogMembers() const;
    std::vector<LogGroupInfo> LogGroups() const;
    ErrorStack Recover(const RecoverRequest& request);
    ErrorStack CreateControlFile(const ControlFileLayout& layout);
    ErrorStack CreateDataFile(std::string_view path);
    ErrorStack BackupControlFile(std::string_view path, bool reuse);
    ErrorStack TablespaceBackup(std::string_view tablespace, bool begin);

    Parameters m_params;
    InstanceState m_state = InstanceState::Started;
    std::vector<std::string> m_arrControlFiles;
    ControlData m_control;
    uint64_t m_nRedoBytes = 0;

  private:
    // A media recovery under way: what it recovers and the log it waits for.
    struct Recovery {
        std::unique_ptr<RecoveryRun> run;
        bool untilCancel = false;
        uint64_t nextSequence = 0;
        // Reads one log after another into the same window.
        LogReader reader;
    };
    // Returns 0 when mounted and not open, else kNotMounted or kMustBeMountedNotOpen.
    ErrorStack RequireMountedNotOpen() const;
    ErrorStack OpenFiles(bool resetLogs);
    ErrorStack ResetLogs();
    ErrorStack StartRecovery(bool untilCancel);
    ErrorStack ContinueRecovery();
    ErrorStack ApplyNamedLog(const std::string& path);
    // Applies a checked log to the recovery under way (online: the group it is a member of);
    // returns the failure with the recovery cancelled.
    ErrorStack ApplyLog(LogReader* log, const LogGroupEntry* online);
    // Opens the log at path and, when it is this database's of the sequence
    // wanted, applies its records as they are checked; *read, *error and
    // m_recovery.reader tell how it read. Returns the failure of a block
    // with the recovery cancelled.
    ErrorStack ApplyReadOnce(const std::string& path, LogRead* read, int* error);
    // Applies the online log of sequence seq when one of its members reads
    // whole; *online is its group (nullptr: none is online), *applied tells
    // whether it was. Returns a failure with the recovery cancelled.
    ErrorStack ApplyOnline(uint64_t seq, const LogGroupEntry** online, bool* applied);
    // Returns true with *log and *online set when a member of the online group of
    // sequence seq reads whole (the one that holds the most when several do).
    bool FindOnlineLog(uint64_t seq, LogReader* log, const LogGroupEntry** online) const;
    ErrorStack FinishComplete();
    ErrorStack CancelRecovery();
    ErrorStack NeedLog(uint16_t marker, const std::string& markerText) const;
    bool OurLog(const FileHeader& h) const;
    // Checks data file e as the open does (identityOnly: only that it is the
    // file the control file names), opened into *f with its header in *h.
    ErrorStack CheckDataFile(const DataFileEntry& e, bool writable, bool identityOnly, File* f,
                             FileHeader* h) const;
    // Checks every data file and adds it to m_files, opened for writing or only for reading.
    ErrorStack CheckDataFiles(bool writable);
    // Reads the members of group index into *members; returns the best good
    // one's position, members->size() when none is good. repair: a member a
    // cut log switch left behind is started afresh (else it counts as good).
    size_t AssessGroup(size_t index, bool repair, std::vector<GroupMember>* members) const;
    // Returns the refusal of a group with no good member.
    ErrorStack GroupUnusable(size_t index) const;
    ErrorStack CheckLogGroups(std::vector<GroupScan>* scans);
    ErrorStack CheckGroup(size_t index, GroupScan* scan);
    // Returns the groups whose redo the open replays, in sequence order.
    std::vector<GroupScan*> ReplayOrder(std::vector<GroupScan>* scans) const;
    // Returns the refusal of a group whose log no longer reads (error: the errno value).
    ErrorStack LogReadFailed(const GroupScan& scan, int error) const;
    ErrorStack ApplyOnlineRedo(std::vector<GroupScan>* scans, bool* applied);
    // Sets *index to the current group; returns the refusal when the control file has none.
    ErrorStack FindCurrentGroup(size_t* index) const;
    // The checks of a mounted database's contents for CheckOpen: the logs
    // read, a current group, the dictionary and every used block; returns the first refusal.
    ErrorStack CheckMountedContents(std::vector<GroupScan>* scans);
    ErrorStack DoCheckpoint(bool force);
    ErrorStack DoSwitch();
    ErrorStack CommitTransaction(Transaction* tx, Dictionary* dict, bool dictionaryChanged = true);
    // Checks each insert's row and adds it to its table in tx and dict (a
    // copy of the dictionary); returns the first failure.
    ErrorStack AppendInserts(Transaction* tx, Dictionary* dict, const std::vector<Insert>& inserts);
    // MeasureTransaction's steps, with the rows added to m_dict (marked before).
    ErrorStack MeasureWithin(const std::vector<Insert>& inserts, const DictionaryMarks& marks,
                             uint64_t* moreRows);
    ErrorStack ArchiveCurrent();
    // Makes the redo written unsynced durable. Returns 0, or the error that
    // lost it (kept, and returned again, until the instance is aborted).
    ErrorStack SyncRedo();
    uint32_t FileBlocks(uint32_t file) const;
    // Marks members that missed a commit's redo stale in the control file.
    void MarkStale(const std::vector<std::string>& members);
    // Returns true when the control file marks member stale.
    bool IsStale(const std::string& member) const;
    uint32_t FirstUsable(uint32_t file) const {
        return file == m_nSystemFile ? 1 + kDictionaryBlocks : 1;
    }
    LogGroupEntry& CurrentGroup() { return m_control.logGroups[m_nCurrentGroup]; }
    void DropOpenState();
    // Forgets the mounted database (control data, files, recovery, backups): back to started.
    void ForgetMount();

    DataFileSet m_files;
    BufferCache m_cache{&m_files, CacheBlocks(m_params)};
    Dictionary m_dict;
    LogWriter m_log;
    std::set<BlockKey> m_setImaged;
    std::set<std::string> m_setInvalidMembers;
    uint64_t m_nCurrentScn = 0;
    size_t m_nCurrentGroup = 0;
    uint32_t m_nSystemFile = 0;
    uint32_t m_nUserFile = 0;
    Recovery m_recovery;
    std::set<uint32_t> m_setBackupFiles;  // data files in backup mode
    bool m_bDeferSync = false;            // the commit under way is written, not synced
    // Set once commits in memory lost their unsynced redo: nothing is
    // committed any more until the instance is aborted.
    std::optional<ErrorStack> m_redoLost;
};

}  // namespace zantir
