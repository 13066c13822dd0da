// Checksums put right in an engine file image before it is read, so that the
// fuzzer's changes reach the readers behind the checksums instead of ending
// at the first one. A checksum stored as 0xFFFFFFFF is left as it stands:
// that is how an input keeps a block broken.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "byte_codec.h"
#include "file_header.h"
#include "redo_log.h"
#include "zanchecksum/crc32c.h"
#include "zanengine/create_database.h"

namespace fuzzing {

inline constexpr uint32_t kKeptBroken = 0xFFFFFFFF;

// Seals the file header at the start of bytes.
inline void SealHeader(std::vector<uint8_t>& bytes) {
    using namespace zantir;
    if (bytes.size() < kHeaderBytes) return;
    uint8_t* at = bytes.data() + kHeaderBytes - 4;
    if (LoadLe(at, 4) == kKeptBroken) return;
    StoreLe(at, Crc32c(std::span<const uint8_t>(bytes).first(kHeaderBytes - 4)), 4);
}

// Seals the body of a control file image: its length, checksum and bytes after block 0.
inline void SealControlBody(std::vector<uint8_t>& bytes) {
    using namespace zantir;
    if (bytes.size() < kBlockSize + 8) return;
    uint8_t* frame = bytes.data() + kBlockSize;
    const uint64_t length = LoadLe(frame, 4);
    if (LoadLe(frame + 4, 4) == kKeptBroken || length > bytes.size() - kBlockSize - 8) return;
    StoreLe(frame + 4, Crc32c(std::span<const uint8_t>(frame + 8, length)), 4);
}

// Seals each redo record of a log image after its header block, as far as
// the records' lengths chain.
inline void SealLogRecords(std::vector<uint8_t>& bytes) {
    using namespace zantir;
    uint64_t pos = kBlockSize;
    while (pos + kRecordHeaderBytes <= bytes.size()) {
        uint8_t* rh = bytes.data() + pos;
        const uint64_t len = LoadLe(rh, 4);
        if (len == 0 || len > bytes.size() - pos - kRecordHeaderBytes) return;
        if (LoadLe(rh + 4, 4) != kKeptBroken) {
            const std::span<const uint8_t> record(rh, kRecordHeaderBytes + len);
            StoreLe(rh + 4,
                    Crc32c(record.subspan(kRecordHeaderBytes),
                           Crc32c(record.subspan(8, kRecordHeaderBytes - 8))),
                    4);
        }
        pos += kRecordHeaderBytes + len;
    }
}

// Seals every whole data block after block 0 that is not all zeros.
inline void SealDataBlocks(std::vector<uint8_t>& bytes) {
    using namespace zantir;
    for (size_t at = kBlockSize; at + kBlockSize <= bytes.size(); at += kBlockSize) {
        uint8_t* p = bytes.data() + at;
        if (std::all_of(p, p + kBlockSize, [](uint8_t b) { return b == 0; })) continue;
        if (LoadLe(p, 4) == kKeptBroken) continue;
        StoreLe(p, Crc32c(std::span<const uint8_t>(p + 4, kBlockSize - 4)), 4);
    }
}

}  // namespace fuzzing
