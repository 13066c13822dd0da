#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// Returns true when the path opens for reading (and is not a folder); the
// file is closed at once. A plain file that the process's user owns and may
// read is known to open from one look at it, without opening it (the user
// is the effective user the process had at its first test).
bool FileExists(const std::string& path);

// Returns the file's length in bytes without needing read access, or nullopt
// when there is no such file (or it is a folder).
std::optional<uint64_t> FileLength(const std::string& path);
// Returns the time the file at path was last written, nullopt when it cannot be read.
std::optional<std::time_t> FileModifiedTime(const std::string& path);

// Copies from over to, replacing an existing target all at once: the copy is
// written beside the target, flushed and renamed over it only when complete.
// Where the disk has no room for the copy beside an existing target, the
// target is truncated and written over instead, when the disk can hold the
// copy in its place (see AtomicFileWriter). Returns 0, or an errno value
// (EINVAL for a source that is no plain file); on failure the target is
// exactly as it was, unless it failed while written in place, and no
// temporary file is left.
[[nodiscard]] int CopyFileReplace(const std::string& from, const std::string& to);

// Told, while a copy runs, how many bytes of the file have been copied so far.
using CopyProgress = std::function<void(uint64_t bytesDone)>;

// As CopyFileReplace, calling progress (when set) after every piece copied,
// at most 1 MiB apart, the last call with the whole length (none for an empty
// file). Returns 0 or an errno value.
[[nodiscard]] int CopyFileReplace(const std::string& from, const std::string& to,
                                  const CopyProgress& progress);

// Returns the platform's error code for an errno value of a file service, in
// the number space the tape operations share: 2 not found, 3 no such folder,
// 5 access denied, 19 write-protected, 112 disk full, 1117 any other I/O error.
uint32_t FileErrorCode(int errnoValue);

}  // namespace platform
