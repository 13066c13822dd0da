// Which file a database error is about: the name the error text quotes,
// looked up in the database's three file lists.
#include <algorithm>
#include <optional>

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

// Returns the first name text quotes, its doubled quotes undone, as the
// instance writes a name with a quote in it; nullopt when no quote closes it.
std::optional<std::string> FirstQuotedName(std::string_view text) {
    const std::size_t open = text.find('\'');
    if (open == std::string_view::npos) return std::nullopt;
    std::string name;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] != '\'') {
            name += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\'') {
            name += '\'';
            ++i;
            continue;
        }
        return name;
    }
    return std::nullopt;
}

}  // namespace

std::string CRecoveryDb::FileNameFromError(std::string_view text) const {
    const std::optional<std::string> name = FirstQuotedName(text);
    if (!name) return {};
    const std::optional<std::string> expanded = platform::ExpandInstallVars(*name, 256);
    return expanded ? *expanded : *name;
}

bool CRecoveryDb::IsDataFile(std::string_view name) const { return InList(m_arrDataFiles, name); }

bool CRecoveryDb::IsLogFile(std::string_view name) const { return InList(m_arrLogFiles, name); }

bool CRecoveryDb::IsControlFile(std::string_view name) const { return InList(m_arrCtlFiles, name); }

}  // namespace recovery
