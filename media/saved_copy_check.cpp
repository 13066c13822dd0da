/*
 * Puts saved copies back, either over the target at once or staged beside it, checked against the
 * sum that the catalog in the copy's own folder records. Both ways look up that record first and
 * hand it on, empty or not, so a missing record never stops a copy.
 */
#include "media/saved_copy_check.h"

#include <array>

#include "platform/profile.h"

namespace media {
std::optional<platform::ExpectedContent> RecordedContent(const std::string& savedCopy) {
    const size_t slash = savedCopy.rfind('/');
    // For "/bk/a.dbf" the catalog is "/bk/vsbackup.ini" and the key "a.dbf"; a path without a
    // folder or file name has no record.
    if (slash == std::string::npos || slash + 1 == savedCopy.size()) return std::nullopt;
    const std::string catalog = savedCopy.substr(0, slash) + "/vsbackup.ini";
    std::array<char, 80> buffer{};
    const size_t n = platform::GetProfileString(zantir::kChecksumSection,
                                                savedCopy.substr(slash + 1), "", buffer, catalog);
    return zantir::ParseCatalogSum(std::string_view(buffer.data(), n));
}

SavedCopyResult RestoreSavedCopy(const std::string& savedCopy, const std::string& target,
                                 const platform::CopyProgress& progress) {
    const std::optional<platform::ExpectedContent> expected = RecordedContent(savedCopy);
    return {platform::CopyFileReplace(savedCopy, target, progress, expected), expected.has_value()};
}

SavedCopyResult StageSavedCopy(const std::string& savedCopy, const std::string& target,
                               platform::StagedFiles& staged,
                               const platform::CopyProgress& progress) {
    const std::optional<platform::ExpectedContent> expected = RecordedContent(savedCopy);
    std::unique_ptr<platform::AtomicFileWriter> writer;
    const int rc = platform::StageFileCopy(savedCopy, target, progress, expected, writer);
    // Only a successful copy joins the set; otherwise the writer stays local and ends here.
    if (rc == 0) staged.Add(std::move(writer));
    return {rc, expected.has_value()};
}

}  // namespace media
