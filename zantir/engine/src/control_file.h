// The control file: what the database is made of and how far it has got.
// Every copy listed in control_files holds the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zancommon/error_stack.h"

namespace zantir {

enum class LogStatus : uint8_t { Unused = 0, Current = 1, Active = 2, Inactive = 3 };

struct DataFileEntry {
    uint32_t number = 0;
    std::string path;
    std::string tablespace;
    uint32_t sizeBlocks = 0;
    uint64_t checkpointScn = 0;
    uint64_t creationScn = 0;
};

struct LogGroupEntry {
    uint32_t group = 0;
    uint64_t sequence = 0;
    uint64_t firstScn = 0;
    uint64_t nextScn = 0;  // first SCN after the group's last record, once switched out
    LogStatus status = LogStatus::Unused;
    bool archived = false;
    uint32_t sizeBlocks = 0;
    std::vector<std::string> members;
};

struct ControlData {
    std::string dbName;
    uint32_t dbId = 0;
    uint64_t version = 0;  // raised by every write
    uint64_t creationScn = 0;
    bool archiveLog = false;
    bool cleanlyClosed = true;  // false while open: a crash leaves it false
    uint32_t resetLogsCount = 0;
    uint64_t resetLogsScn = 0;
    uint64_t checkpointScn = 0;         // every data file holds all changes up to here
    uint64_t checkpointSequence = 0;    // log sequence current at that checkpoint
    uint64_t pendingCheckpointScn = 0;  // a checkpoint under way: data files may be here already
    uint64_t currentSequence = 0;       // highest sequence handed out
    uint32_t flags = 0;
    std::vector<DataFileEntry> dataFiles;
    std::vector<LogGroupEntry> logGroups;
    // An incomplete recovery or a backup control file: only OPEN RESETLOGS opens.
    bool resetLogsRequired = false;
    // Where a cancelled recovery left the data files (0: none cancelled).
    uint64_t recoveredScn = 0;
    // Log members that missed redo their group holds (a write failed): never
    // read for recovery until rebuilt from a good member of their group.
    std::vector<std::string> staleMembers;
};

// Limits on an online log's length in blocks, header included.
inline constexpr uint32_t kMinLogBlocks = 16;
inline constexpr uint32_t kMaxLogBlocks = 262144;  // 1 GiB

// Largest control file the engine reads.
inline constexpr uint64_t kMaxControlFileBytes = 4u << 20;

// Returns the on-disk bytes of data.
std::vector<uint8_t> EncodeControlFile(const ControlData& data);
// Reads a control file image; false when anything in it is malformed.
bool DecodeControlFile(std::span<const uint8_t> bytes, ControlData* data);

// Reads and compares every copy: kControlFileIdentify + kControlFileName for the first missing or
// unreadable copy; kControlFileInconsistent when copies differ, naming first the one of lower
// version; of equal versions, one damaged where no checksum reaches (its bytes are not what its
// contents encode to), else the one less far on (incarnation, checkpoint, log sequence), else the
// one written earlier.
ErrorStack ReadControlFiles(const std::vector<std::string>& paths, ControlData* data);
// Raises data's version and writes it to every copy, each replaced atomically. Returns
// kControlFileWrite + kControlFileName with the copy that could not be written.
ErrorStack WriteControlFiles(const std::vector<std::string>& paths, ControlData* data);

}  // namespace zantir
