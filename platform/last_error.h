// The error number of the last failed library or file service call.
#pragma once

#include <cstdint>

namespace platform {

// Error numbers of these services, errno-style.
inline constexpr uint32_t kErrorFileNotFound = 2;    // ENOENT
inline constexpr uint32_t kErrorBadFormat = 8;       // ENOEXEC: not a loadable library
inline constexpr uint32_t kErrorInvalidHandle = 22;  // EINVAL

// Returns the error number of the last failed library or file service call
// of this thread (0 when none failed yet).
uint32_t LastError();

// Records the error number that LastError returns.
void SetLastError(uint32_t code);

}  // namespace platform
