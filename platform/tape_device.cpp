/*
 * Turns a tape device name into a path and opens what lies there. The file type at that path, not
 * the name, decides between a SCSI tape and a tape image.
 */
#include "platform/tape_device.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/case_fold.h"
#include "platform/env.h"
#include "platform/install_vars.h"
#include "platform/tape_image.h"
#include "platform/tape_scsi.h"

namespace platform {
namespace {

constexpr std::string_view kTapePrefix = "\\\\.\\TAPE";
constexpr size_t kMaxDriveDigits = 4;

}  // namespace

std::optional<std::string> ResolveTapeDeviceName(std::string_view deviceName) {
    // The prefix alone is refused as well: at least one digit has to follow.
    if (deviceName.size() <= kTapePrefix.size() ||
        !EqualsNoCase(deviceName.substr(0, kTapePrefix.size()), kTapePrefix)) {
        return std::nullopt;
    }
    std::string_view digits = deviceName.substr(kTapePrefix.size());
    // Four digits keep the number at 9999 or below, so the sum below cannot overflow.
    if (digits.size() > kMaxDriveDigits) return std::nullopt;
    unsigned number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    // Going through the number drops leading zeros: TAPE007 means the same drive as TAPE7.
    const std::string n = std::to_string(number);
    if (auto configured = InstallVariable("ZANTIR_TAPE" + n); configured && !configured->empty()) {
        return *configured;
    }
    return "/dev/nst" + n;
}

std::unique_ptr<TapeDevice> OpenTapeDevice(std::string_view deviceName, uint32_t& error) {
    const auto path = ResolveTapeDeviceName(deviceName);
    if (!path) {
        error = kTapeFileNotFound;
        return nullptr;
    }
    struct stat st {};
    if (CurrentEnv().Stat(*path, st) != 0) {
        error = errno == EACCES ? kTapeAccessDenied : kTapeFileNotFound;
        return nullptr;
    }
    if (S_ISCHR(st.st_mode)) return ScsiTapeDevice::Open(*path, error);
    // Folders, pipes and sockets are reported like a missing device.
    if (!S_ISREG(st.st_mode)) {
        error = kTapeFileNotFound;
        return nullptr;
    }
    return TapeImageDevice::Open(*path, error);
}

}  // namespace platform
