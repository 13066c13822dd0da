// zanbackup verify: every saved copy of a folder's or a tape's backups read
// and checked against the length and checksum recorded when it was saved,
// without restoring anything.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zanbackup/backup_error.h"

namespace zantir::backup {

enum class CopyState { Ok, Damaged, Missing, NoChecksum };

// Returns "ok", "damaged", "missing" or "no checksum".
const char* CopyStateText(CopyState state);

// One saved copy as the verification found it.
struct VerifiedCopy {
    std::string backup;  // the catalog key (folder) or the date text (tape)
    std::string date;    // the backup's date text
    std::string file;    // the database file it is a copy of
    std::string copy;    // where the copy lies (folder), empty on tape
    CopyState state = CopyState::Ok;
    std::string why;  // what was wrong, for a copy that is not ok
};

struct VerifyReport {
    std::vector<VerifiedCopy> copies;
    // Returns how many copies are in state.
    size_t Count(CopyState state) const;
    // Returns true when no copy is damaged or missing.
    bool Good() const;
};

// Which backups to verify: all, or the one of a catalog key or a date text.
struct VerifySelection {
    std::string key;
    std::string date;
};

// Told while a copy is read: its database file, the bytes read and its length.
using VerifyProgress = std::function<void(const std::string& file, uint64_t done, uint64_t total)>;

// Reads every saved copy of the selected backups of folder's catalog into
// report; returns success, or why the catalog cannot be read.
ErrorStack VerifyFolder(const std::string& folder, const VerifySelection& selection,
                        VerifyReport& report, const VerifyProgress& progress = {});

// Reads every file of the selected backups on tape (an image path, or a
// name as zanbackup's --tape takes it) into report; returns success, or why
// the tape cannot be read as a backup tape.
ErrorStack VerifyTape(std::string_view tape, const VerifySelection& selection, VerifyReport& report,
                      const VerifyProgress& progress = {});

}  // namespace zantir::backup
