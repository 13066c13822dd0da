// The length and CRC-32C of a whole file, read on several cores at once: one
// core sums more slowly than the page cache hands bytes out, so the file is
// cut into pieces that worker threads read and sum apart, each through its
// own descriptor (its own readahead) into a buffer that stays in its cache,
// and the pieces' sums are joined in order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "zanchecksum/saved_sum.h"

namespace zantir::backup {

// What one worker takes at a time: large enough for its readahead to run
// ahead, small enough that the workers finish close together.
inline constexpr uint64_t kSumPieceSize = 16u << 20;

// Told from the calling thread while a file is summed: the bytes summed so far
// and the file's length when the sum began.
using SumProgress = std::function<void(uint64_t done, uint64_t length)>;

// Sums the file at path to its end into sum; returns 0, or an errno value
// (EINVAL for anything but a plain file, ESTALE for a file that shrank or was
// replaced while it was read).
int SumFileInPieces(const std::string& path, zantir::SavedSum& sum,
                    const SumProgress& progress = {});

}  // namespace zantir::backup
