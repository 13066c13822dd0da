// The layout of one data block on disk: checksum, address, SCN of its last
// change, then the body that tables and the dictionary use.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zanengine/create_database.h"

namespace zantir {

inline constexpr uint32_t kBlockHeaderSize = 24;
inline constexpr uint32_t kBodySize = kBlockSize - kBlockHeaderSize;

// A block in memory: its body and the SCN of the last change applied to it.
struct BlockImage {
    uint64_t scn = 0;
    std::vector<uint8_t> body = std::vector<uint8_t>(kBodySize, 0);
};

enum class BlockCheck { Ok, Corrupt };

// Writes the on-disk form of image (file, block) into out (kBlockSize bytes).
void SealBlock(uint32_t file, uint32_t block, const BlockImage& image, std::span<uint8_t> out);
// Makes out (kBlockSize bytes, its body already in place after the header)
// the on-disk form of (file, block) stamped scn.
void SealInPlace(uint32_t file, uint32_t block, uint64_t scn, std::span<uint8_t> out);
// Checks the on-disk form in as UnsealBlock does, without copying its body
// (all zeros is then an empty body already); sets *scn when it passes.
BlockCheck CheckSealed(uint32_t file, uint32_t block, std::span<const uint8_t> in,
                       bool mayBeUnwritten, uint64_t* scn);
// Reads the on-disk form in into *image. All zeros read as an empty body
// when the block may never have been written (mayBeUnwritten), and as corrupt
// otherwise; anything else must carry its own address and a matching checksum.
BlockCheck UnsealBlock(uint32_t file, uint32_t block, std::span<const uint8_t> in,
                       bool mayBeUnwritten, BlockImage* image);

}  // namespace zantir
