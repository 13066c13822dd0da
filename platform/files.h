// Files: whether they are there, their lengths and times, copies that replace or check, appends.
#pragma once

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zanchecksum/saved_sum.h"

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

// What a copy's source must hold: its length and the CRC-32C of its bytes.
using ExpectedContent = zantir::SavedSum;

// The errno value of a checked copy whose source is not what was expected.
inline constexpr int kCopyContentDiffers = EBADMSG;

// As CopyFileReplace with progress, and when expected is given a checked copy:
// the bytes are checksummed as they pass, and the target is replaced only
// when the source's length and checksum are the expected ones; otherwise
// kCopyContentDiffers and the target is as it was (a target written in place
// on a full disk is not written over unless the source was read whole and
// found right first). Returns 0 or an errno value.
[[nodiscard]] int CopyFileReplace(const std::string& from, const std::string& to,
                                  const CopyProgress& progress,
                                  const std::optional<ExpectedContent>& expected);

class AtomicFileWriter;

// As CopyFileReplace with progress and expected, but the copy is left flushed
// beside its target in staged, which replaces the target at its Commit (see
// StagedFiles); never written in place, so that a disk without room fails
// with ENOSPC or EDQUOT. Returns 0 or an errno value (nothing then staged).
[[nodiscard]] int StageFileCopy(const std::string& from, const std::string& to,
                                const CopyProgress& progress,
                                const std::optional<ExpectedContent>& expected,
                                std::unique_ptr<AtomicFileWriter>& staged);

// Returns 0 when the file at path holds exactly expected's length and
// checksum, kCopyContentDiffers when it does not, or the errno value of a
// failed read; calls progress (when set) as for a copy.
[[nodiscard]] int CheckFileContent(const std::string& path, const ExpectedContent& expected,
                                   const CopyProgress& progress = CopyProgress());

// Returns 0 with sum set to the length and CRC-32C of the file at path, or the
// errno value of a failed open or read.
[[nodiscard]] int ReadFileContent(const std::string& path, ExpectedContent& sum);

// Returns 0 when CopyFileReplace could put a new file at path (its folder
// takes a new file beside it and a file already there opens for writing),
// or the errno value of why not (EPERM for an immutable file, EROFS, EACCES,
// EISDIR...). A full disk is no refusal: the copy then writes in place.
// Nothing at path is changed.
[[nodiscard]] int CheckReplaceable(const std::string& path);

// Appends text to the file at path in one write, making the file (readable and
// writable by its owner only) when it is missing; returns 0 or an errno value
// (ENOSPC for a full disk; a short write counts as that).
[[nodiscard]] int AppendToFile(const std::string& path, std::string_view text);

// Reads the first bytes of the file into buffer; returns 0 with got set to
// the bytes read (fewer at the file's end), or an errno value.
[[nodiscard]] int ReadFileStart(const std::string& path, std::span<char> buffer, size_t& got);

// Returns the platform's error code for an errno value of a file service, in
// the number space the tape operations share: 2 not found, 3 no such folder,
// 5 access denied, 19 write-protected, 112 disk full, 1392 a checked copy
// whose source is not what was saved, 1117 any other I/O error.
uint32_t FileErrorCode(int errnoValue);

}  // namespace platform
