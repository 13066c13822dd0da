/*
 * Turns tape requests into ioctls and reads on one open descriptor, and turns their failures into
 * the kTape codes. Commands that move or set the tape go through Operation, which translates errno
 * and, for a motion, asks the drive status for the reason it stopped. Read uses that same status
 * lookup when it gets no bytes. The status and position queries call ioctl themselves, and the
 * drive description is answered from constants and one stored flag.
 */
#include "platform/tape_scsi.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mtio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>

namespace platform {

uint32_t ScsiTapeDevice::CodeFromErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
        case ENOTDIR:
            return kTapeFileNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return kTapeAccessDenied;
        case EBUSY:
            return kTapeSharingViolation;
        case ENOMEDIUM:
            return kTapeNoMediaInDrive;
        case ENOSPC:
            return kTapeEndOfMedia;
        case ENOMEM:  // the block is larger than the buffer
            return kTapeMoreData;
        case EINVAL:
            return kTapeInvalidParameter;
        case ENOTTY:
        case ENOSYS:
        case EOPNOTSUPP:
            return kTapeNotSupported;
        // EIO ends here. The st driver gives it for many conditions, a motion stopped by a mark
        // among them, which is why CodeFromStatus refines it.
        default:
            return kTapeIoDevice;
    }
}

std::unique_ptr<ScsiTapeDevice> ScsiTapeDevice::Open(const std::string& path, uint32_t& error) {
    // The st driver lets one process hold a drive at a time.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = CodeFromErrno(errno);
        return nullptr;
    }
    error = kTapeOk;
    return std::unique_ptr<ScsiTapeDevice>(new ScsiTapeDevice(fd));
}

ScsiTapeDevice::~ScsiTapeDevice() { close(m_fd); }

uint32_t ScsiTapeDevice::Operation(short op, long count, bool motion) {
    // mt_count is an int, so a count outside 0 to INT_MAX is refused here rather than changed by
    // the cast below.
    if (count < 0 || count > INT_MAX) return kTapeInvalidParameter;
    mtop command{};
    command.mt_op = op;
    command.mt_count = static_cast<int>(count);
    if (ioctl(m_fd, MTIOCTOP, &command) == 0) return kTapeOk;
    // errno is translated before CodeFromStatus runs, because its own ioctl may overwrite it.
    const uint32_t code = CodeFromErrno(errno);
    // A motion stopped by a mark or the end of the data says so in the status.
    return motion ? CodeFromStatus(code) : code;
}

// The order of the tests decides when several bits are set: a setmark or the end of data wins over
// a filemark. The fallback is returned when the status cannot be read or shows none of these.
uint32_t ScsiTapeDevice::CodeFromStatus(uint32_t fallback) {
    mtget status{};
    if (ioctl(m_fd, MTIOCGET, &status) != 0) return fallback;
    if (GMT_DR_OPEN(status.mt_gstat)) return kTapeNoMediaInDrive;
    if (GMT_SM(status.mt_gstat)) return kTapeSetmarkDetected;
    if (GMT_EOD(status.mt_gstat)) return kTapeNoDataDetected;
    if (GMT_EOT(status.mt_gstat)) return kTapeEndOfMedia;
    if (GMT_EOF(status.mt_gstat)) return kTapeFilemarkDetected;
    return fallback;
}

uint32_t ScsiTapeDevice::Prepare(TapePrepareOp op, bool) {
    if (op == TapePrepareOp::kUnload) return Operation(MTUNLOAD, 1);
    // A drive that does not support the load command is still rewound; any other load failure ends
    // the call before the tape moves.
    if (const uint32_t rc = Operation(MTLOAD, 1); rc != kTapeOk && rc != kTapeNotSupported)
        return rc;
    return Operation(MTREW, 1);
}

uint32_t ScsiTapeDevice::GetStatus() {
    mtget status{};
    if (ioctl(m_fd, MTIOCGET, &status) != 0) return CodeFromErrno(errno);
    if (GMT_DR_OPEN(status.mt_gstat) || !GMT_ONLINE(status.mt_gstat)) return kTapeNoMediaInDrive;
    return kTapeOk;
}

uint32_t ScsiTapeDevice::GetMediaInfo(TapeMediaInfo& info) {
    mtget status{};
    if (ioctl(m_fd, MTIOCGET, &status) != 0) return CodeFromErrno(errno);
    info = TapeMediaInfo{};
    // The driver does not tell the capacity; nothing is refused for its sake.
    info.capacity = std::numeric_limits<uint64_t>::max();
    info.remaining = std::numeric_limits<uint64_t>::max();
    // The low 24 bits of mt_dsreg hold the block size and the top 8 the density: 0x45000400 gives
    // 1024. A size of 0 means variable-size blocks.
    info.blockSize =
        static_cast<uint32_t>((status.mt_dsreg & MT_ST_BLKSIZE_MASK) >> MT_ST_BLKSIZE_SHIFT);
    info.writeProtected = GMT_WR_PROT(status.mt_gstat) != 0;
    return kTapeOk;
}

uint32_t ScsiTapeDevice::SetMediaBlockSize(uint32_t blockSize) {
    return Operation(MTSETBLK, blockSize);
}

uint32_t ScsiTapeDevice::GetDriveInfo(TapeDriveInfo& info) {
    info = TapeDriveInfo{};
    // This is the value last given to SetDriveInfo, false until then; the drive is not asked.
    info.reportSetmarks = m_bReportSetmarks;
    info.featuresLow = TAPE_DRIVE_FIXED | TAPE_DRIVE_VARIABLE_BLOCK | TAPE_DRIVE_REPORT_SMKS |
                       TAPE_DRIVE_GET_ABSOLUTE_BLK;
    info.featuresHigh = TAPE_DRIVE_LOAD_UNLOAD | TAPE_DRIVE_SET_BLOCK_SIZE |
                        TAPE_DRIVE_SET_REPORT_SMKS | TAPE_DRIVE_ABSOLUTE_BLK |
                        TAPE_DRIVE_END_OF_DATA | TAPE_DRIVE_FILEMARKS | TAPE_DRIVE_SETMARKS;
    return kTapeOk;
}

uint32_t ScsiTapeDevice::SetDriveInfo(const TapeDriveSettings& settings) {
    // The st driver reports setmarks in its status on its own; nothing to send.
    m_bReportSetmarks = settings.reportSetmarks;
    return kTapeOk;
}

uint32_t ScsiTapeDevice::SetPosition(TapePositionMethod method, uint32_t partition, uint64_t offset,
                                     bool) {
    // Checked before the cast, so that the count fits both long and mt_count. The offset is
    // unsigned, so spacing only goes forward.
    if (offset > static_cast<uint64_t>(INT_MAX)) return kTapeInvalidParameter;
    const long count = static_cast<long>(offset);
    switch (method) {
        case TapePositionMethod::kRewind:
            return Operation(MTREW, 1);
        case TapePositionMethod::kAbsoluteBlock:
            if (partition > 1) return kTapeInvalidParameter;
            // Seeks and spacing pass motion as true, so a stop at a mark comes back as that mark's
            // code; a failed rewind keeps its errno code.
            return Operation(MTSEEK, count, true);
        case TapePositionMethod::kSpaceFilemarks:
            return count == 0 ? kTapeOk : Operation(MTFSF, count, true);
        case TapePositionMethod::kSpaceSetmarks:
            return count == 0 ? kTapeOk : Operation(MTFSS, count, true);
    }
    return kTapeInvalidParameter;
}

uint32_t ScsiTapeDevice::GetPosition(uint64_t& absoluteBlock) {
    mtpos position{};
    if (ioctl(m_fd, MTIOCPOS, &position) != 0) return CodeFromErrno(errno);
    absoluteBlock = static_cast<uint64_t>(position.mt_blkno);
    return kTapeOk;
}

uint32_t ScsiTapeDevice::Read(std::span<char> buffer, uint32_t& bytesRead) {
    bytesRead = 0;
    ssize_t n;
    do {
        n = read(m_fd, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    // A block shorter than the buffer is a success too; bytesRead tells its length.
    if (n > 0) {
        bytesRead = static_cast<uint32_t>(n);
        return kTapeOk;
    }
    // A read of nothing is a mark (or the end of the data); the status says which.
    if (n == 0) return CodeFromStatus(kTapeFilemarkDetected);
    // A mark or end shown in the status takes precedence over the errno code, which is worked out
    // before the status ioctl.
    return CodeFromStatus(CodeFromErrno(errno));
}

}  // namespace platform
