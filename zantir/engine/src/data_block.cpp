/*
 * Seals block bodies into their on-disk form and checks that form when it is read back. Sealing
 * stores the address and SCN before the checksum that covers them, and unsealing copies the body
 * out only after the check has passed.
 */
#include "data_block.h"

#include <algorithm>
#include <cstring>

#include "byte_codec.h"
#include "zanchecksum/crc32c.h"

namespace zantir {

// The fields take 4 + 4 + 4 + 8 + 4 bytes, which fills kBlockHeaderSize (24) exactly.
void SealInPlace(uint32_t file, uint32_t block, uint64_t scn, std::span<uint8_t> out) {
    uint8_t* p = out.data();
    StoreLe(p + 4, file, 4);
    StoreLe(p + 8, block, 4);
    StoreLe(p + 12, scn, 8);
    StoreLe(p + 20, 0, 4);
    // Must come last: the checksum covers everything after its own four bytes.
    StoreLe(p, Crc32c(out.subspan(4, kBlockSize - 4)), 4);
}

void SealBlock(uint32_t file, uint32_t block, const BlockImage& image, std::span<uint8_t> out) {
    std::memcpy(out.data() + kBlockHeaderSize, image.body.data(), kBodySize);
    SealInPlace(file, block, image.scn, out);
}

BlockCheck CheckSealed(uint32_t file, uint32_t block, std::span<const uint8_t> in,
                       bool mayBeUnwritten, uint64_t* scn) {
    if (in.size() != kBlockSize) return BlockCheck::Corrupt;
    if (std::all_of(in.begin(), in.end(), [](uint8_t b) { return b == 0; })) {
        if (!mayBeUnwritten) return BlockCheck::Corrupt;
        *scn = 0;
        return BlockCheck::Ok;
    }
    const uint8_t* p = in.data();
    if (LoadLe(p, 4) != Crc32c(in.subspan(4))) return BlockCheck::Corrupt;
    // A block written to the wrong place still has a matching checksum; only its stored address
    // gives it away.
    if (LoadLe(p + 4, 4) != file || LoadLe(p + 8, 4) != block) return BlockCheck::Corrupt;
    *scn = LoadLe(p + 12, 8);
    return BlockCheck::Ok;
}

BlockCheck UnsealBlock(uint32_t file, uint32_t block, std::span<const uint8_t> in,
                       bool mayBeUnwritten, BlockImage* image) {
    uint64_t scn = 0;
    if (CheckSealed(file, block, in, mayBeUnwritten, &scn) != BlockCheck::Ok)
        return BlockCheck::Corrupt;
    image->scn = scn;
    image->body.assign(in.begin() + kBlockHeaderSize, in.end());
    return BlockCheck::Ok;
}

}  // namespace zantir
