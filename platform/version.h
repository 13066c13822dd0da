// The platform's version record.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The platform's version record. platformId 0 = Win32s, 1 = 9x family,
// 2 = NT family.
struct VersionInfo {
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    uint32_t platformId;
};

inline constexpr uint32_t kPlatformWin32s = 0;
inline constexpr uint32_t kPlatform9x = 1;
inline constexpr uint32_t kPlatformNt = 2;

// Returns this system's version: the kernel release numbers (major at least
// 4) in the NT family; nullopt when the system does not tell.
std::optional<VersionInfo> GetVersionInfo();

// Returns the version record of a kernel release text such as "6.1.0-18-amd64":
// its first three numbers (0 where one is missing), major at least 4, NT family.
VersionInfo VersionFromRelease(std::string_view release);

}  // namespace platform
