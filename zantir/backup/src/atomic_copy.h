// Copying a file so that the target appears only when it is complete.
#pragma once

#include <cstdint>
#include <string>

#include "zanbackup/backup_status.h"

namespace zantir::backup {

// What a saved copy holds: its length and the CRC-32C of its bytes.
struct SavedSum {
    uint64_t length = 0;
    uint32_t crc32c = 0;
};

// Copies from to a temporary file beside to, taking every byte copied into
// sum, flushes it to disk and renames it over to; returns success or why not
// (no temporary file is left).
BackupStatus CopyFileSummed(const std::string& from, const std::string& to, SavedSum& sum);

// Returns sum as the catalog's section CHECKSUMS writes it: "CRC32C" and the
// checksum in eight hexadecimal digits and the length.
std::string ChecksumValue(const SavedSum& sum);

// Returns the text of errno value err.
std::string ErrnoText(int err);

}  // namespace zantir::backup
