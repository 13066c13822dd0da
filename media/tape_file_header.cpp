/*
 * Decodes the text and little-endian numbers in backup tape blocks already read into memory.
 * Results are copies, so they outlive the caller's buffer. A file header's size has no fixed
 * offset, so ReadTapeFileHeader first finds the path's end through ReadTapeFilePath.
 */
#include "media/tape_file_header.h"

#include <algorithm>
#include <cstring>

#include "media/backup_date.h"

namespace media {
namespace {

uint32_t Read16(std::span<const char> block, size_t offset) {
    // Unsigned bytes keep values from 0x80 up from sign-extending; callers check the range
    // beforehand.
    const auto* p = reinterpret_cast<const unsigned char*>(block.data() + offset);
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t Read32(std::span<const char> block, size_t offset) {
    return Read16(block, offset) | Read16(block, offset + 2) << 16;
}

}  // namespace

bool IsTapeLabel(std::span<const char> block) {
    const auto zero = std::find(block.begin(), block.end(), '\0');
    return zero != block.end() &&
           std::string_view(block.data(), static_cast<size_t>(zero - block.begin())) == kTapeLabel;
}

std::optional<TapeBackupHeader> ReadTapeBackupHeader(std::span<const char> block) {
    if (block.size() < kTapeBackupHeaderSize) return std::nullopt;
    TapeBackupHeader header;
    // Bytes 4-5 and 14-15 are skipped.
    header.date = FormatBackupDate(Read16(block, 0), Read16(block, 2), Read16(block, 6),
                                   Read16(block, 8), Read16(block, 10), Read16(block, 12));
    header.kind = Read32(block, 16);
    return header;
}

std::optional<std::string> ReadTapeFilePath(std::span<const char> block) {
    // The extra byte leaves room for the zero after a 259-byte path.
    const auto window = block.first(std::min(block.size(), kTapeMaxPath + 1));
    const auto zero = std::find(window.begin(), window.end(), '\0');
    if (zero == window.end()) return std::nullopt;
    return std::string(window.data(), static_cast<size_t>(zero - window.begin()));
}

std::optional<TapeFileHeader> ReadTapeFileHeader(std::span<const char> block) {
    auto path = ReadTapeFilePath(block);
    if (!path || path->empty()) return std::nullopt;
    // For "/a/b" the zero byte is at 4 and the size at 5 to 8, so 9 bytes are needed.
    const size_t sizeOffset = path->size() + 1;
    if (block.size() < sizeOffset + 4) return std::nullopt;
    TapeFileHeader header;
    header.path = std::move(*path);
    header.size = Read32(block, sizeOffset);
    return header;
}

}  // namespace media
