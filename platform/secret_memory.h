// Keeping a secret held in memory out of core files and away from other
// processes of the same user: the process is not dumpable while one is held,
// and the pages that hold it are left out of any dump.
#pragma once

#include <span>

namespace platform {

// Marks the process not dumpable (no core file, no ptrace attach by the same
// user) until as many ReleaseSecret calls have followed.
void HoldSecret();
// Ends one HoldSecret; after the last the process is dumpable again when it
// was before the first.
void ReleaseSecret();
// Returns true while the process is not dumpable.
bool IsNotDumpable();
// Leaves the memory pages that hold bytes out of core dumps (best effort).
void ExcludeFromDumps(std::span<const char> bytes);

}  // namespace platform
