// Which database a Zantir database file belongs to, as the header at its
// start records it: a saved control file names its database by name and id,
// so a backup of another database can be told before it is restored.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace db {

// Bytes at the start of a database file that hold its header.
inline constexpr std::size_t kFileHeaderBytes = 256;

// The kinds of database file a header names.
enum class FileKind : uint32_t { kControl = 1, kData = 2, kLog = 3 };

// The database a file belongs to.
struct FileIdentity {
    FileKind kind = FileKind::kControl;
    std::string dbName;
    uint32_t dbId = 0;
    // A log's sequence; for a data file the log sequence current at its
    // checkpoint, the first log its recovery needs (0: laid out, never checkpointed).
    uint64_t sequence = 0;
};

// Returns the identity the header at the start of bytes records, or nullopt
// when they hold no intact header (short, another format, or failing the
// header's checksum: a damaged file tells nothing).
std::optional<FileIdentity> ReadFileIdentity(std::span<const char> bytes);

// Returns the identity the file at path records, or nullopt when it cannot
// be read or holds no intact header.
std::optional<FileIdentity> ReadFileIdentityOf(const std::string& path);

}  // namespace db
