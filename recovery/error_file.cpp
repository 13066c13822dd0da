// Which file a database error is about: the name the error text quotes,
// looked up in the database's three file lists.
#include <algorithm>

#include "platform/case_fold.h"
#include "platform/expand_install_vars.h"
#include "recovery/recovery_db.h"

namespace recovery {
namespace {

// Returns true when name equals an element of list without regard to case.
bool InList(const std::vector<std::string>& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& entry) {
        return platform::EqualsNoCase(entry, name);
    });
}

}  // namespace

std::string CRecoveryDb::FileNameFromError(std::string_view text) const {
    const std::size_t open = text.find('\'');
    if (open == std::string_view::npos) return {};
    const std::size_t close = text.find('\'', open + 1);
    if (close == std::string_view::npos) return {};
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const std::optional<std::string> expanded = platform::ExpandInstallVars(name, 256);
    return expanded ? *expanded : std::string(name);
}

bool CRecoveryDb::IsDataFile(std::string_view name) const { return InList(m_arrDataFiles, name); }

bool CRecoveryDb::IsLogFile(std::string_view name) const { return InList(m_arrLogFiles, name); }

bool CRecoveryDb::IsControlFile(std::string_view name) const { return InList(m_arrCtlFiles, name); }

}  // namespace recovery
