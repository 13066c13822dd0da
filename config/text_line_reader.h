// Reads a text file in pieces of at most a given number of characters, each
// ending after a line feed or where the piece size runs out, as the
// configuration files of the product family are read.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace config {

class CTextLineReader {
  public:
    CTextLineReader() = default;

    // Returns 0 when path is open for reading, otherwise the errno cause (non-zero).
    [[nodiscard]] int Open(const std::string& path);
    // Returns true while a piece was read into piece: at most maxChars characters,
    // up to and including a line feed. The last piece counts without a line end.
    [[nodiscard]] bool ReadPiece(std::string& piece, size_t maxChars);

  private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> m_file;
};

// Returns the text of a piece up to its first NUL byte: bytes after a NUL are
// not part of the line as the parsers see it.
std::string_view LineText(const std::string& piece);

}  // namespace config
