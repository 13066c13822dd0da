/*
 * Keeps one error number per thread until that thread records another.
 */
#include "platform/last_error.h"

namespace platform {
namespace {
thread_local uint32_t t_lastError = 0;
}

uint32_t LastError() { return t_lastError; }

void SetLastError(uint32_t code) { t_lastError = code; }

}  // namespace platform
