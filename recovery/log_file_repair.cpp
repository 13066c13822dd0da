// The repair of an online log file: another member of its group copied over
// it, one member per attempt; once none is left to try, media recovery.
#include <optional>
#include <string>

#include "platform/case_fold.h"
#include "recovery/journal.h"
#include "recovery/recovery_db.h"

namespace recovery {

bool CRecoveryDb::RepairLogFile(const std::string& file) {
    RememberedAttempt& attempt = State().logRepair;
    const std::size_t count = m_arrLogFiles.size();
    const bool again = platform::EqualsNoCase(file, attempt.file);
    if (again && attempt.index == count) return false;

    if (const std::optional<std::size_t> i = LogMemberToCopy(file, again ? attempt.index + 1 : 0)) {
        // A copy that fails shows at the next start, which names the file again
        // and takes the next member.
        if (CopySavedFile(m_arrLogFiles[*i], file)) JournalFileWritten(file);
        attempt = {file, *i};
        return true;
    }
    attempt = {file, count};
    return MediaRecovery(true);
}

std::optional<std::size_t> CRecoveryDb::LogMemberToCopy(const std::string& file,
                                                        std::size_t from) const {
    const std::size_t count = m_arrLogFiles.size();
    const auto groupOf = [this](std::size_t i) -> std::optional<uint32_t> {
        if (i < m_arrLogGroups.size()) return m_arrLogGroups[i];
        return std::nullopt;
    };
    std::optional<uint32_t> group;
    for (std::size_t i = 0; i < count && !group; ++i)
        if (platform::EqualsNoCase(m_arrLogFiles[i], file)) group = groupOf(i);
    for (std::size_t i = from; group && i < count; ++i) {
        const std::string& member = m_arrLogFiles[i];
        if (!platform::EqualsNoCase(member, file) && groupOf(i) == group && FileExists(member))
            return i;
    }
    return std::nullopt;
}

}  // namespace recovery
