#include "atomic_copy.h"

#include <cerrno>
#include <cstring>

#include "zancommon/atomic_file.h"

namespace zantir::backup {
namespace {

// Backup copies are readable by their owner alone.
constexpr unsigned kCopyMode = 0600;

}  // namespace

std::string ErrnoText(int err) { return std::strerror(err); }

BackupStatus CopyFileAtomic(const std::string& from, const std::string& to) {
    if (const int rc = common::ReplaceFileWithCopy(from, to, kCopyMode)) {
        if (rc == EINVAL || rc == EISDIR)
            return BackupStatus::Error("'" + from + "' is not a regular file");
        return BackupStatus::Error("cannot copy '" + from + "' to '" + to + "': " + ErrnoText(rc));
    }
    return BackupStatus::Ok();
}

}  // namespace zantir::backup
