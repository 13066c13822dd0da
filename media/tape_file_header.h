// The blocks of the backup tape layout: the label, a backup's header block
// and a file's header block (the sum block after a file's data is in
// zanchecksum/saved_sum.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace media {

// The label text at the start of block 0, followed by a zero byte.
inline constexpr std::string_view kTapeLabel = "ZANTIR_TAPE";
// The longest path a file header holds, before its zero byte.
inline constexpr size_t kTapeMaxPath = 259;
// Bytes of a backup header block that are read.
inline constexpr size_t kTapeBackupHeaderSize = 20;

// Returns true when the block's text up to its first zero byte is the label, in exact case.
bool IsTapeLabel(std::span<const char> block);

// What a backup header block says.
struct TapeBackupHeader {
    std::string date;   // "%d-%d-%d,%d:%d:%d" of its system-time record
    uint32_t kind = 0;  // TapeBackupKind, or another value
};

// Returns the backup header of a block of at least kTapeBackupHeaderSize bytes, or nullopt.
std::optional<TapeBackupHeader> ReadTapeBackupHeader(std::span<const char> block);

// Returns the path of a file header block: its text up to the first zero
// byte; nullopt when no zero byte stands within the first 260 bytes.
std::optional<std::string> ReadTapeFilePath(std::span<const char> block);

// What a file header block says.
struct TapeFileHeader {
    std::string path;
    uint32_t size = 0;
};

// Returns the path and size of a file header block, or nullopt when the
// block is outside the tape layout: no zero byte within 260 bytes, an empty
// path, or no room for the size after it.
std::optional<TapeFileHeader> ReadTapeFileHeader(std::span<const char> block);

}  // namespace media
