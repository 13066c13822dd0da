// The kind of a backup on tape: the 32-bit number at offset 16 of its header block.
#pragma once

#include <cstdint>

namespace media {

enum TapeBackupKind : uint32_t {
    KindFull = 0,         // offline backup of the whole database
    KindDataFile = 1,     // backup of data files
    KindControlFile = 2,  // backup of control files
};

}  // namespace media
