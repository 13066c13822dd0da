// CREATE CONTROLFILE, CREATE DATAFILE and BACKUP CONTROLFILE: control and
// data files made anew from what the surviving files say of themselves.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "instance_impl.h"
#include "zancommon/atomic_file.h"

namespace zantir {
namespace {

constexpr uint64_t kDefaultLogBytes = 256 * 1024;
constexpr size_t kMaxControlEntries = 1024;
constexpr size_t kMaxControlPath = 4096;

ErrorStack CreateFailed(const std::string& path) {
    ErrorStack s = MakeError(err::kCreateControlFailed, "CREATE CONTROLFILE failed");
    AddLine(s, err::kIdentifyFile, "error in identifying file " + QuotePath(path));
    return s;
}

ErrorStack CreateFailedBecause(const std::string& why) {
    ErrorStack s = MakeError(err::kCreateControlFailed, "CREATE CONTROLFILE failed");
    AddLine(s, err::kInvalidCreateStatement, why);
    return s;
}

// Reads the header of an existing file into *h; false when it is missing,
// unreadable or has no valid header.
bool ReadHeader(const std::string& path, FileHeader* h, int64_t* size) {
    File f;
    if (f.Open(path, false) != 0) return false;
    std::vector<uint8_t> head(kBlockSize);
    if (f.ReadAt(0, head) != 0 || !DecodeHeader(head, h)) return false;
    *size = f.Size();
    return true;
}

// Returns true when a and b name the same file: the same name once "." and
// ".." are resolved, or one existing file reached through both (links).
bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    if (fs::path(a).lexically_normal() == fs::path(b).lexically_normal()) return true;
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Returns an error when the statement cannot make a control file of layout:
// no control_files (paths), no data file, fewer than two log groups, or names
// the control file could not hold; checked before anything is read.
ErrorStack CheckLayout(const ControlFileLayout& layout, const std::vector<std::string>& paths) {
    if (paths.empty()) return CreateFailedBecause("control_files is not set");
    if (layout.dataFiles.empty()) return CreateFailedBecause("no data file given");
    if (layout.logGroups.size() < 2)
        return CreateFailedBecause("at least two log groups are needed");
    size_t names = layout.dataFiles.size();
    for (const auto& g : layout.logGroups) names += g.members.size();
    if (names > kMaxControlEntries) return CreateFailedBecause("too many files");
    for (const auto& path : layout.dataFiles)
        if (path.empty() || path.size() > kMaxControlPath) return CreateFailed(path);
    for (const auto& g : layout.logGroups)
        for (const auto& m : g.members)
            if (m.empty() || m.size() > kMaxControlPath) return CreateFailed(m);
    return ErrorStack{};
}

// The newest checkpoint among the data files, and the log sequence it was in.
struct NewestCheckpoint {
    uint64_t scn = 0;
    uint64_t sequence = 1;
};

// Fills cd's database identity and data files from the data files' headers;
// returns an error naming the first file that is missing, foreign, short or
// numbered twice.
ErrorStack ReadDataFiles(const ControlFileLayout& layout, ControlData* cd,
                         NewestCheckpoint* newest) {
    std::set<uint32_t> numbers;
    for (const auto& path : layout.dataFiles) {
        FileHeader h;
        int64_t size = 0;
        if (!ReadHeader(path, &h, &size) || h.kind != FileKind::Data ||
            !SameName(h.dbName, layout.dbName) ||
            size < static_cast<int64_t>(h.sizeBlocks) * kBlockSize || h.sizeBlocks < 2 ||
            h.fileNumber == 0)
            return CreateFailed(path);
        if (cd->dataFiles.empty()) {
            cd->dbName = h.dbName;
            cd->dbId = h.dbId;
            cd->resetLogsCount = h.resetLogsCount;
            cd->resetLogsScn = h.resetLogsScn;
            cd->creationScn = h.creationScn;
        } else if (h.dbId != cd->dbId || h.resetLogsCount != cd->resetLogsCount) {
            return CreateFailed(path);
        }
        if (!numbers.insert(h.fileNumber).second) return CreateFailed(path);
        cd->creationScn = std::min(cd->creationScn, h.creationScn);
        if (h.checkpointScn >= newest->scn) {
            newest->scn = h.checkpointScn;
            newest->sequence = std::max<uint64_t>(1, h.sequence);
        }
        cd->dataFiles.push_back({h.fileNumber, path, h.tablespace, h.sizeBlocks, 0, h.creationScn});
    }
    // Every file is taken to be as far as the newest: the older ones then ask
    // for media recovery.
    for (auto& e : cd->dataFiles) e.checkpointScn = newest->scn;
    std::sort(cd->dataFiles.begin(), cd->dataFiles.end(),
              [](const DataFileEntry& a, const DataFileEntry& b) { return a.number < b.number; });
    return ErrorStack{};
}

// Fills cd's log groups from layout: kept logs must be this database's, with
// their sequence and size read from them; logs to be reset get the size
// given. Returns an error naming the first member or group that cannot be.
ErrorStack ReadLogGroups(const ControlFileLayout& layout, ControlData* cd) {
    std::set<uint32_t> groups;
    for (const auto& g : layout.logGroups) {
        if (g.group == 0 || !groups.insert(g.group).second || g.members.empty())
            return CreateFailedBecause(
                "log group numbers must be distinct and positive, each with a member");
        LogGroupEntry entry;
        entry.group = g.group;
        entry.members = g.members;
        if (!layout.resetLogs) {
            // The existing logs carry on: each member must be this database's.
            bool first = true;
            for (const auto& m : g.members) {
                LogContents c;
                int error = 0;
                if (ReadLogFile(m, &c, &error) != LogRead::Ok) return CreateFailed(m);
                const FileHeader& h = c.header;
                if (h.dbId != cd->dbId || !SameName(h.dbName, cd->dbName) ||
                    h.resetLogsCount != cd->resetLogsCount || h.fileNumber != g.group ||
                    (!first && (h.sequence != entry.sequence || h.sizeBlocks != entry.sizeBlocks)))
                    return CreateFailed(m);
                entry.sequence = h.sequence;
                entry.firstScn = h.firstScn;
                entry.sizeBlocks = h.sizeBlocks;
                first = false;
            }
        } else {
            uint64_t bytes = g.sizeBytes != 0 ? g.sizeBytes : kDefaultLogBytes;
            entry.sizeBlocks = static_cast<uint32_t>((bytes + kBlockSize - 1) / kBlockSize);
        }
        if (entry.sizeBlocks < kMinLogBlocks || entry.sizeBlocks > kMaxLogBlocks)
            return CreateFailedBecause("log group " + std::to_string(g.group) +
                                       " size out of range");
        cd->logGroups.push_back(std::move(entry));
    }
    return ErrorStack{};
}

// Kept logs: the group with the highest sequence was being written; the
// others ended where the next one began.
void CarryOnLogGroups(ControlData* cd, bool archiveLog) {
    size_t current = 0;
    for (size_t i = 1; i < cd->logGroups.size(); ++i)
        if (cd->logGroups[i].sequence > cd->logGroups[current].sequence) current = i;
    for (size_t i = 0; i < cd->logGroups.size(); ++i) {
        LogGroupEntry& g = cd->logGroups[i];
        if (i == current) {
            g.status = LogStatus::Current;
        } else if (g.sequence == 0) {
            g.status = LogStatus::Unused;
        } else {
            g.status = LogStatus::Inactive;
            g.archived = archiveLog;
            for (const auto& other : cd->logGroups)
                if (other.sequence == g.sequence + 1) g.nextScn = other.firstScn;
        }
    }
    cd->currentSequence = cd->logGroups[current].sequence;
}

// Logs to be reset: they are cleared at OPEN RESETLOGS; missing members are
// laid out now so that every name given is a file of this database. Returns
// an error naming a member that cannot be written.
ErrorStack ResetLogGroups(ControlData* cd, const NewestCheckpoint& newest) {
    for (size_t i = 0; i < cd->logGroups.size(); ++i) {
        LogGroupEntry& g = cd->logGroups[i];
        g.status = i == 0 ? LogStatus::Current : LogStatus::Unused;
        g.sequence = i == 0 ? newest.sequence : 0;
        g.firstScn = i == 0 ? newest.scn + 1 : 0;
        FileHeader h;
        h.kind = FileKind::Log;
        h.dbName = cd->dbName;
        h.dbId = cd->dbId;
        h.fileNumber = g.group;
        h.resetLogsCount = cd->resetLogsCount;
        h.resetLogsScn = cd->resetLogsScn;
        h.sizeBlocks = g.sizeBlocks;
        for (const auto& m : g.members) {
            if (PathExists(m)) continue;
            if (common::ReplaceFileSized(m, FreshLogBlock(h),
                                         static_cast<uint64_t>(g.sizeBlocks) * kBlockSize,
                                         kFileMode) != 0)
                return CreateFailed(m);
        }
    }
    cd->currentSequence = newest.sequence;
    cd->resetLogsRequired = true;
    return ErrorStack{};
}

// Fills *cd from the files layout names: the data files' headers, the log
// groups kept or to be reset, and the newest checkpoint as the database's.
// Returns an error naming the first file or group that cannot be taken.
ErrorStack BuildControlData(const ControlFileLayout& layout, ControlData* cd) {
    NewestCheckpoint newest;
    if (ErrorStack s = ReadDataFiles(layout, cd, &newest); !s.ok()) return s;
    if (ErrorStack s = ReadLogGroups(layout, cd); !s.ok()) return s;
    if (!layout.resetLogs) {
        CarryOnLogGroups(cd, layout.archiveLog);
    } else if (ErrorStack s = ResetLogGroups(cd, newest); !s.ok()) {
        return s;
    }
    cd->checkpointScn = newest.scn;
    cd->checkpointSequence = newest.sequence;
    cd->archiveLog = layout.archiveLog;
    // Whether the database was closed in order is not known: the next open
    // replays whatever the online logs hold after the checkpoint.
    cd->cleanlyClosed = false;
    return ErrorStack{};
}

// Writes cd to every copy of paths; without reuse none may exist yet. Returns
// kCreateControlFailed with the reason.
ErrorStack WriteNewControlFiles(const std::vector<std::string>& paths, bool reuse,
                                ControlData* cd) {
    if (!reuse) {
        for (const auto& p : paths)
            if (PathExists(p))
                return CreateFailedBecause("control file exists: " + QuotePath(p) +
                                           " (REUSE not given)");
    }
    ErrorStack s = WriteControlFiles(paths, cd);
    if (s.ok()) return s;
    ErrorStack failed = MakeError(err::kCreateControlFailed, "CREATE CONTROLFILE failed");
    for (const auto& line : s.lines) failed.lines.push_back(line);
    return failed;
}

}  // namespace

ErrorStack Instance::Impl::CreateControlFile(const ControlFileLayout& layout) {
    if (m_state != InstanceState::Started)
        return MakeError(err::kAlreadyMounted, "database already mounted");
    std::vector<std::string> paths = m_params.GetList("control_files");
    if (ErrorStack s = CheckLayout(layout, paths); !s.ok()) return s;
    ControlData cd;
    if (ErrorStack s = BuildControlData(layout, &cd); !s.ok()) return s;
    if (ErrorStack s = WriteNewControlFiles(paths, layout.reuse, &cd); !s.ok()) return s;
    m_arrControlFiles = std::move(paths);
    m_control = std::move(cd);
    m_setInvalidMembers.clear();
    m_recovery = Recovery{};
    m_state = InstanceState::Mounted;
    return ErrorStack{};
}

ErrorStack Instance::Impl::CreateDataFile(std::string_view path) {
    if (ErrorStack s = RequireMountedNotOpen(); !s.ok()) return s;
    const DataFileEntry* entry = nullptr;
    for (const auto& e : m_control.dataFiles)
        if (e.path == path) entry = &e;
    if (entry == nullptr)
        return MakeError(err::kUnknownFile,
                         "nonexistent log file, data file or temporary file " + QuotePath(path));
    auto refuse = [&](const std::string& why) {
        ErrorStack s = MakeError(err::kCreateFileError,
                                 "error in creating database file " + QuotePath(entry->path));
        AddLine(s, err::kOsError, why);
        return s;
    };
    // Redo of an earlier incarnation cannot be applied: the file would stay empty.
    if (entry->creationScn < m_control.resetLogsScn)
        return refuse("the file was created before the logs were last reset; its redo is gone");
    FileHeader old;
    int64_t size = 0;
    if (ReadHeader(entry->path, &old, &size) && old.kind == FileKind::Data &&
        old.dbId == m_control.dbId && old.fileNumber == entry->number &&
        size >= static_cast<int64_t>(entry->sizeBlocks) * kBlockSize)
        return refuse("a data file of this database is in place; remove it first");

    FileHeader h;
    h.kind = FileKind::Data;
    h.dbName = m_control.dbName;
    h.dbId = m_control.dbId;
    h.fileNumber = entry->number;
    h.checkpointScn = entry->creationScn;
    h.resetLogsCount = m_control.resetLogsCount;
    h.resetLogsScn = m_control.resetLogsScn;
    h.creationScn = entry->creationScn;
    h.sizeBlocks = entry->sizeBlocks;
    h.sequence = 1;
    h.tablespace = entry->tablespace;
    std::vector<uint8_t> head(kBlockSize, 0);
    EncodeHeader(h, head);
    if (int e = common::ReplaceFileSized(
            entry->path, head, static_cast<uint64_t>(entry->sizeBlocks) * kBlockSize, kFileMode))
        return refuse(ErrorText(e));
    return ErrorStack{};
}

ErrorStack Instance::Impl::BackupControlFile(std::string_view path, bool reuse) {
    if (m_state == InstanceState::Started) return NotMounted();
    std::string target(path);
    auto refuse = [&](const std::string& why) {
        ErrorStack s = MakeError(err::kCreateFileError,
                                 "error in creating database file " + QuotePath(target));
        AddLine(s, err::kOsError, why);
        return s;
    };
    if (target.empty()) return refuse("no file name given");
    // A relative name would land wherever the server happens to run.
    if (target.front() != '/') return refuse("the file name is not a full path");
    for (const auto& p : m_arrControlFiles)
        if (SameFile(p, target)) return refuse("the file is a control file in use");
    for (const auto& f : m_control.dataFiles)
        if (SameFile(f.path, target))
            return refuse("the file is data file " + std::to_string(f.number) + " of the database");
    for (const auto& g : m_control.logGroups)
        for (const auto& m : g.members)
            if (SameFile(m, target))
                return refuse("the file is a member of online log group " +
                              std::to_string(g.group));
    if (!reuse && PathExists(target)) return refuse("file exists (REUSE not given)");
    if (int e = common::ReplaceFile(target, EncodeControlFile(m_control), kFileMode))
        return refuse(ErrorText(e));
    return ErrorStack{};
}

}  // namespace zantir
