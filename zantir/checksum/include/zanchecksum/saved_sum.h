// The checksum of a backup's saved copy, and the two places it is written:
// a line of section CHECKSUMS of a folder's catalog vsbackup.ini, keyed by
// the copy's file name ("CRC32C 1a2b3c4d 10485760": the CRC-32C in eight
// hexadecimal digits, the length in bytes), and a tape's sum block after the
// data blocks of each file (docs/guide.md, Checked backups). zanbackup writes
// both; zanbackup verify and the recovery program read them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zantir {

struct SavedSum {
    uint64_t length = 0;
    uint32_t crc32c = 0;

    // Takes bytes into the sum.
    void Add(std::span<const char> bytes);
    // Returns true when both record the same length and checksum.
    bool operator==(const SavedSum&) const = default;
};

// The catalog section that holds the sums of a folder's saved copies.
inline constexpr std::string_view kChecksumSection = "CHECKSUMS";

// Returns sum as a value of section CHECKSUMS.
std::string FormatCatalogSum(const SavedSum& sum);
// Returns the sum a value of section CHECKSUMS records, or nullopt when it
// does not read as one.
std::optional<SavedSum> ParseCatalogSum(std::string_view value);

// The sum block: "ZANTIR_SUM" and a zero byte, at 12 the length (64-bit), at
// 20 the CRC-32C of the file's bytes, at 24 the CRC-32C of bytes 0-23, all
// little-endian; the rest of the block zeros.
inline constexpr std::string_view kTapeSumLabel = "ZANTIR_SUM";
inline constexpr size_t kTapeSumSize = 28;

// Writes the sum block of sum into block (at least kTapeSumSize bytes),
// zeros after it.
void FormatTapeSumBlock(const SavedSum& sum, std::span<char> block);
// Returns what a sum block records, or nullopt when block is not a sum block
// whose own checksum holds.
std::optional<SavedSum> ParseTapeSumBlock(std::span<const char> block);

}  // namespace zantir
