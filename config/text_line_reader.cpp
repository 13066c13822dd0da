#include "config/text_line_reader.h"

#include <sys/stat.h>

#include <cerrno>

namespace config {

int CTextLineReader::Open(const std::string& path) {
    errno = 0;
    m_file.reset(std::fopen(path.c_str(), "r"));
    if (!m_file) return errno != 0 ? errno : ENOENT;
    // A folder opens for reading here but holds no text.
    struct stat info {};
    if (fstat(fileno(m_file.get()), &info) == 0 && S_ISDIR(info.st_mode)) {
        m_file.reset();
        return EISDIR;
    }
    return 0;
}

bool CTextLineReader::ReadPiece(std::string& piece, size_t maxChars) {
    piece.clear();
    if (!m_file || maxChars == 0) return false;
    while (piece.size() < maxChars) {
        int c = std::getc(m_file.get());
        if (c == EOF) break;
        piece.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !piece.empty();
}

std::string_view LineText(const std::string& piece) {
    std::string_view text(piece);
    return text.substr(0, text.find('\0'));
}

}  // namespace config
