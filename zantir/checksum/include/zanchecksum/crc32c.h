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
// Returns the CRC-32C of a||b from crcA = Crc32c(a), crcB = Crc32c(b) and the
// length of b, so that pieces of one input can be summed apart and joined.
uint32_t Crc32cCombine(uint32_t crcA, uint32_t crcB, uint64_t lengthB);

}  // namespace zantir
