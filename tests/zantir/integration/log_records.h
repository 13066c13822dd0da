// Where the records of an online log file are, read the way a test damages
// them: the file's header block, then records of a 24-byte header (length
// first, little-endian) and a payload of that length.
#pragma once

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zantir::testing {

inline constexpr size_t kLogHeaderBytes = 4096;
inline constexpr size_t kRecordHeaderBytes = 24;

// Returns the bytes of a file (empty when it cannot be read).
inline std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Returns the payload length of the record at pos, 0 when none starts there.
inline size_t RecordLength(const std::vector<char>& log, size_t pos) {
    if (pos + kRecordHeaderBytes > log.size()) return 0;
    size_t len = 0;
    for (int i = 3; i >= 0; --i)
        len = (len << 8) | static_cast<unsigned char>(log[pos + static_cast<size_t>(i)]);
    return pos + kRecordHeaderBytes + len <= log.size() ? len : 0;
}

// Returns where each record of a log starts, up to the first zero length.
inline std::vector<size_t> RecordStarts(const std::vector<char>& log) {
    std::vector<size_t> starts;
    for (size_t pos = kLogHeaderBytes; size_t len = RecordLength(log, pos);
         pos += kRecordHeaderBytes + len)
        starts.push_back(pos);
    return starts;
}

// Returns the offset just past the last record.
inline size_t RecordsEnd(const std::vector<char>& log) {
    std::vector<size_t> starts = RecordStarts(log);
    return starts.empty() ? kLogHeaderBytes
                          : starts.back() + kRecordHeaderBytes + RecordLength(log, starts.back());
}

}  // namespace zantir::testing
