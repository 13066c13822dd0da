// CRC-32C (Castagnoli) of byte ranges: the checksum of every header, block and
// redo record, and of every saved copy of a backup.
#pragma once

#include <cstdint>
#include <span>

namespace zantir {

// Returns the CRC-32C of data, continuing from crc (0 to start).
uint32_t Crc32c(std::span<const uint8_t> data, uint32_t crc = 0);
// Returns the same as Crc32c, always computed without the processor's CRC
// instruction (to check one against the other).
uint32_t Crc32cPortable(std::span<const uint8_t> data, uint32_t crc = 0);

}  // namespace zantir
