// The database object's file-list editing and its small file operations.
#include <cctype>

#include "db/current_user.h"
#include "db/db_instance.h"
#include "platform/files.h"

namespace db {

bool CDbInstance::EditFileLists() {
    // The lists as they stand now are what Cancel returns to.
    WriteFileLists();
    ui::UserPort* user = CurrentUser();
    const bool ok = user != nullptr && user->RunDbFilesDialog(m_pOwner, m_arrDataFiles,
                                                              m_arrLogFiles, m_arrLogGroups,
                                                              m_arrCtlFiles);
    if (!ok) {
        ReadFileLists();
        return false;
    }
    WriteFileLists();
    return true;
}

bool CDbInstance::CopySavedFile(const std::string& source, const std::string& target) {
    return platform::CopyFileReplace(source, target) == 0;
}

bool CDbInstance::FileExists(const std::string& path) { return platform::FileExists(path); }

uint32_t CDbInstance::GetFileLength(const std::string& path) {
    const std::optional<uint64_t> length = platform::FileLength(path);
    return length ? static_cast<uint32_t>(*length & 0xFFFFFFFFu) : 0;
}

bool CDbInstance::IsTapeName(std::string_view text) {
    static constexpr std::string_view kTape = "TAPE";
    if (text.size() <= kTape.size()) return false;
    for (std::size_t i = 0; i < kTape.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || std::toupper(c) != kTape[i]) return false;
    }
    return true;
}

}  // namespace db
