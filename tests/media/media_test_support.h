// Small helpers of the media tests: a temporary folder, environment
// variables set for one test, and tape images built record by record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mediatest {

class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "media_test_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
        EXPECT_FALSE(m_path.empty()) << "cannot create a temporary folder";
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Returns the folder's path.
    std::string Path() const { return m_path.string(); }
    // Returns the full path of name inside the folder.
    std::string File(std::string_view name) const { return (m_path / name).string(); }
    // Writes content to name; returns its full path.
    std::string Write(std::string_view name, std::string_view content) const {
        const std::string path = File(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return path;
    }

  private:
    std::filesystem::path m_path;
};

// Returns the whole content of a file ("" when missing).
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets environment variables for one test and restores them afterwards.
class ScopedEnv {
  public:
    ~ScopedEnv() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }
    // Sets name to value (nullopt removes it); returns nothing.
    void Set(const std::string& name, std::optional<std::string> value) {
        const char* old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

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
        for (int i = 0; i < 4; ++i) block[16 + i] = static_cast<char>((kind >> (8 * i)) & 0xFF);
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
