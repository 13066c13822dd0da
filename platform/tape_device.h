// The tape interface: a tape drive opened by its device name, driven with
// the platform's tape operations (prepare, status, media and drive
// information, positioning, block reads). Two kinds stand behind it: a Linux
// SCSI tape (/dev/nstN) and a tape image file in the SIMH .tap format.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Result codes of the tape operations (0 is success).
inline constexpr uint32_t kTapeOk = 0;
inline constexpr uint32_t kTapeFileNotFound = 2;  // no such device or image
inline constexpr uint32_t kTapeAccessDenied = 5;
inline constexpr uint32_t kTapeInvalidData = 13;       // a block outside the tape layout
inline constexpr uint32_t kTapeDataError = 23;         // unreadable or truncated medium
inline constexpr uint32_t kTapeSharingViolation = 32;  // the drive is held by someone else
inline constexpr uint32_t kTapeNotSupported = 50;
inline constexpr uint32_t kTapeInvalidParameter = 87;
inline constexpr uint32_t kTapeMoreData = 234;  // the block is larger than the buffer
inline constexpr uint32_t kTapeEndOfMedia = 1100;
inline constexpr uint32_t kTapeFilemarkDetected = 1101;
inline constexpr uint32_t kTapeBeginningOfMedia = 1102;
inline constexpr uint32_t kTapeSetmarkDetected = 1103;
inline constexpr uint32_t kTapeNoDataDetected = 1104;
inline constexpr uint32_t kTapeInvalidBlockLength = 1106;
inline constexpr uint32_t kTapeIoDevice = 1117;
inline constexpr uint32_t kTapeMediaChanged = 1110;  // transient
inline constexpr uint32_t kTapeBusReset = 1111;      // transient
inline constexpr uint32_t kTapeNoMediaInDrive = 1112;

// Low feature flags of a drive.
inline constexpr uint32_t TAPE_DRIVE_FIXED = 0x00000001;
inline constexpr uint32_t TAPE_DRIVE_ECC = 0x00000002;
inline constexpr uint32_t TAPE_DRIVE_COMPRESSION = 0x00000004;
inline constexpr uint32_t TAPE_DRIVE_PADDING = 0x00000008;
inline constexpr uint32_t TAPE_DRIVE_REPORT_SMKS = 0x00000010;
inline constexpr uint32_t TAPE_DRIVE_VARIABLE_BLOCK = 0x00000800;
inline constexpr uint32_t TAPE_DRIVE_GET_ABSOLUTE_BLK = 0x00100000;
inline constexpr uint32_t TAPE_DRIVE_SET_EOT_WZ_SIZE = 0x00400000;

// High feature flags of a drive.
inline constexpr uint32_t TAPE_DRIVE_LOAD_UNLOAD = 0x00000001;
inline constexpr uint32_t TAPE_DRIVE_REWIND_IMMEDIATE = 0x00000008;
inline constexpr uint32_t TAPE_DRIVE_SET_BLOCK_SIZE = 0x00000010;
inline constexpr uint32_t TAPE_DRIVE_LOAD_UNLD_IMMED = 0x00000020;
inline constexpr uint32_t TAPE_DRIVE_SET_REPORT_SMKS = 0x00000800;
inline constexpr uint32_t TAPE_DRIVE_ABSOLUTE_BLK = 0x00001000;
inline constexpr uint32_t TAPE_DRIVE_ABS_BLK_IMMED = 0x00002000;
inline constexpr uint32_t TAPE_DRIVE_END_OF_DATA = 0x00010000;
inline constexpr uint32_t TAPE_DRIVE_FILEMARKS = 0x00040000;
inline constexpr uint32_t TAPE_DRIVE_SETMARKS = 0x00100000;
inline constexpr uint32_t TAPE_DRIVE_SPACE_IMMEDIATE = 0x00800000;

enum class TapePrepareOp { kLoad, kUnload };

enum class TapePositionMethod {
    kRewind,          // to the beginning of the medium
    kAbsoluteBlock,   // to absolute block `offset` (data blocks and marks counted)
    kSpaceFilemarks,  // forward over `offset` filemarks
    kSpaceSetmarks,   // forward over `offset` setmarks
};

// What the medium in the drive reports.
struct TapeMediaInfo {
    uint64_t capacity = 0;   // bytes
    uint64_t remaining = 0;  // bytes from the current position to the end
    uint32_t blockSize = 0;  // 0: variable-size blocks
    uint32_t partitionCount = 1;
    bool writeProtected = false;
};

// What the drive reports about itself.
struct TapeDriveInfo {
    bool ecc = false;
    bool compression = false;
    bool dataPadding = false;
    bool reportSetmarks = false;
    uint32_t defaultBlockSize = 512;
    uint32_t maximumBlockSize = 0;
    uint32_t minimumBlockSize = 0;
    uint32_t featuresLow = 0;
    uint32_t featuresHigh = 0;
    uint32_t eotWarningZoneSize = 0;
};

// The drive settings that can be changed.
struct TapeDriveSettings {
    bool ecc = false;
    bool compression = false;
    bool dataPadding = false;
    bool reportSetmarks = false;
    uint32_t eotWarningZoneSize = 0;
};

// One open tape drive, held exclusively until destroyed. Every operation
// returns kTapeOk or one of the codes above (a read over a filemark or a
// setmark reports it and leaves the tape just past the mark). "immediate"
// asks the drive to return before the motion ends; the devices here always
// finish first, which is what a caller waiting for the result sees anyway.
class TapeDevice {
  public:
    virtual ~TapeDevice() = default;

    // Loads (and rewinds) or unloads the tape; returns the result code.
    [[nodiscard]] virtual uint32_t Prepare(TapePrepareOp op, bool immediate) = 0;
    // Returns the drive's readiness: 0, or why it is not ready.
    [[nodiscard]] virtual uint32_t GetStatus() = 0;
    // Fills info with the medium's parameters; returns the result code.
    [[nodiscard]] virtual uint32_t GetMediaInfo(TapeMediaInfo& info) = 0;
    // Sets the medium's fixed block size (0: variable); returns the result code.
    [[nodiscard]] virtual uint32_t SetMediaBlockSize(uint32_t blockSize) = 0;
    // Fills info with the drive's parameters and features; returns the result code.
    [[nodiscard]] virtual uint32_t GetDriveInfo(TapeDriveInfo& info) = 0;
    // Changes the drive's settings; returns the result code.
    [[nodiscard]] virtual uint32_t SetDriveInfo(const TapeDriveSettings& settings) = 0;
    // Moves the tape; returns the result code (a mark met while spacing is
    // reported, an end of data as kTapeNoDataDetected).
    [[nodiscard]] virtual uint32_t SetPosition(TapePositionMethod method, uint32_t partition,
                                               uint64_t offset, bool immediate) = 0;
    // Stores the absolute block address of the current position; returns the result code.
    [[nodiscard]] virtual uint32_t GetPosition(uint64_t& absoluteBlock) = 0;
    // Reads the next block into buffer and stores its length in bytesRead;
    // returns the result code.
    [[nodiscard]] virtual uint32_t Read(std::span<char> buffer, uint32_t& bytesRead) = 0;
};

// Returns what a device name "\\.\TAPE" + N (any case, N decimal) stands for:
// the value of installation variable ZANTIR_TAPE + N when it has one (an
// image path or a device), otherwise "/dev/nst" + N; nullopt for any other name.
std::optional<std::string> ResolveTapeDeviceName(std::string_view deviceName);

// Opens the drive of a device name exclusively: a character device as a SCSI
// tape, anything else as a tape image. Returns the device, or null with
// error set to the reason (kTapeFileNotFound for an unknown name).
std::unique_ptr<TapeDevice> OpenTapeDevice(std::string_view deviceName, uint32_t& error);

}  // namespace platform
