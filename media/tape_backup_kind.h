// The kind of a backup on tape: the 32-bit number at offset 16 of its header block.
#pragma once

#include <cstdint>

namespace media {

enum TapeBackupKind : uint32_t {
    kFullBackup = 0,         // offline backup of the whole database
    kDataFileBackup = 1,     // backup of data files
    kControlFileBackup = 2,  // backup of control files
};

}  // namespace media
