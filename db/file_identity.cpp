/*
 * Recognises a database file by its fixed-size header and extracts the identity recorded there.
 * The path variant reads just the header bytes and hands them to the span variant, which does all
 * the checking. Magic, checksum, format and kind must pass in turn before a field is returned.
 */
#include "db/file_identity.h"

#include <array>
#include <cstring>

#include "platform/files.h"

namespace db {
namespace {

// The header's layout, little-endian: magic, format, kind, the database's
// name in 32 bytes (zero-padded, at most 30 used), its id, ... and, in its
// last 4 bytes, the CRC-32C of the bytes before them.
constexpr char kMagic[8] = {'Z', 'A', 'N', 'T', 'I', 'R', '7', 'F'};
constexpr uint32_t kFormat = 1;
constexpr std::size_t kFormatAt = 8;
constexpr std::size_t kKindAt = 12;
constexpr std::size_t kNameAt = 16;
constexpr std::size_t kNameBytes = 30;
constexpr std::size_t kIdAt = 48;
constexpr std::size_t kSequenceAt = 92;
constexpr std::size_t kChecksumAt = kFileHeaderBytes - 4;

// Assembles the value byte by byte, so host byte order and alignment do not matter: 01 02 00 00
// gives 513. The caller must ensure four bytes exist at that position.
uint32_t LoadU32(std::span<const char> bytes, std::size_t at) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

// CRC-32C (Castagnoli, reflected), as the platform checksums its headers.
uint32_t Crc32c(std::span<const char> bytes) {
    // Built once, on the first call, and shared by later ones.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0x82F63B78u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (const char b : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace

std::optional<FileIdentity> ReadFileIdentity(std::span<const char> bytes) {
    // Must come first: the fixed offsets below are read without further bounds checks.
    if (bytes.size() < kFileHeaderBytes) return std::nullopt;
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
    if (Crc32c(bytes.first(kChecksumAt)) != LoadU32(bytes, kChecksumAt)) return std::nullopt;
    if (LoadU32(bytes, kFormatAt) != kFormat) return std::nullopt;
    const uint32_t kind = LoadU32(bytes, kKindAt);
    // Checked before the cast, so that FileKind holds one of its three named values.
    if (kind < 1 || kind > 3) return std::nullopt;
    FileIdentity identity;
    identity.kind = static_cast<FileKind>(kind);
    std::size_t n = 0;
    while (n < kNameBytes && bytes[kNameAt + n] != '\0') ++n;
    identity.dbName.assign(bytes.data() + kNameAt, n);
    identity.dbId = LoadU32(bytes, kIdAt);
    // The low half is stored first: halves 5 and 1 give 4294967301.
    identity.sequence =
        LoadU32(bytes, kSequenceAt) | static_cast<uint64_t>(LoadU32(bytes, kSequenceAt + 4)) << 32;
    return identity;
}

std::optional<FileIdentity> ReadFileIdentityOf(const std::string& path) {
    std::array<char, kFileHeaderBytes> header{};
    std::size_t got = 0;
    // A file shorter than the header is refused even when reading it succeeded.
    if (platform::ReadFileStart(path, header, got) != 0 || got < header.size()) return std::nullopt;
    return ReadFileIdentity(std::span<const char>(header));
}

}  // namespace db
