// Test builds only: chosen files behave as if they lay on a file system with
// little room left. The file named by ZANTIR_TEST_WRITE_FAULTS lists them,
// one "<bytes> <path>" a line: once a listed file has taken that many bytes
// more of the disk (pages that were holes), a write that would take more
// fails with ENOSPC. The list is read again whenever it changes, so a test
// can give the room back; a file not listed, or a build without the hook
// (ZANTIR_TEST_HOOKS unset, as in release builds), writes normally. A line
// "sync <path>" makes every sync of that file fail with EIO, as a disk that
// lost what it was given does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zantir {

#if ZANTIR_TEST_HOOKS
// Returns 0 when size bytes may be written at offset of the open file fd,
// else the error the write gets.
int InjectedWriteFault(int fd, uint64_t offset, size_t size);
// Returns 0 when the open file fd may be synced, else the error the sync gets.
int InjectedSyncFault(int fd);
#else
inline int InjectedWriteFault(int, uint64_t, size_t) { return 0; }
inline int InjectedSyncFault(int) { return 0; }
#endif

}  // namespace zantir
