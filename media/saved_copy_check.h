// The checksums of a folder backup's saved copies, as zanbackup records them
// in section CHECKSUMS of the catalog (zanchecksum/saved_sum.h), which the
// catalog reader never looks at, and a saved copy put back with its check.
// Catalogs written before hold no such section.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/staged_files.h"

namespace media {

// Returns what the catalog of the folder holding savedCopy records for it;
// nullopt when it records nothing readable (a backup written before checksums).
std::optional<platform::ExpectedContent> RecordedContent(const std::string& savedCopy);

// What putting a saved copy back came to.
struct SavedCopyResult {
    int error = 0;         // 0 or an errno value; platform::kCopyContentDiffers: damaged
    bool checked = false;  // the copy had a recorded checksum (and was checked against it)
    // Returns true when the copy differs from what was saved (nothing was written).
    bool Damaged() const { return error == platform::kCopyContentDiffers; }
};

// Copies savedCopy over target as platform::CopyFileReplace does, checked
// against what the catalog records for it when it records something; returns
// the outcome.
[[nodiscard]] SavedCopyResult RestoreSavedCopy(
    const std::string& savedCopy, const std::string& target,
    const platform::CopyProgress& progress = platform::CopyProgress());

// As RestoreSavedCopy, but the checked copy is left beside target in staged,
// to replace it when staged is committed; returns the outcome (ENOSPC or
// EDQUOT for a disk without room for it: nothing is ever written in place).
[[nodiscard]] SavedCopyResult StageSavedCopy(
    const std::string& savedCopy, const std::string& target, platform::StagedFiles& staged,
    const platform::CopyProgress& progress = platform::CopyProgress());

}  // namespace media
