// How the files stay recoverable:
// - A commit's block changes are kept in the transaction until its redo
//   record (SCN, changed byte runs; the whole body for a block's first change
//   since the last checkpoint, so a torn block write can be rebuilt) is
//   synced to every member of the current group. Only then do the blocks
//   join the cache; data files are written by checkpoints, and by a cache
//   full of dirty blocks, which writes them out unsynced before the next one.
// - A member that cannot take a record is marked stale in the control file
//   and written no more; the commit stands in the others. When none takes
//   it, the record is cut back from every member and the commit fails, so
//   that it cannot come back at the next open. A stale member is never read
//   for recovery; the next open rebuilds it from a good one.
// - A log is read to the end of what was written: only a torn last record
//   (the write that never returned) ends it quietly. A bad record followed
//   by a good one of the same sequence is damage of that member.
// - A data-file header counts the blocks written and synced so far; each of
//   them must read back with its checksum (all zeros is damage there, not a
//   block never written), and the open checks them all.
// - A checkpoint at SCN S marks S pending in the control file, writes and
//   syncs the dirty blocks, stamps S in every data-file header, then records S
//   as done. A data file at the pending S is therefore not "newer".
// - A log switch checkpoints, archives the full log (ARCHIVELOG), records the
//   next group as current in the control file and only then writes its
//   header; an open finding the current group still with its old header
//   starts it empty, since that checkpoint covered everything.
// - Open replays every record after the control file's checkpoint from the
//   online groups in sequence order; a block already carrying a later SCN is
//   skipped. Replaying from an older point (a restored file) works the same
//   way through archived logs, which keep the online log's header with the
//   SCN that follows their last record.
// - Every data-file header also records the log sequence current at its
//   checkpoint, so media recovery of a restored (or re-created, empty) file
//   knows the first log it needs; it applies only the changes after the
//   file's own checkpoint. A recovery that stops short (CANCEL) leaves the
//   control file asking for RESETLOGS, and RESETLOGS opens only when every
//   file reached the same point.
#include "zanengine/instance.h"

#include <algorithm>
#include <set>

#include "instance_impl.h"
#include "log_archive.h"
#include "zancommon/atomic_file.h"

namespace zantir {
namespace {

// Bytes of the current log copied at a time into its archive.
constexpr uint64_t kArchivePiece = 1u << 20;

ErrorStack DataFileError(uint16_t code, const std::string& first, const DataFileEntry& e) {
    ErrorStack s = MakeError(code, first);
    AddLine(s, err::kDataFileName, DataFileLine(e.number, e.path));
    return s;
}

}  // namespace

ErrorStack NotMounted() { return MakeError(err::kNotMounted, "database not mounted"); }
ErrorStack NotOpen() { return MakeError(err::kNotOpen, "database not open"); }

ErrorStack Instance::Impl::RequireMountedNotOpen() const {
    if (m_state == InstanceState::Started) return NotMounted();
    if (m_state == InstanceState::Open)
        return MakeError(err::kMustBeMountedNotOpen,
                         "database must be mounted and not open for this operation");
    return ErrorStack{};
}

// ---- mount and open ----------------------------------------------------------

ErrorStack Instance::Impl::Mount(std::string_view dbName) {
    if (m_state != InstanceState::Started)
        return MakeError(err::kAlreadyMounted, "database already mounted");
    std::vector<std::string> paths = m_params.GetList("control_files");
    ControlData control;
    ErrorStack s = ReadControlFiles(paths, &control);
    if (!s.ok()) return s;
    std::string wanted(dbName);
    if (wanted.empty()) wanted = m_params.Get("db_name").value_or("");
    auto param = m_params.Get("db_name");
    for (const std::string& name : {wanted, param.value_or("")}) {
        if (!name.empty() && !SameName(name, control.dbName))
            return MakeError(err::kDbNameMismatch, "database name '" + control.dbName +
                                                       "' in control file is not '" + name + "'");
    }
    m_arrControlFiles = std::move(paths);
    m_control = std::move(control);
    m_setInvalidMembers.clear();
    m_state = InstanceState::Mounted;
    return ErrorStack{};
}

ErrorStack Instance::Impl::CheckDataFile(const DataFileEntry& e, bool writable, bool identityOnly,
                                         File* f, FileHeader* h) const {
    if (f->Open(e.path, writable) != 0)
        return DataFileError(
            err::kCannotIdentifyFile,
            "cannot identify data file " + std::to_string(e.number) + " - file not found", e);
    std::vector<uint8_t> head(kBlockSize);
    const std::string failed =
        "database file " + std::to_string(e.number) + " failed verification check";
    bool good = f->ReadAt(0, head) == 0 && DecodeHeader(head, h) && h->kind == FileKind::Data &&
                h->dbId == m_control.dbId && h->dbName == m_control.dbName &&
                h->fileNumber == e.number && h->sizeBlocks == e.sizeBlocks &&
                h->resetLogsCount == m_control.resetLogsCount &&
                f->Size() >= static_cast<int64_t>(e.sizeBlocks) * kBlockSize;
    if (!good) return DataFileError(err::kVerificationFailed, failed, e);
    // An open database's files are behind its control file until the next
    // checkpoint, which the orderly shut-down takes: only their identity counts.
    if (identityOnly) return ErrorStack{};
    if (h->checkpointScn < e.checkpointScn || (h->flags & kHeaderFuzzy) != 0)
        return DataFileError(err::kNeedsMediaRecovery,
                             "file " + std::to_string(e.number) + " needs media recovery", e);
    if (h->checkpointScn > e.checkpointScn && h->checkpointScn != m_control.pendingCheckpointScn) {
        ErrorStack s = DataFileError(err::kVerificationFailed, failed, e);
        AddLine(s, err::kMoreRecentThanControl,
                "file is more recent than control file - old control file");
        return s;
    }
    return ErrorStack{};
}

ErrorStack Instance::Impl::CheckDataFiles(bool writable) {
    m_nSystemFile = 0;
    m_nUserFile = 0;
    for (const auto& e : m_control.dataFiles) {
        File f;
        FileHeader h;
        if (ErrorStack s = CheckDataFile(e, writable, false, &f, &h); !s.ok()) return s;
        if (m_nSystemFile == 0 && SameName(e.tablespace, "SYSTEM")) m_nSystemFile = e.number;
        if (m_nUserFile == 0 && SameName(e.tablespace, "USERS")) m_nUserFile = e.number;
        m_files.Add(e, h, std::move(f));
    }
    if (m_nSystemFile == 0)
        return MakeError(err::kVerificationFailed, "database has no SYSTEM data file");
    if (m_nUserFile == 0) m_nUserFile = m_nSystemFile;
    return ErrorStack{};
}

size_t Instance::Impl::AssessGroup(size_t index, bool repair,
                                   std::vector<GroupMember>* members) const {
    const LogGroupEntry& g = m_control.logGroups[index];
    for (const auto& path : g.members) {
        GroupMember m;
        m.path = path;
        int error = 0;
        if (m.log.Open(path, &error) == LogRead::Ok) {
            const FileHeader h = m.log.Header();
            bool ours = h.dbId == m_control.dbId && h.dbName == m_control.dbName &&
                        h.fileNumber == g.group && h.resetLogsCount == m_control.resetLogsCount &&
                        h.sizeBlocks == g.sizeBlocks;
            // A switch that stopped after the control file was written leaves the
            // new current group with its old header; the checkpoint of that switch
            // covers everything, so the member simply starts empty.
            bool switchCut = ours && g.status == LogStatus::Current && h.sequence < g.sequence &&
                             m_control.checkpointScn + 1 >= g.firstScn;
            if (switchCut && !repair) {
                m.good = true;  // the open starts it afresh
            } else if (switchCut) {
                FileHeader fresh = h;
                fresh.sequence = g.sequence;
                fresh.firstScn = g.firstScn;
                fresh.nextScn = 0;
                if (common::ReplaceFileSized(path, FreshLogBlock(fresh),
                                             static_cast<uint64_t>(g.sizeBlocks) * kBlockSize,
                                             kFileMode) == 0)
                    m.good = m.log.Open(path, &error) == LogRead::Ok;
            } else {
                m.good = ours && h.sequence == g.sequence && !IsStale(path);
            }
        }
        members->push_back(std::move(m));
    }
    size_t best = members->size();
    for (size_t i = 0; i < members->size(); ++i) {
        const GroupMember& m = (*members)[i];
        if (m.good &&
            (best == members->size() || m.log.EndOffset() > (*members)[best].log.EndOffset()))
            best = i;
    }
    return best;
}

ErrorStack Instance::Impl::GroupUnusable(size_t index) const {
    const LogGroupEntry& g = m_control.logGroups[index];
    ErrorStack s = MakeError(err::kLogGroupOpen, "open failed for members of log group " +
                                                     std::to_string(g.group) + " of thread 1");
    AddLine(s, err::kOnlineLog,
            OnlineLogLine(g.group, g.members.empty() ? std::string() : g.members.front()));
    return s;
}

ErrorStack Instance::Impl::CheckGroup(size_t index, GroupScan* scan) {
    std::vector<GroupMember> members;
    const size_t at = AssessGroup(index, true, &members);
    if (at == members.size()) return GroupUnusable(index);
    GroupMember* best = &members[at];
    // Members that are missing, damaged, stale or behind are made copies of the
    // best one.
    for (const auto& m : members) {
        const bool same = &m == best || (m.good && m.log.EndOffset() == best->log.EndOffset());
        if (!same && common::ReplaceFileWithCopy(best->path, m.path, kFileMode) != 0) {
            m_setInvalidMembers.insert(m.path);
            continue;
        }
        std::erase(m_control.staleMembers, m.path);
    }
    scan->index = index;
    scan->source = best->path;
    scan->log = std::move(best->log);
    return ErrorStack{};
}

ErrorStack Instance::Impl::CheckLogGroups(std::vector<GroupScan>* scans) {
    for (size_t i = 0; i < m_control.logGroups.size(); ++i) {
        GroupScan scan;
        ErrorStack s = CheckGroup(i, &scan);
        if (!s.ok()) return s;
        scans->push_back(std::move(scan));
    }
    return ErrorStack{};
}

std::vector<GroupScan*> Instance::Impl::ReplayOrder(std::vector<GroupScan>* scans) const {
    std::vector<GroupScan*> order;
    for (auto& scan : *scans) {
        const LogGroupEntry& g = m_control.logGroups[scan.index];
        if (g.status != LogStatus::Unused && g.sequence >= m_control.checkpointSequence)
            order.push_back(&scan);
    }
    std::sort(order.begin(), order.end(), [&](const GroupScan* a, const GroupScan* b) {
        return m_control.logGroups[a->index].sequence < m_control.logGroups[b->index].sequence;
    });
    return order;
}

ErrorStack Instance::Impl::LogReadFailed(const GroupScan& scan, int error) const {
    // The log checked whole a moment ago no longer reads so: the open fails,
    // and the checkpoint has not moved, so the next open replays it all again.
    const uint32_t group = m_control.logGroups[scan.index].group;
    ErrorStack s = MakeError(err::kLogGroupOpen, "read failed for members of log group " +
                                                     std::to_string(group) + " of thread 1");
    AddLine(s, err::kOnlineLog, OnlineLogLine(group, scan.source));
    AddLine(s, err::kOsError, ErrorText(error));
    return s;
}

ErrorStack Instance::Impl::ApplyOnlineRedo(std::vector<GroupScan>* scans, bool* applied) {
    const std::vector<GroupScan*> order = ReplayOrder(scans);
    *applied = false;
    uint64_t last = m_control.checkpointScn;
    for (GroupScan* scan : order) {
        ErrorStack s;
        const int e = scan->log.ForEachRecord([&](uint64_t scn, std::span<const uint8_t> payload) {
            if (scn <= m_control.checkpointScn) return true;
            ForEachChange(payload, [&](const ChangeRef& c) {
                if (s.ok()) s = ApplyChange(&m_cache, scn, c);
            });
            if (!s.ok()) return false;
            last = std::max(last, scn);
            *applied = true;
            return true;
        });
        if (!s.ok()) return s;
        if (e != 0) return LogReadFailed(*scan, e);
    }
    m_nCurrentScn = last;
    return ErrorStack{};
}

ErrorStack Instance::Impl::Open(bool resetLogs) {
    if (m_state == InstanceState::Open)
        return MakeError(err::kAlreadyOpen, "database already open");
    if (m_state != InstanceState::Mounted) return NotMounted();
    if (m_recovery.run)
        return MakeError(err::kRecoveryInProgress, "recovery in progress may need access to files");
    if (resetLogs) {
        if (!m_control.resetLogsRequired)
            return MakeError(err::kResetLogsNotValid,
                             "RESETLOGS option only valid after an incomplete database recovery");
        ErrorStack r = ResetLogs();
        if (!r.ok()) return r;
    } else if (m_control.resetLogsRequired) {
        return MakeError(err::kMustUseResetLogs,
                         "must use RESETLOGS or NORESETLOGS option for database open");
    }

    ErrorStack s = CheckDataFiles(true);
    std::vector<GroupScan> scans;
    if (s.ok()) s = CheckLogGroups(&scans);
    bool applied = false;
    if (s.ok()) s = ApplyOnlineRedo(&scans, &applied);
    if (s.ok()) s = FindCurrentGroup(&m_nCurrentGroup);
    if (s.ok()) {
        const GroupScan& cur = scans[m_nCurrentGroup];
        const LogGroupEntry& g = CurrentGroup();
        std::vector<std::string> writable;
        for (const auto& m : g.members)
            if (!m_setInvalidMembers.contains(m) && !IsStale(m)) writable.push_back(m);
        s = m_log.Open(writable, g.group, g.sequence, cur.log.EndOffset(),
                       static_cast<uint64_t>(g.sizeBlocks) * kBlockSize);
    }
    if (s.ok()) {
        Transaction tx(&m_cache);
        s = LoadDictionary(&tx, m_nSystemFile, &m_dict);
    }
    // After a crash the recovered blocks go to disk at once, so that the files
    // and the control file agree again before any new work.
    if (s.ok() && (applied || !m_control.cleanlyClosed)) s = DoCheckpoint(true);
    // Every block the files count as used must read back whole: a database
    // with a damaged block does not open with the rows it held missing.
    for (const auto& e : m_control.dataFiles)
        if (s.ok()) s = m_files.VerifyBlocks(e.number);
    if (s.ok()) {
        m_control.cleanlyClosed = false;
        s = WriteControlFiles(m_arrControlFiles, &m_control);
    }
    if (!s.ok()) {
        DropOpenState();
        return s;
    }
    m_state = InstanceState::Open;
    return ErrorStack{};
}

ErrorStack Instance::Impl::FindCurrentGroup(size_t* index) const {
    *index = m_control.logGroups.size();
    for (size_t i = 0; i < m_control.logGroups.size(); ++i)
        if (m_control.logGroups[i].status == LogStatus::Current) *index = i;
    if (*index == m_control.logGroups.size())
        return MakeError(err::kLogGroupOpen,
                         "open failed: no current log group in the control file");
    return ErrorStack{};
}

ErrorStack Instance::Impl::CheckOpen() {
    if (m_state == InstanceState::Started) return NotMounted();
    const bool open = m_state == InstanceState::Open;
    if (!open && m_recovery.run)
        return MakeError(err::kRecoveryInProgress, "recovery in progress may need access to files");
    if (!open && m_control.resetLogsRequired)
        return MakeError(err::kMustUseResetLogs,
                         "must use RESETLOGS or NORESETLOGS option for database open");
    for (const auto& e : m_control.dataFiles) {
        File f;
        FileHeader h;
        if (ErrorStack s = CheckDataFile(e, false, open, &f, &h); !s.ok()) return s;
    }
    std::vector<GroupScan> scans;
    for (size_t i = 0; i < m_control.logGroups.size(); ++i) {
        std::vector<GroupMember> members;
        const size_t at = AssessGroup(i, false, &members);
        if (at == members.size()) return GroupUnusable(i);
        GroupScan scan;
        scan.index = i;
        scan.source = members[at].path;
        scan.log = std::move(members[at].log);
        scans.push_back(std::move(scan));
    }
    return open ? ErrorStack{} : CheckMountedContents(&scans);
}

ErrorStack Instance::Impl::CheckMountedContents(std::vector<GroupScan>* scans) {
    bool replays = false;  // the open would replay redo past the checkpoint
    for (GroupScan* scan : ReplayOrder(scans)) {
        const int e = scan->log.ForEachRecord([&](uint64_t scn, std::span<const uint8_t>) {
            replays = replays || scn > m_control.checkpointScn;
            return true;
        });
        if (e != 0) return LogReadFailed(*scan, e);
    }
    size_t current = 0;
    ErrorStack s = FindCurrentGroup(&current);
    // The files opened for reading only, the cache lending clean blocks: nothing is written.
    if (s.ok()) s = CheckDataFiles(false);
    if (s.ok()) {
        Transaction tx(&m_cache);
        Dictionary dict;
        s = LoadDictionary(&tx, m_nSystemFile, &dict);
    }
    // Blocks the replay would write again cannot be judged before it: the
    // open itself then checks them.
    for (const auto& e : m_control.dataFiles)
        if (s.ok() && !replays) s = m_files.VerifyBlocks(e.number);
    DropOpenState();
    return s;
}

void Instance::Impl::DropOpenState() {
    m_log.Close();
    m_cache.Clear();
    m_files.Clear();
    m_dict = Dictionary{};
    m_setImaged.clear();
}

// ---- checkpoints, log switches, archiving -------------------------------------

ErrorStack Instance::Impl::DoCheckpoint(bool force) {
    const uint64_t scn = m_nCurrentScn;
    if (!force && scn == m_control.checkpointScn && !m_cache.HasDirty()) return ErrorStack{};
    m_control.pendingCheckpointScn = scn;
    ErrorStack s = WriteControlFiles(m_arrControlFiles, &m_control);
    if (s.ok()) s = m_cache.Flush();
    if (s.ok()) s = m_files.WriteCheckpoint(scn, CurrentGroup().sequence, m_setBackupFiles);
    if (!s.ok()) return s;
    m_control.checkpointScn = scn;
    m_control.checkpointSequence = CurrentGroup().sequence;
    m_control.pendingCheckpointScn = 0;
    for (auto& e : m_control.dataFiles) e.checkpointScn = scn;
    s = WriteControlFiles(m_arrControlFiles, &m_control);
    if (s.ok()) m_setImaged.clear();
    return s;
}

ErrorStack Instance::Impl::ArchiveCurrent() {
    LogGroupEntry& g = CurrentGroup();
    std::string dest = m_params.Get("log_archive_dest").value_or("");
    std::string format = m_params.Get("log_archive_format").value_or(kDefaultArchiveFormat);
    std::string target = ArchivePath(dest, format, g.sequence);
    auto fail = [&](int error, const std::string& why) {
        ErrorStack s = MakeError(err::kArchiverError, "archiver error");
        AddLine(s, err::kArchiveLogFailed,
                "error archiving log " + std::to_string(g.group) + " of thread 1, sequence # " +
                    std::to_string(g.sequence));
        AddLine(s, err::kArchiveCreate, "error creating archive log " + QuotePath(target));
        AddLine(s, err::kOsError, error != 0 ? ErrorText(error) : why);
        return s;
    };
    if (dest.empty()) return fail(0, "log_archive_dest is not set");
    // The log is copied a piece at a time: an archive of a long log takes no
    // more memory than one of a short one.
    const uint64_t length = m_log.Offset();
    std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(length, kArchivePiece)));
    common::AtomicFileWriter out;
    if (int w = out.Open(target, kFileMode)) return fail(w, "");
    for (uint64_t at = 0; at < length;) {
        auto part = std::span<uint8_t>(piece).first(
            static_cast<size_t>(std::min<uint64_t>(piece.size(), length - at)));
        if (ErrorStack r = m_log.ReadBack(at, part); !r.ok()) return fail(0, r.lines.front());
        if (at == 0) {
            FileHeader h;
            if (!DecodeHeader(part, &h)) return fail(0, "online log header unreadable");
            h.nextScn = m_nCurrentScn + 1;
            EncodeHeader(h, part);
        }
        if (int w = out.Append(part)) return fail(w, "");
        at += part.size();
    }
    if (int w = out.Commit()) return fail(w, "");
    g.archived = true;
    return ErrorStack{};
}

ErrorStack Instance::Impl::DoSwitch() {
    ErrorStack s = DoCheckpoint(false);
    if (!s.ok()) return s;
    if (m_control.archiveLog) {
        s = ArchiveCurrent();
        if (!s.ok()) return s;
    }
    size_t next = (m_nCurrentGroup + 1) % m_control.logGroups.size();
    LogGroupEntry& old = CurrentGroup();
    old.status = LogStatus::Inactive;
    old.nextScn = m_nCurrentScn + 1;
    LogGroupEntry& g = m_control.logGroups[next];
    g.sequence = ++m_control.currentSequence;
    g.firstScn = m_nCurrentScn + 1;
    g.nextScn = 0;
    g.status = LogStatus::Current;
    g.archived = false;
    m_control.checkpointSequence = g.sequence;
    m_nCurrentGroup = next;
    s = WriteControlFiles(m_arrControlFiles, &m_control);
    if (!s.ok()) return s;

    FileHeader h;
    h.kind = FileKind::Log;
    h.dbName = m_control.dbName;
    h.dbId = m_control.dbId;
    h.fileNumber = g.group;
    h.resetLogsCount = m_control.resetLogsCount;
    h.resetLogsScn = m_control.resetLogsScn;
    h.sizeBlocks = g.sizeBlocks;
    h.sequence = g.sequence;
    h.firstScn = g.firstScn;
    const std::vector<uint8_t> head = FreshLogBlock(h);
    std::vector<std::string> writable;
    bool freshened = false;
    for (const auto& m : g.members) {
        if (common::ReplaceFileSized(m, head, static_cast<uint64_t>(g.sizeBlocks) * kBlockSize,
                                     kFileMode) == 0) {
            writable.push_back(m);
            m_setInvalidMembers.erase(m);
            freshened = std::erase(m_control.staleMembers, m) > 0 || freshened;
        } else {
            m_setInvalidMembers.insert(m);
        }
    }
    // A stale member made new is good again; should this write fail, the
    // member is merely rebuilt once more at the next open.
    if (freshened) (void)WriteControlFiles(m_arrControlFiles, &m_control);
    if (writable.empty()) {
        m_log.Close();
        s = MakeError(err::kLogGroupOpen, "open failed for members of log group " +
                                              std::to_string(g.group) + " of thread 1");
        AddLine(s, err::kOnlineLog, OnlineLogLine(g.group, g.members.front()));
        return s;
    }
    return m_log.Open(writable, g.group, g.sequence, kBlockSize,
                      static_cast<uint64_t>(g.sizeBlocks) * kBlockSize);
}

// ---- commits ------------------------------------------------------------------

ErrorStack Instance::Impl::CommitTransaction(Transaction* tx, Dictionary* dict,
                                             bool dictionaryChanged) {
    if (m_redoLost) return *m_redoLost;
    // An unchanged dictionary would give the same blocks, hence no redo.
    ErrorStack s = dictionaryChanged ? SaveDictionary(tx, m_nSystemFile, *dict) : ErrorStack{};
    // Room for the changed blocks is made before anything is durable: a
    // block that cannot be written out fails the commit, not what follows it.
    if (s.ok()) s = m_cache.Reserve(tx->Blocks());
    if (!s.ok()) return s;
    const uint64_t scn = m_nCurrentScn + 1;
    RedoRecord rec = tx->BuildRedo(scn, m_setImaged);
    if (rec.changes.empty()) return ErrorStack{};
    std::vector<uint8_t> bytes = EncodeRecord(rec, m_log.Sequence());
    const uint64_t room = m_log.Capacity() - kBlockSize;
    if (bytes.size() > m_log.Free()) {
        if (bytes.size() > room)
            return MakeError(err::kTransactionTooLarge, "transaction too large for the online log");
        s = DoSwitch();
        if (!s.ok()) return s;
        // The switch checkpointed: every block is logged whole again.
        rec = tx->BuildRedo(scn, m_setImaged);
        bytes = EncodeRecord(rec, m_log.Sequence());
        if (bytes.size() > m_log.Free())
            return MakeError(err::kTransactionTooLarge, "transaction too large for the online log");
    }
    std::vector<std::string> lost;
    s = m_log.Append(bytes, &lost, m_bDeferSync);
    if (!lost.empty()) MarkStale(lost);
    // Unsynced commits before this one that the failure took with it.
    if (!s.ok() && m_log.Unsynced()) m_redoLost = s;
    if (!s.ok()) return s;
    m_nRedoBytes += bytes.size();
    m_nCurrentScn = scn;
    tx->Install(scn, &m_setImaged);
    if (dict != &m_dict) m_dict = std::move(*dict);
    return ErrorStack{};
}

void Instance::Impl::MarkStale(const std::vector<std::string>& members) {
    for (const auto& m : members)
        if (!IsStale(m)) m_control.staleMembers.push_back(m);
    // The commit is durable in the members that took it: a control file that
    // cannot take the mark now gets it with its next write.
    (void)WriteControlFiles(m_arrControlFiles, &m_control);
}

bool Instance::Impl::IsStale(const std::string& member) const {
    return std::find(m_control.staleMembers.begin(), m_control.staleMembers.end(), member) !=
           m_control.staleMembers.end();
}

// ---- close, abort, log mode ---------------------------------------------------------

ErrorStack Instance::Impl::Close() {
    if (m_state != InstanceState::Open) return NotOpen();
    // Closing ends backup mode: the files get their checkpoint again.
    m_setBackupFiles.clear();
    ErrorStack s = DoCheckpoint(true);
    if (!s.ok()) return s;
    m_control.cleanlyClosed = true;
    s = WriteControlFiles(m_arrControlFiles, &m_control);
    if (!s.ok()) return s;
    DropOpenState();
    m_state = InstanceState::Mounted;
    return ErrorStack{};
}

ErrorStack Instance::Impl::Dismount() {
    if (m_state == InstanceState::Started) return NotMounted();
    if (m_state == InstanceState::Open) {
        ErrorStack s = Close();
        if (!s.ok()) return s;
    }
    ForgetMount();
    return ErrorStack{};
}

void Instance::Impl::Abort() {
    DropOpenState();
    ForgetMount();
    m_redoLost.reset();
}

void Instance::Impl::ForgetMount() {
    m_control = ControlData{};
    m_arrControlFiles.clear();
    m_setInvalidMembers.clear();
    m_recovery = Recovery{};
    m_setBackupFiles.clear();
    m_state = InstanceState::Started;
}

ErrorStack Instance::Impl::SetLogMode(bool archive) {
    if (ErrorStack s = RequireMountedNotOpen(); !s.ok()) return s;
    if (!m_control.cleanlyClosed)
        return MakeError(err::kInstanceRecoveryRequired,
                         "instance recovery required, cannot set ARCHIVELOG mode");
    if (m_control.archiveLog == archive) return ErrorStack{};
    m_control.archiveLog = archive;
    ErrorStack s = WriteControlFiles(m_arrControlFiles, &m_control);
    if (!s.ok()) m_control.archiveLog = !archive;
    return s;
}

ErrorStack Instance::Impl::TablespaceBackup(std::string_view tablespace, bool begin) {
    if (m_state != InstanceState::Open) return NotOpen();
    std::vector<uint32_t> files;
    for (const auto& e : m_control.dataFiles)
        if (SameName(e.tablespace, tablespace)) files.push_back(e.number);
    if (files.empty())
        return MakeError(err::kNoSuchTablespace,
                         "tablespace '" + std::string(tablespace) + "' does not exist");
    if (begin) {
        // A second backup of the same file would share its backup mode, and the
        // first END BACKUP would end it under the copy still being taken.
        for (const auto& e : m_control.dataFiles) {
            if (!SameName(e.tablespace, tablespace) || !m_setBackupFiles.contains(e.number))
                continue;
            return DataFileError(err::kAlreadyInBackup,
                                 "cannot start online backup - file " + std::to_string(e.number) +
                                     " is already in backup",
                                 e);
        }
        // The checkpoint taken here is where recovery of a copy made during
        // backup mode starts; every block changed after it is logged whole first.
        ErrorStack s = DoCheckpoint(true);
        if (!s.ok()) return s;
        m_setBackupFiles.insert(files.begin(), files.end());
        return ErrorStack{};
    }
    bool any = false;
    for (uint32_t f : files) any = m_setBackupFiles.erase(f) > 0 || any;
    if (!any)
        return MakeError(err::kNotInBackup,
                         "cannot end online backup - none of the files are in backup");
    return DoCheckpoint(true);
}

ErrorStack Instance::Impl::Checkpoint() {
    if (m_state != InstanceState::Open) return NotOpen();
    return DoCheckpoint(true);
}

ErrorStack Instance::Impl::SwitchLogfile() {
    if (m_state != InstanceState::Open) return NotOpen();
    return DoSwitch();
}

// ---- the public face ------------------------------------------------------------------

Instance::Instance(Parameters params) : m_pImpl(std::make_unique<Impl>(std::move(params))) {}
Instance::~Instance() = default;
InstanceState Instance::State() const { return m_pImpl->m_state; }
const Parameters& Instance::Params() const { return m_pImpl->m_params; }
ErrorStack Instance::Mount(std::string_view dbName) { return m_pImpl->Mount(dbName); }
ErrorStack Instance::Open(bool resetLogs) { return m_pImpl->Open(resetLogs); }
ErrorStack Instance::CheckOpen() { return m_pImpl->CheckOpen(); }
ErrorStack Instance::Recover(const RecoverRequest& request) { return m_pImpl->Recover(request); }
ErrorStack Instance::CreateControlFile(const ControlFileLayout& layout) {
    return m_pImpl->CreateControlFile(layout);
}
ErrorStack Instance::CreateDataFile(std::string_view path) { return m_pImpl->CreateDataFile(path); }
ErrorStack Instance::BackupControlFile(std::string_view path, bool reuse) {
    return m_pImpl->BackupControlFile(path, reuse);
}
ErrorStack Instance::TablespaceBackup(std::string_view tablespace, bool begin) {
    return m_pImpl->TablespaceBackup(tablespace, begin);
}
ErrorStack Instance::Close() { return m_pImpl->Close(); }
ErrorStack Instance::Dismount() { return m_pImpl->Dismount(); }
void Instance::Abort() { m_pImpl->Abort(); }
ErrorStack Instance::SetLogMode(bool archive) { return m_pImpl->SetLogMode(archive); }
ErrorStack Instance::Checkpoint() { return m_pImpl->Checkpoint(); }
ErrorStack Instance::SwitchLogfile() { return m_pImpl->SwitchLogfile(); }
ErrorStack Instance::CreateTable(std::string_view name, const std::vector<Column>& columns) {
    return m_pImpl->CreateTable(name, columns);
}
ErrorStack Instance::Commit(const std::vector<Insert>& inserts) { return m_pImpl->Commit(inserts); }
ErrorStack Instance::ValidateInsert(const Insert& insert) const {
    return m_pImpl->ValidateInsert(insert);
}
ErrorStack Instance::MeasureTransaction(const std::vector<Insert>& inserts,
                                        uint64_t* moreRows) const {
    return m_pImpl->MeasureTransaction(inserts, moreRows);
}
ErrorStack Instance::TableColumns(std::string_view table, std::vector<Column>* out) const {
    return m_pImpl->TableColumns(table, out);
}
ErrorStack Instance::Scan(std::string_view table, std::vector<Row>* out) const {
    return m_pImpl->Scan(table, out);
}
std::vector<std::string> Instance::Tables() const { return m_pImpl->Tables(); }
DatabaseInfo Instance::Database() const { return m_pImpl->Database(); }
std::string Instance::DbName() const { return m_pImpl->Database().name; }
uint32_t Instance::DbId() const { return m_pImpl->Database().dbId; }
std::string Instance::LogMode() const { return m_pImpl->LogMode(); }
std::vector<DataFileInfo> Instance::DataFiles() const { return m_pImpl->DataFiles(); }
std::vector<LogMemberInfo> Instance::LogMembers() const { return m_pImpl->LogMembers(); }
std::vector<LogGroupInfo> Instance::LogGroups() const { return m_pImpl->LogGroups(); }
std::vector<std::string> Instance::ControlFiles() const { return m_pImpl->m_arrControlFiles; }
uint64_t Instance::RedoBytesWritten() const { return m_pImpl->m_nRedoBytes; }

}  // namespace zantir
