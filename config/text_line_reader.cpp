#include "config/text_line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace config {

int CTextLineReader::Open(const std::string& path) {
    m_file.reset();
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno != 0 ? errno : ENOENT;
    // Only a regular file holds text that ends: a folder holds none, a FIFO
    // could wait forever and a device such as /dev/zero never ends.
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int cause = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return cause;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_file.reset(fdopen(fd, "r"));
    if (!m_file) {
        const int cause = errno != 0 ? errno : EIO;
        ::close(fd);
        return cause;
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
