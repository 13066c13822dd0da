#include "platform/secret_memory.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
int g_nHeld = 0;
int g_nDumpableBefore = 1;

}  // namespace

void HoldSecret() {
    std::lock_guard lock(g_mutex);
    if (g_nHeld++ == 0) {
        g_nDumpableBefore = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);  // refused only on kernels without it
    }
}

void ReleaseSecret() {
    std::lock_guard lock(g_mutex);
    if (g_nHeld == 0 || --g_nHeld > 0) return;
    if (g_nDumpableBefore == 1) (void)prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
}

bool IsNotDumpable() { return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0; }

void ExcludeFromDumps(std::span<const char> bytes) {
    if (bytes.empty()) return;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) return;
    const auto size = static_cast<uintptr_t>(page);
    const auto first = reinterpret_cast<uintptr_t>(bytes.data()) & ~(size - 1);
    const auto end =
        (reinterpret_cast<uintptr_t>(bytes.data()) + bytes.size() + size - 1) & ~(size - 1);
    // The pages may hold other data too: that is left out of a dump as well.
    (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTDUMP);
}

}  // namespace platform
