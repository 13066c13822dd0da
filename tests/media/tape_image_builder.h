// Tape images for the media tests, built in memory record by record.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zanchecksum/crc32c.h"

namespace mediatest {

// Builds a SIMH .tap image in memory: data records, filemarks, setmarks and
// the blocks of the backup tape layout.
class TapeImageBuilder {
  public:
    explicit TapeImageBuilder(uint32_t blockSize = 512) : m_dwBlockSize(blockSize) {}

    TapeImageBuilder& Record(std::string_view data) {
        ++m_nBlocks;
        Word(static_cast<uint32_t>(data.size()));
        m_strImage.append(data);
        if (data.size() % 2 != 0) m_strImage.push_back('\0');
        Word(static_cast<uint32_t>(data.size()));
        return *this;
    }
    TapeImageBuilder& Block(std::string_view content) {
        std::string block(m_dwBlockSize, '\0');
        block.replace(0, std::min<size_t>(content.size(), m_dwBlockSize),
                      content.substr(0, m_dwBlockSize));
        return Record(block);
    }
    TapeImageBuilder& Filemark() {
        ++m_nBlocks;
        return Word(0);
    }
    TapeImageBuilder& Setmark() {
        ++m_nBlocks;
        return Word(0x704B4D53);
    }
    TapeImageBuilder& Word(uint32_t w) {
        for (int i = 0; i < 4; ++i) m_strImage.push_back(static_cast<char>((w >> (8 * i)) & 0xFF));
        return *this;
    }
    TapeImageBuilder& Label(std::string_view text = "ZANTIR_TAPE") {
        return Block(std::string(text) + std::string(1, '\0')).Setmark();
    }
    // A backup header block: the date fields and the kind.
    TapeImageBuilder& BackupHeader(uint32_t kind, uint16_t year, uint16_t month, uint16_t day,
                                   uint16_t hour, uint16_t minute, uint16_t second) {
        std::string block(20, '\0');
        const uint16_t fields[8] = {year, month, 3, day, hour, minute, second, 250};
        for (size_t i = 0; i < 8; ++i) {
            block[2 * i] = static_cast<char>(fields[i] & 0xFF);
            block[2 * i + 1] = static_cast<char>(fields[i] >> 8);
        }
        for (std::size_t i = 0; i < 4; ++i)
            block[16 + i] = static_cast<char>((kind >> (8 * i)) & 0xFF);
        return Block(block);
    }
    // A file header block with path and size, then the data blocks of content.
    TapeImageBuilder& File(std::string_view path, std::string_view content) {
        return FileHeader(path, static_cast<uint32_t>(content.size())).Data(content);
    }
    TapeImageBuilder& FileHeader(std::string_view path, uint32_t size) {
        std::string block(path);
        block.push_back('\0');
        for (int i = 0; i < 4; ++i) block.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
        return Block(block);
    }
    // The data blocks of content: size / B + 1 blocks, the last padded.
    TapeImageBuilder& Data(std::string_view content) {
        size_t offset = 0;
        for (;;) {
            Block(content.substr(offset, m_dwBlockSize));
            if (content.size() - offset < m_dwBlockSize) break;
            offset += m_dwBlockSize;
        }
        return *this;
    }
    // A file as a tape written with checksums holds it: header, data blocks
    // and the sum block of content.
    TapeImageBuilder& SummedFile(std::string_view path, std::string_view content) {
        return File(path, content).Sum(content.size(), Crc(content));
    }
    // A sum block recording length and crc; broken: its own checksum is wrong.
    TapeImageBuilder& Sum(uint64_t length, uint32_t crc, bool broken = false) {
        std::string block("ZANTIR_SUM");
        block.resize(28, '\0');
        for (size_t i = 0; i < 8; ++i)
            block[12 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        for (size_t i = 0; i < 4; ++i) block[20 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
        const uint32_t self = Crc(std::string_view(block).substr(0, 24)) ^ (broken ? 1u : 0u);
        for (size_t i = 0; i < 4; ++i) block[24 + i] = static_cast<char>((self >> (8 * i)) & 0xFF);
        return Block(block);
    }
    // Returns the CRC-32C of bytes.
    static uint32_t Crc(std::string_view bytes) {
        return zantir::Crc32c(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
    const std::string& Image() const { return m_strImage; }
    size_t Size() const { return m_strImage.size(); }
    // Returns the absolute block address of the next record: records and marks so far.
    uint64_t NextBlock() const { return m_nBlocks; }

  private:
    uint32_t m_dwBlockSize;
    std::string m_strImage;
    uint64_t m_nBlocks = 0;
};

}  // namespace mediatest
