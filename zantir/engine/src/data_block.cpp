#include "data_block.h"

#include <algorithm>
#include <cstring>

#include "byte_codec.h"
#include "zanchecksum/crc32c.h"

namespace zantir {

void SealBlock(uint32_t file, uint32_t block, const BlockImage& image, std::span<uint8_t> out) {
    uint8_t* p = out.data();
    StoreLe(p + 4, file, 4);
    StoreLe(p + 8, block, 4);
    StoreLe(p + 12, image.scn, 8);
    StoreLe(p + 20, 0, 4);
    std::memcpy(p + kBlockHeaderSize, image.body.data(), kBodySize);
    StoreLe(p, Crc32c(out.subspan(4, kBlockSize - 4)), 4);
}

BlockCheck UnsealBlock(uint32_t file, uint32_t block, std::span<const uint8_t> in,
                       bool mayBeUnwritten, BlockImage* image) {
    if (in.size() != kBlockSize) return BlockCheck::Corrupt;
    if (std::all_of(in.begin(), in.end(), [](uint8_t b) { return b == 0; })) {
        if (!mayBeUnwritten) return BlockCheck::Corrupt;
        image->scn = 0;
        image->body.assign(kBodySize, 0);
        return BlockCheck::Ok;
    }
    const uint8_t* p = in.data();
    if (LoadLe(p, 4) != Crc32c(in.subspan(4))) return BlockCheck::Corrupt;
    if (LoadLe(p + 4, 4) != file || LoadLe(p + 8, 4) != block) return BlockCheck::Corrupt;
    image->scn = LoadLe(p + 12, 8);
    image->body.assign(p + kBlockHeaderSize, p + kBlockSize);
    return BlockCheck::Ok;
}

}  // namespace zantir
