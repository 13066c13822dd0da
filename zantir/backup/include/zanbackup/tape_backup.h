// Writing one backup onto a tape: a header block with the system time and
// the kind, then each file as a header block (path, zero byte, 32-bit size)
// and its data blocks (size / B + 1, the last padded), a filemark between two
// files, and a setmark after the last.
#pragma once

#include <string_view>

#include "zanbackup/backup_error.h"
#include "zanbackup/backup_set.h"

namespace zantir::backup {

// Appends the backup to the tape named by tape ("\\.\TAPE" + N, an image
// path or a device); blockSize 0 keeps the tape's own. On failure an image
// is left as it was. Returns success or why not.
ErrorStack WriteTapeBackup(std::string_view tape, uint32_t blockSize, const BackupSet& set);

}  // namespace zantir::backup
