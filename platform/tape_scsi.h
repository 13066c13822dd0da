// A Linux SCSI tape drive (the st driver's non-rewinding device /dev/nstN),
// driven through the magnetic-tape ioctls.
//
// Limits of this kind: setmark reporting cannot be switched on the drive (the
// st driver reports setmarks in its status when the drive supports them), so
// on a drive without setmarks (LTO, for one) spacing over filemarks does not
// stop at a backup's closing setmark; the remaining capacity is not known, so
// a file's size is not checked against it.
#pragma once

#include <memory>
#include <string>

#include "platform/tape_device.h"

namespace platform {

class ScsiTapeDevice final : public TapeDevice {
  public:
    // Opens the device for reading and writing; returns it, or null with error set.
    static std::unique_ptr<ScsiTapeDevice> Open(const std::string& path, uint32_t& error);
    ~ScsiTapeDevice() override;
    ScsiTapeDevice(const ScsiTapeDevice&) = delete;
    ScsiTapeDevice& operator=(const ScsiTapeDevice&) = delete;

    [[nodiscard]] uint32_t Prepare(TapePrepareOp op, bool immediate) override;
    [[nodiscard]] uint32_t GetStatus() override;
    [[nodiscard]] uint32_t GetMediaInfo(TapeMediaInfo& info) override;
    [[nodiscard]] uint32_t SetMediaBlockSize(uint32_t blockSize) override;
    [[nodiscard]] uint32_t GetDriveInfo(TapeDriveInfo& info) override;
    [[nodiscard]] uint32_t SetDriveInfo(const TapeDriveSettings& settings) override;
    [[nodiscard]] uint32_t SetPosition(TapePositionMethod method, uint32_t partition,
                                       uint64_t offset, bool immediate) override;
    [[nodiscard]] uint32_t GetPosition(uint64_t& absoluteBlock) override;
    [[nodiscard]] uint32_t Read(std::span<char> buffer, uint32_t& bytesRead) override;

    // Returns the tape code for an errno value of the st driver.
    static uint32_t CodeFromErrno(int err);

  private:
    explicit ScsiTapeDevice(int fd) : m_fd(fd) {}
    [[nodiscard]] uint32_t Operation(short op, long count, bool motion = false);
    // Returns the mark or end the drive status shows, or fallback.
    uint32_t CodeFromStatus(uint32_t fallback);

    int m_fd;
    bool m_bReportSetmarks = false;
};

}  // namespace platform
