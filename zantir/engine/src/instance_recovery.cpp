// Media recovery, cancelling it, and the new incarnation of OPEN RESETLOGS.
#include <algorithm>
#include <ctime>

#include "instance_impl.h"
#include "log_archive.h"
#include "zancommon/atomic_file.h"

namespace zantir {
namespace {

ErrorStack Canceled(const ErrorStack& cause) {
    ErrorStack s = MakeError(err::kRecoveryCanceled, "recovery session canceled due to errors");
    for (const auto& line : cause.lines) s.lines.push_back(line);
    return s;
}

ErrorStack FileError(uint16_t code, const std::string& first, const DataFileEntry& e) {
    ErrorStack s = MakeError(code, first);
    AddLine(s, err::kDataFileName, DataFileLine(e.number, e.path));
    return s;
}

std::string Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%m/%d/%y %H:%M:%S", &tm);
    return buf;
}

}  // namespace

bool Instance::Impl::OurLog(const FileHeader& h) const {
    return h.kind == FileKind::Log && h.dbId == m_control.dbId && h.dbName == m_control.dbName &&
           h.resetLogsCount == m_control.resetLogsCount;
}

// Opens a data file of the control file and checks that it is one of this
// database's: 1157 + 1110 when it cannot be opened, 1122 + 1110 when it is
// damaged, foreign or of another incarnation. resuming: a header already moved
// to the next incarnation by an OPEN RESETLOGS that stopped half-way passes.
static ErrorStack OpenDataFile(const ControlData& control, const DataFileEntry& e, File* f,
                               FileHeader* h, bool resuming = false) {
    if (f->Open(e.path, true) != 0)
        return FileError(
            err::kCannotIdentifyFile,
            "cannot identify data file " + std::to_string(e.number) + " - file not found", e);
    std::vector<uint8_t> head(kBlockSize);
    bool good = f->ReadAt(0, head) == 0 && DecodeHeader(head, h) && h->kind == FileKind::Data &&
                h->dbId == control.dbId && h->dbName == control.dbName &&
                h->fileNumber == e.number && h->sizeBlocks == e.sizeBlocks &&
                (h->resetLogsCount == control.resetLogsCount ||
                 (resuming && h->resetLogsCount == control.resetLogsCount + 1 &&
                  h->resetLogsScn == h->checkpointScn)) &&
                f->Size() >= static_cast<int64_t>(e.sizeBlocks) * kBlockSize;
    if (!good)
        return FileError(err::kVerificationFailed,
                         "database file " + std::to_string(e.number) + " failed verification check",
                         e);
    return ErrorStack{};
}

ErrorStack Instance::Impl::Recover(const RecoverRequest& request) {
    if (ErrorStack s = RequireMountedNotOpen(); !s.ok()) return s;
    switch (request.kind) {
        case RecoverRequest::Kind::Complete:
            return StartRecovery(false);
        case RecoverRequest::Kind::UntilCancel:
            return StartRecovery(true);
        case RecoverRequest::Kind::LogFile:
            if (!m_recovery.run)
                return MakeError(err::kRecoveryNotStarted, "media recovery not started");
            return ApplyNamedLog(request.logFile);
        case RecoverRequest::Kind::Cancel:
            if (!m_recovery.run)
                return MakeError(err::kRecoveryNotStarted, "media recovery not started");
            return CancelRecovery();
    }
    return MakeError(err::kRecoveryNotStarted, "media recovery not started");
}

ErrorStack Instance::Impl::StartRecovery(bool untilCancel) {
    m_recovery = Recovery{};
    auto run = std::make_unique<RecoveryRun>();
    for (const auto& e : m_control.dataFiles) {
        File f;
        FileHeader h;
        ErrorStack s = OpenDataFile(m_control, e, &f, &h);
        if (!s.ok()) return Canceled(s);
        if (!untilCancel) {
            const bool pending = h.checkpointScn == m_control.pendingCheckpointScn;
            if (h.checkpointScn > e.checkpointScn && !pending) {
                s = FileError(
                    err::kVerificationFailed,
                    "database file " + std::to_string(e.number) + " failed verification check", e);
                AddLine(s, err::kMoreRecentThanControl,
                        "file is more recent than control file - old control file");
                return Canceled(s);
            }
            if (h.checkpointScn >= e.checkpointScn && (h.flags & kHeaderFuzzy) == 0) continue;
        }
        run->AddFile(e, h, std::move(f));
    }
    if (!untilCancel && run->Empty()) {
        // After a cancelled recovery only RESETLOGS can go on from here.
        if (m_control.resetLogsRequired)
            return Canceled(
                MakeError(err::kMustUseResetLogs,
                          "must use RESETLOGS or NORESETLOGS option for database open"));
        if (m_control.cleanlyClosed)
            return Canceled(MakeError(err::kNoRecoveryRequired, "no recovery required"));
        // Only the crash is left to recover: replay the online logs and close
        // again, so that the files end consistent and the next open is plain.
        ErrorStack s = Open(false);
        if (s.ok()) s = Close();
        return s.ok() ? s : Canceled(s);
    }
    if (untilCancel) {
        m_control.resetLogsRequired = true;
        m_control.recoveredScn = 0;
        ErrorStack s = WriteControlFiles(m_arrControlFiles, &m_control);
        if (!s.ok()) return s;
    }
    m_recovery.nextSequence = run->FirstSequence();
    m_recovery.untilCancel = untilCancel;
    m_recovery.run = std::move(run);
    return ContinueRecovery();
}

ErrorStack Instance::Impl::NeedLog(uint16_t marker, const std::string& markerText) const {
    const uint64_t change = m_recovery.run->AppliedScn() + 1;
    const uint64_t seq = m_recovery.nextSequence;
    std::string dest = m_params.Get("log_archive_dest").value_or("");
    std::string format = m_params.Get("log_archive_format").value_or(kDefaultArchiveFormat);
    ErrorStack s = MakeError(err::kNeedLog, "change " + std::to_string(change) + " generated at " +
                                                Now() + " needed for thread 1");
    AddLine(s, err::kSuggestion, "suggestion : " + QuotePath(ArchivePath(dest, format, seq)));
    AddLine(s, err::kLogChange,
            "change " + std::to_string(change) + " for thread 1 is in sequence #" +
                std::to_string(seq));
    AddLine(s, marker, markerText);
    return s;
}

bool Instance::Impl::FindOnlineLog(uint64_t seq, LogReader* log,
                                   const LogGroupEntry** online) const {
    bool found = false;
    *online = nullptr;
    for (const auto& g : m_control.logGroups) {
        if (g.status == LogStatus::Unused || g.sequence != seq) continue;
        *online = &g;
        for (const auto& m : g.members) {
            if (IsStale(m)) continue;  // misses redo its group holds
            LogReader c;
            int error = 0;
            if (c.Open(m, &error) == LogRead::Ok && OurLog(c.Header()) &&
                c.Header().sequence == seq && (!found || c.EndOffset() > log->EndOffset())) {
                *log = std::move(c);
                found = true;
            }
        }
    }
    return found;
}

ErrorStack Instance::Impl::ApplyReadOnce(const std::string& path, LogRead* read, int* error) {
    LogReader& log = m_recovery.reader;
    *read = log.OpenHeader(path, error, kLogStreamBytes);
    if (*read != LogRead::Ok) return ErrorStack{};
    if (!OurLog(log.Header()) || log.Header().sequence != m_recovery.nextSequence) {
        // Nothing of it is applied: only how it reads is wanted.
        *read = log.CheckRecords(error, nullptr);
        return ErrorStack{};
    }
    // The log is read once. Records before damage in the middle are applied
    // by then; they are what any good copy of the log starts with, so the
    // copy asked for next goes over them again to the same effect.
    ErrorStack s = m_recovery.run->ApplyChecked(&log, read, error);
    if (s.ok()) return s;
    m_recovery = Recovery{};
    return Canceled(s);
}

ErrorStack Instance::Impl::ApplyOnline(uint64_t seq, const LogGroupEntry** online, bool* applied) {
    *applied = false;
    *online = nullptr;
    size_t groups = 0;
    std::vector<std::string> usable;
    for (const auto& g : m_control.logGroups) {
        if (g.status == LogStatus::Unused || g.sequence != seq) continue;
        ++groups;
        *online = &g;
        usable.clear();
        for (const auto& m : g.members)
            if (!IsStale(m)) usable.push_back(m);  // a stale one misses redo its group holds
    }
    if (groups == 1 && usable.size() == 1) {
        // One member to read: nothing to choose, it is read once as it is applied.
        LogRead read = LogRead::Missing;
        int error = 0;
        ErrorStack s = ApplyReadOnce(usable.front(), &read, &error);
        const FileHeader& h = m_recovery.reader.Header();
        *applied = s.ok() && read == LogRead::Ok && OurLog(h) && h.sequence == seq;
        return s;
    }
    LogReader log;
    if (groups == 0 || !FindOnlineLog(seq, &log, online)) return ErrorStack{};
    ErrorStack s = ApplyLog(&log, *online);
    *applied = s.ok();
    return s;
}

ErrorStack Instance::Impl::ContinueRecovery() {
    std::string dest = m_params.Get("log_archive_dest").value_or("");
    std::string format = m_params.Get("log_archive_format").value_or(kDefaultArchiveFormat);
    for (;;) {
        const uint64_t seq = m_recovery.nextSequence;
        if (!m_recovery.untilCancel && seq > m_control.currentSequence) return FinishComplete();
        // The control file's online logs are used only when it is the current
        // one; a backup control file does not know what they hold now.
        const LogGroupEntry* online = nullptr;
        if (!m_recovery.untilCancel) {
            bool applied = false;
            ErrorStack s = ApplyOnline(seq, &online, &applied);
            if (!s.ok()) return s;
            if (applied) {
                ++m_recovery.nextSequence;
                continue;
            }
        }
        const std::string archived = ArchivePath(dest, format, seq);
        LogRead read = LogRead::Missing;
        int error = 0;
        ErrorStack s = ApplyReadOnce(archived, &read, &error);
        if (!s.ok()) return s;
        const FileHeader& header = m_recovery.reader.Header();
        if (read == LogRead::Ok && OurLog(header) && header.sequence == seq) {
            ++m_recovery.nextSequence;
            continue;
        }
        if (online != nullptr) {
            // A log the database still counts as online is needed and no member
            // of it, nor a copy in the archive, can be read.
            m_recovery = Recovery{};
            return Canceled(
                MakeError(err::kOnlineLog, OnlineLogLine(online->group, online->members.front())));
        }
        if (read != LogRead::Ok)
            return NeedLog(err::kCannotOpenArchived,
                           "cannot open archived log " + QuotePath(archived));
        if (!OurLog(header)) return NeedLog(err::kNoRedo, "archived log does not contain any redo");
        return NeedLog(err::kWrongSequence, "archived log contains sequence " +
                                                std::to_string(header.sequence) + "; sequence " +
                                                std::to_string(seq) + " required");
    }
}

ErrorStack Instance::Impl::ApplyLog(LogReader* log, const LogGroupEntry* online) {
    int readError = 0;
    ErrorStack s = m_recovery.run->Apply(log, &readError);
    if (s.ok() && readError != 0) {
        // The log read as whole a moment ago: what was applied of it is in the
        // cache or in files marked fuzzy, and a new recovery goes over it again.
        s = online != nullptr
                ? MakeError(err::kOnlineLog, OnlineLogLine(online->group, log->Path()))
                : MakeError(err::kCannotOpenArchived,
                            "cannot open archived log " + QuotePath(log->Path()));
        AddLine(s, err::kOsError, ErrorText(readError));
    }
    if (s.ok()) return s;
    m_recovery = Recovery{};
    return Canceled(s);
}

ErrorStack Instance::Impl::ApplyNamedLog(const std::string& path) {
    LogRead read = LogRead::Missing;
    int error = 0;
    ErrorStack s = ApplyReadOnce(path, &read, &error);
    if (!s.ok()) return s;
    const LogReader& log = m_recovery.reader;
    // A log with records missing in the middle cannot be applied: the
    // recovery would go on past changes it never made.
    if (read == LogRead::Missing || read == LogRead::RecordsDamaged ||
        (read == LogRead::Damaged && error != 0))
        return NeedLog(err::kCannotOpenArchived, "cannot open archived log " + QuotePath(path));
    if (read != LogRead::Ok || !OurLog(log.Header()))
        return NeedLog(err::kNoRedo, "archived log does not contain any redo");
    if (log.Header().sequence != m_recovery.nextSequence)
        return NeedLog(err::kWrongSequence,
                       "archived log contains sequence " + std::to_string(log.Header().sequence) +
                           "; sequence " + std::to_string(m_recovery.nextSequence) + " required");
    ++m_recovery.nextSequence;
    return ContinueRecovery();
}

ErrorStack Instance::Impl::FinishComplete() {
    RecoveryRun& run = *m_recovery.run;
    for (uint32_t number : run.Files()) {
        for (const auto& e : m_control.dataFiles) {
            if (e.number != number || run.AppliedScn() >= e.checkpointScn) continue;
            m_recovery = Recovery{};
            return Canceled(FileError(
                err::kNeedsMoreRecovery,
                "file " + std::to_string(e.number) + " needs more recovery to be consistent", e));
        }
    }
    ErrorStack s = run.Finish([&](uint32_t number, FileHeader* h) {
        for (const auto& e : m_control.dataFiles)
            if (e.number == number) h->checkpointScn = e.checkpointScn;
        h->sequence = m_control.checkpointSequence;
    });
    m_recovery = Recovery{};
    return s.ok() ? s : Canceled(s);
}

ErrorStack Instance::Impl::CancelRecovery() {
    RecoveryRun& run = *m_recovery.run;
    const uint64_t applied = run.AppliedScn();
    // The point the database can open at: the newest any data file is at.
    uint64_t point = std::max(applied, run.NewestStart());
    auto inRun = [&](uint32_t n) {
        for (uint32_t f : run.Files())
            if (f == n) return true;
        return false;
    };
    for (const auto& e : m_control.dataFiles)
        if (!inRun(e.number)) point = std::max(point, e.checkpointScn);
    const uint64_t next = m_recovery.nextSequence;
    ErrorStack s = run.Finish([&](uint32_t, FileHeader* h) {
        h->checkpointScn = std::max(h->checkpointScn, applied);
        h->sequence = next;
    });
    if (s.ok()) {
        for (auto& e : m_control.dataFiles)
            if (const FileHeader* h = run.Header(e.number)) e.checkpointScn = h->checkpointScn;
        m_control.resetLogsRequired = true;
        m_control.recoveredScn = point;
        s = WriteControlFiles(m_arrControlFiles, &m_control);
    }
    m_recovery = Recovery{};
    return s;
}

ErrorStack Instance::Impl::ResetLogs() {
    // Every data file must stand at the same point: a file behind the others
    // would open with changes missing that the others already show. The data
    // files are moved to the new incarnation first, then the logs, then the
    // control file; a reset cut off on the way is simply asked for again.
    struct Head {
        const DataFileEntry* entry;
        File file;
        FileHeader header;
    };
    std::vector<Head> heads;
    uint64_t point = m_control.recoveredScn;
    for (const auto& e : m_control.dataFiles) {
        Head h{&e, File{}, FileHeader{}};
        ErrorStack s = OpenDataFile(m_control, e, &h.file, &h.header, true);
        if (!s.ok()) return s;
        point = std::max(point, h.header.checkpointScn);
        heads.push_back(std::move(h));
    }
    for (const auto& h : heads)
        if (h.header.checkpointScn < point || (h.header.flags & kHeaderFuzzy) != 0)
            return FileError(
                err::kNeedsMoreRecovery,
                "file " + std::to_string(h.entry->number) + " needs more recovery to be consistent",
                *h.entry);

    const uint32_t incarnation = m_control.resetLogsCount + 1;
    for (auto& h : heads) {
        h.header.checkpointScn = point;
        h.header.sequence = 1;
        h.header.resetLogsCount = incarnation;
        h.header.resetLogsScn = point;
        std::vector<uint8_t> block(kBlockSize, 0);
        EncodeHeader(h.header, block);
        int e = h.file.WriteAt(0, block);
        if (e == 0) e = h.file.Sync();
        if (e != 0) {
            ErrorStack s =
                FileError(err::kWriteError,
                          "write error on data file " + std::to_string(h.entry->number), *h.entry);
            AddLine(s, err::kOsError, ErrorText(e));
            return s;
        }
    }
    for (size_t i = 0; i < m_control.logGroups.size(); ++i) {
        LogGroupEntry& g = m_control.logGroups[i];
        g.sequence = i == 0 ? 1 : 0;
        g.firstScn = i == 0 ? point + 1 : 0;
        g.nextScn = 0;
        g.status = i == 0 ? LogStatus::Current : LogStatus::Unused;
        g.archived = false;
        FileHeader h;
        h.kind = FileKind::Log;
        h.dbName = m_control.dbName;
        h.dbId = m_control.dbId;
        h.fileNumber = g.group;
        h.resetLogsCount = incarnation;
        h.resetLogsScn = point;
        h.sizeBlocks = g.sizeBlocks;
        h.sequence = g.sequence;
        h.firstScn = g.firstScn;
        for (const auto& m : g.members) {
            if (int e = common::ReplaceFileSized(m, FreshLogBlock(h),
                                                 static_cast<uint64_t>(g.sizeBlocks) * kBlockSize,
                                                 kFileMode)) {
                ErrorStack s =
                    MakeError(err::kLogGroupOpen, "open failed for members of log group " +
                                                      std::to_string(g.group) + " of thread 1");
                AddLine(s, err::kOnlineLog, OnlineLogLine(g.group, m));
                AddLine(s, err::kOsError, ErrorText(e));
                return s;
            }
        }
    }
    m_control.resetLogsCount = incarnation;
    m_control.resetLogsScn = point;
    m_control.checkpointScn = point;
    m_control.checkpointSequence = 1;
    m_control.pendingCheckpointScn = 0;
    m_control.currentSequence = 1;
    m_control.cleanlyClosed = true;
    m_control.resetLogsRequired = false;
    m_control.recoveredScn = 0;
    m_control.staleMembers.clear();  // every member was made new
    for (auto& e : m_control.dataFiles) e.checkpointScn = point;
    m_setInvalidMembers.clear();
    return WriteControlFiles(m_arrControlFiles, &m_control);
}

}  // namespace zantir
