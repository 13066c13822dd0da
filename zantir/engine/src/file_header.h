// The header every database file starts with: what the file is, which
// database it belongs to and how far it is checkpointed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zantir {

enum class FileKind : uint32_t { Control = 1, Data = 2, Log = 3 };

// Bytes of block 0 that the header occupies; the checksum is its last 4.
inline constexpr uint32_t kHeaderBytes = 256;
inline constexpr uint32_t kMaxNameBytes = 30;

struct FileHeader {
    FileKind kind = FileKind::Data;
    std::string dbName;
    uint32_t dbId = 0;
    uint32_t fileNumber = 0;      // data file number, log group; 0 for a control file
    uint64_t checkpointScn = 0;   // data: all changes up to here are in the file
    uint32_t resetLogsCount = 0;  // incarnation the file belongs to
    uint64_t resetLogsScn = 0;
    uint64_t creationScn = 0;
    uint32_t sizeBlocks = 0;  // data and log files: length in blocks, header included
    uint64_t sequence = 0;    // log: sequence; control: version
    uint64_t firstScn = 0;    // log: first SCN it may hold
    uint64_t nextScn = 0;     // archived log: first SCN after its last record
    std::string tablespace;   // data files
    uint32_t flags = 0;
    // Data files: blocks below this have been written and synced at least
    // once, so each must carry its checksum (0 in a file never checkpointed).
    uint32_t usedBlocks = 0;
};

// Header flag of a data file whose blocks media recovery has begun to write:
// they may be ahead of its checkpoint until the recovery ends.
inline constexpr uint32_t kHeaderFuzzy = 1;

// Writes h over the first kHeaderBytes of out, checksum included.
void EncodeHeader(const FileHeader& h, std::span<uint8_t> out);
// Reads a header; false when the bytes are short, foreign or fail the checksum.
bool DecodeHeader(std::span<const uint8_t> in, FileHeader* h);

}  // namespace zantir
