/*
 * Checks the creation options, then builds the database's files on disk in a fixed order: data
 * files, log members, and the control files last. The ControlData filled along the way gains one
 * entry per data file and log group, so the control files encoded from it describe files that have
 * already been written and synced. Each completed path is also put in a list, and a later failure
 * unlinks the listed paths before the error is returned.
 */
#include "zanengine/create_database.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <set>

#include "control_file.h"
#include "data_block.h"
#include "dictionary.h"
#include "file_header.h"
#include "file_io.h"
#include "redo_log.h"
#include "zancommon/atomic_file.h"

namespace zantir {
namespace {

// Smallest length accepted for a data file, header block included. The SYSTEM file needs this many
// blocks on top of kDictionaryBlocks.
constexpr uint32_t kMinDataBlocks = 8;
constexpr uint64_t kFirstScn = 1;

ErrorStack CreateOptionsError(const std::string& why) {
    ErrorStack s = MakeError(err::kCreateFailed, "CREATE DATABASE failed");
    AddLine(s, err::kInvalidCreateStatement, why);
    return s;
}

// The error is an errno value, either from a failed file call or EEXIST passed in directly by
// CheckCreateOptions.
ErrorStack FileError(const std::string& path, int error) {
    ErrorStack s = MakeError(err::kCreateFailed, "CREATE DATABASE failed");
    AddLine(s, err::kCreateFileError, "error in creating database file " + QuotePath(path));
    AddLine(s, err::kOsError, ErrorText(error));
    return s;
}

// The length limit counts bytes. The cast to unsigned char is needed because isalnum is undefined
// for negative char values.
bool ValidDbName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#')
            return false;
    return true;
}

// Changes nothing on disk and returns the first problem found; an empty stack means the options
// can be used.
ErrorStack CheckCreateOptions(const CreateOptions& options) {
    if (!ValidDbName(options.dbName))
        return CreateOptionsError("invalid database name '" + options.dbName + "'");
    if (options.controlFiles.empty()) return CreateOptionsError("no control file given");
    // SameName ignores case, so "system" is accepted too. CreateDatabase numbers files by
    // position, which makes this one file 1.
    if (options.dataFiles.empty() || !SameName(options.dataFiles.front().tablespace, "SYSTEM"))
        return CreateOptionsError("the first data file must belong to tablespace SYSTEM");
    if (options.dataFiles.front().sizeBlocks < kDictionaryBlocks + kMinDataBlocks)
        return CreateOptionsError("the SYSTEM data file needs at least " +
                                  std::to_string(kDictionaryBlocks + kMinDataBlocks) + " blocks");
    if (options.logGroups.size() < 2)
        return CreateOptionsError("a database needs at least two log groups");
    // One set covers control files, data files and log members, so a path used for two different
    // purposes is refused like one given twice within a list.
    std::set<std::string> paths;
    auto addPath = [&](const std::string& p) { return !p.empty() && paths.insert(p).second; };
    for (const auto& p : options.controlFiles)
        if (!addPath(p))
            return CreateOptionsError("control file name empty or given twice: " + QuotePath(p));
    for (const auto& f : options.dataFiles) {
        if (!addPath(f.path))
            return CreateOptionsError("data file name empty or given twice: " + QuotePath(f.path));
        if (f.tablespace.empty() || f.tablespace.size() > kMaxNameBytes)
            return CreateOptionsError("invalid tablespace name");
        if (f.sizeBlocks < kMinDataBlocks)
            return CreateOptionsError("data file too small: " + QuotePath(f.path));
    }
    std::set<uint32_t> groups;
    for (const auto& g : options.logGroups) {
        if (g.group == 0 || !groups.insert(g.group).second)
            return CreateOptionsError("log group numbers must be distinct and positive");
        if (g.members.empty())
            return CreateOptionsError("log group " + std::to_string(g.group) + " has no member");
        // The limits are multiplied out in 64 bits, so that they cannot wrap before being compared
        // with the byte size.
        if (g.sizeBytes < static_cast<uint64_t>(kMinLogBlocks) * kBlockSize ||
            g.sizeBytes > static_cast<uint64_t>(kMaxLogBlocks) * kBlockSize)
            return CreateOptionsError("log group " + std::to_string(g.group) +
                                      " size out of range");
        for (const auto& m : g.members)
            if (!addPath(m))
                return CreateOptionsError("log member name empty or given twice: " + QuotePath(m));
    }
    // Runs before anything is created, so a refusal here leaves nothing to undo.
    for (const auto& p : paths)
        if (PathExists(p)) return FileError(p, EEXIST);
    return ErrorStack{};
}

// Creates path with header block and a length of sizeBlocks blocks; zeros
// beyond the header read as blocks never written.
int WriteNewFile(const std::string& path, std::span<const uint8_t> head, uint32_t sizeBlocks) {
    File f;
    if (int e = f.CreateNew(path)) return e;
    if (int e = f.WriteAt(0, head)) return e;
    // Extends the file past the header to its full length. With an empty head and sizeBlocks 0, as
    // for control files, the result is an empty file.
    if (int e = f.Truncate(static_cast<uint64_t>(sizeBlocks) * kBlockSize)) return e;
    // The contents are synced first and the folder entry after them, so success means that both
    // the file and its name have been flushed.
    if (int e = f.Sync()) return e;
    return common::SyncParentFolder(path);
}

}  // namespace

ErrorStack CreateDatabase(const CreateOptions& options) {
    ErrorStack s = CheckCreateOptions(options);
    if (!s.ok()) return s;

    ControlData cd;
    cd.dbName = options.dbName;
    cd.dbId = options.dbId;
    if (cd.dbId == 0) {
        // Folds the high and low halves of the clock count and the shifted process id into 32
        // bits. Zero in the options asks for a generated id, so a result of 0 becomes 1.
        const auto now =
            static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        cd.dbId =
            static_cast<uint32_t>(now ^ (now >> 32) ^ (static_cast<uint64_t>(::getpid()) << 16));
        if (cd.dbId == 0) cd.dbId = 1;
    }
    cd.creationScn = kFirstScn;
    cd.archiveLog = options.archiveLog;
    // The new files hold no changes yet, so the state recorded is that of a closed database whose
    // checkpoint is its creation SCN.
    cd.cleanlyClosed = true;
    cd.checkpointScn = kFirstScn;
    cd.checkpointSequence = 1;
    cd.currentSequence = 1;

    std::vector<std::string> created;
    // Hands the failure back so that callers can return it in one statement. Results of unlink are
    // ignored, which keeps the first error as the one reported.
    auto undo = [&](ErrorStack failure) {
        for (const auto& p : created) ::unlink(p.c_str());
        return failure;
    };

    for (size_t i = 0; i < options.dataFiles.size(); ++i) {
        const auto& f = options.dataFiles[i];
        FileHeader h;
        h.kind = FileKind::Data;
        h.dbName = cd.dbName;
        h.dbId = cd.dbId;
        // File numbers start at 1 and follow the order of the options; the same number goes into
        // the header and the control file entry.
        h.fileNumber = static_cast<uint32_t>(i + 1);
        h.checkpointScn = kFirstScn;
        h.creationScn = kFirstScn;
        h.sizeBlocks = f.sizeBlocks;
        h.tablespace = f.tablespace;
        std::vector<uint8_t> head(kBlockSize, 0);
        EncodeHeader(h, head);
        if (int e = WriteNewFile(f.path, head, f.sizeBlocks)) return undo(FileError(f.path, e));
        created.push_back(f.path);
        cd.dataFiles.push_back(
            {h.fileNumber, f.path, f.tablespace, f.sizeBlocks, kFirstScn, kFirstScn});
    }

    for (size_t i = 0; i < options.logGroups.size(); ++i) {
        const auto& g = options.logGroups[i];
        LogGroupEntry entry;
        entry.group = g.group;
        // Rounds up to whole blocks: ten blocks plus one byte gives 11. The range check made
        // earlier keeps the result within kMaxLogBlocks.
        entry.sizeBlocks = static_cast<uint32_t>((g.sizeBytes + kBlockSize - 1) / kBlockSize);
        entry.members = g.members;
        // Only the first group starts as current, with the sequence that cd.currentSequence names;
        // the others keep the defaults of LogGroupEntry.
        if (i == 0) {
            entry.sequence = 1;
            entry.firstScn = kFirstScn;
            entry.status = LogStatus::Current;
        }
        FileHeader h;
        h.kind = FileKind::Log;
        h.dbName = cd.dbName;
        h.dbId = cd.dbId;
        h.fileNumber = g.group;
        h.sizeBlocks = entry.sizeBlocks;
        h.sequence = entry.sequence;
        h.firstScn = entry.firstScn;
        // Built once per group, so its members start out with identical bytes.
        std::vector<uint8_t> head = FreshLogBlock(h);
        for (const auto& m : g.members) {
            if (int e = WriteNewFile(m, head, entry.sizeBlocks)) return undo(FileError(m, e));
            created.push_back(m);
        }
        cd.logGroups.push_back(std::move(entry));
    }

    cd.version = 0;
    for (const auto& p : options.controlFiles) {
        // Each copy is written new, never over an existing file.
        std::vector<uint8_t> bytes = EncodeControlFile([&] {
            // The version is set on a copy, so every control file carries version 1 while cd
            // itself stays at 0.
            ControlData c = cd;
            c.version = 1;
            return c;
        }());
        // Creating the empty file first claims the name. The path is listed before ReplaceFile
        // fills it, so a failure there still unlinks the file.
        if (int e = WriteNewFile(p, {}, 0)) return undo(FileError(p, e));
        created.push_back(p);
        if (int e = common::ReplaceFile(p, bytes, kFileMode)) return undo(FileError(p, e));
    }
    return ErrorStack{};
}

}  // namespace zantir
