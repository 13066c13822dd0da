/*
 * Packs a FileHeader into a fixed 256-byte image and unpacks it again. Fields carry no tags, so
 * position alone identifies them: EncodeHeader and DecodeHeader must keep the same order and
 * widths. The last 4 bytes hold a CRC-32C of all the others, which decoding checks before it looks
 * at any field.
 */
#include "file_header.h"

#include <cstring>
#include <vector>

#include "byte_codec.h"
#include "zanchecksum/crc32c.h"

namespace zantir {
namespace {

constexpr char kMagic[8] = {'Z', 'A', 'N', 'T', 'I', 'R', '7', 'F'};
constexpr uint32_t kFormat = 1;

// Fills 32 bytes whatever the name's length, so the fields after it stay in place. At most 30 are
// copied: a longer name is cut, and at least two zeros end it.
void PutName(ByteWriter& w, const std::string& s) {
    uint8_t buf[32] = {};
    std::memcpy(buf, s.data(), s.size() < kMaxNameBytes ? s.size() : kMaxNameBytes);
    w.Bytes(buf);
}

std::string GetName(ByteReader& r) {
    auto b = r.Bytes(32);
    if (b.empty()) return {};
    size_t n = 0;
    while (n < kMaxNameBytes && b[n] != 0) ++n;
    return std::string(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

void EncodeHeader(const FileHeader& h, std::span<uint8_t> out) {
    std::vector<uint8_t> buf;
    ByteWriter w(&buf);
    w.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(kMagic), 8));
    w.U32(kFormat);
    w.U32(static_cast<uint32_t>(h.kind));
    PutName(w, h.dbName);
    w.U32(h.dbId);
    w.U32(h.fileNumber);
    w.U64(h.checkpointScn);
    w.U32(h.resetLogsCount);
    w.U64(h.resetLogsScn);
    w.U64(h.creationScn);
    w.U32(4096);
    w.U32(h.sizeBlocks);
    w.U64(h.sequence);
    w.U64(h.firstScn);
    w.U64(h.nextScn);
    PutName(w, h.tablespace);
    w.U32(h.flags);
    w.U32(h.usedBlocks);
    // The fields take 156 bytes, so 96 zeros follow to reach 252; the checksum covers those too.
    buf.resize(kHeaderBytes - 4, 0);
    uint32_t crc = Crc32c(buf);
    std::memset(out.data(), 0, kHeaderBytes);
    std::memcpy(out.data(), buf.data(), buf.size());
    StoreLe(out.data() + kHeaderBytes - 4, crc, 4);
}

bool DecodeHeader(std::span<const uint8_t> in, FileHeader* h) {
    if (in.size() < kHeaderBytes) return false;
    auto body = in.first(kHeaderBytes - 4);
    if (Crc32c(body) != LoadLe(in.data() + kHeaderBytes - 4, 4)) return false;
    if (std::memcmp(in.data(), kMagic, 8) != 0) return false;
    ByteReader r(body);
    r.Bytes(8);
    if (r.U32() != kFormat) return false;
    uint32_t kind = r.U32();
    if (kind < 1 || kind > 3) return false;
    // From here on h is changed: a failure further down leaves it partly filled, so it counts only
    // when true is returned.
    h->kind = static_cast<FileKind>(kind);
    h->dbName = GetName(r);
    h->dbId = r.U32();
    h->fileNumber = r.U32();
    h->checkpointScn = r.U64();
    h->resetLogsCount = r.U32();
    h->resetLogsScn = r.U64();
    h->creationScn = r.U64();
    if (r.U32() != 4096) return false;
    h->sizeBlocks = r.U32();
    h->sequence = r.U64();
    h->firstScn = r.U64();
    h->nextScn = r.U64();
    h->tablespace = GetName(r);
    h->flags = r.U32();
    h->usedBlocks = r.U32();
    return r.ok();
}

}  // namespace zantir
