// The blocks of the backup tape layout: the label, a backup's header block,
// a file's header block and the sum block that follows a file's data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"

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

// The sum block: one block that a tape written with checksums holds after the
// last data block of every file, before the filemark or setmark that follows
// (which a reader spacing over the filemark passes by). Little-endian:
//   0  "ZANTIR_SUM" and a zero byte
//  12  the file's length in bytes, 64-bit
//  20  the CRC-32C of the file's bytes
//  24  the CRC-32C of bytes 0-23
// The rest of the block is zeros. Tapes written before hold none.
inline constexpr std::string_view kTapeSumLabel = "ZANTIR_SUM";
inline constexpr size_t kTapeSumSize = 28;

// Returns what a sum block records, or nullopt when the block is not a sum
// block whose own checksum holds.
std::optional<platform::ExpectedContent> ReadTapeFileSum(std::span<const char> block);

}  // namespace media
