// Reading the files a backup saves, and copying a file so that the target
// appears only when it is complete.
#pragma once

#include <string>

#include "zanbackup/backup_error.h"
#include "zanchecksum/saved_sum.h"

namespace zantir::backup {

// A file open for reading for the length of a scope.
class InputFile {
  public:
    // Opens path for reading; Fd() is -1 (errno set) when it does not open.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    // Returns the descriptor, -1 when the file did not open.
    int Fd() const { return m_fd; }

  private:
    int m_fd;
};

// Copies from to a temporary file beside to, taking every byte copied into
// sum, flushes it to disk and renames it over to; returns success or why not
// (no temporary file is left).
ErrorStack CopyFileSummed(const std::string& from, const std::string& to, zantir::SavedSum& sum);

// Returns the text of errno value err.
std::string ErrnoText(int err);

}  // namespace zantir::backup
