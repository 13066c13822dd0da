// Where a tape backup is written: a SIMH .tap tape image (data records,
// tape marks as filemarks, the class-7 marker word 0x704B4D53 as setmark) or
// a Linux SCSI tape device. A new tape gets the label block and the setmark
// after it; an existing one is checked for the label and appended to.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zanbackup/backup_error.h"

namespace zantir::backup {

inline constexpr uint32_t kTapeImageSetmarkWord = 0x704B4D53;
inline constexpr std::string_view kTapeLabelText = "ZANTIR_TAPE";
inline constexpr uint32_t kDefaultTapeBlockSize = 512;

class TapeSink {
  public:
    virtual ~TapeSink() = default;
    // Returns the tape's block size B.
    virtual uint32_t BlockSize() const = 0;
    // Writes one block of exactly B bytes; returns success or why not.
    virtual ErrorStack WriteBlock(std::span<const char> block) = 0;
    // Writes a filemark; returns success or why not.
    virtual ErrorStack WriteFilemark() = 0;
    // Writes a setmark; returns success or why not.
    virtual ErrorStack WriteSetmark() = 0;
    // Makes everything written durable; returns success or why not.
    virtual ErrorStack Commit() = 0;
    // Takes back what was written since the tape was opened, where the medium allows it.
    virtual void Rollback() = 0;
};

// Returns what a tape name stands for: "\\.\TAPE" + N (any case) names the
// value of ZANTIR_TAPE + N, else /dev/nst + N; any other text is a path.
std::string ResolveTapeName(std::string_view name);

// Returns the settings value ("TAPE" + N) that names the tape: from a
// "\\.\TAPE" + N name, or the N whose ZANTIR_TAPE + N is this path;
// nullopt when no drive number names it.
std::optional<std::string> SettingsTapeName(std::string_view name);

// Opens the tape for appending one backup; blockSize 0 takes the tape's own
// (or 512 for a new tape). Returns the sink, or null with status set.
std::unique_ptr<TapeSink> OpenTapeSink(std::string_view name, uint32_t blockSize,
                                       ErrorStack& status);

}  // namespace zantir::backup
