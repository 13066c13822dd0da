// The database object's file-list editing and its small file operations.
#include <cctype>
#include <cstring>

#include "db/db_instance.h"
#include "platform/files.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace db {

bool CDbInstance::EditFileLists() {
    // The lists as they stand now are what Cancel returns to: from the settings
    // file when they could be stored there, else from memory.
    const auto dataFiles = m_arrDataFiles;
    const auto logFiles = m_arrLogFiles;
    const auto logGroups = m_arrLogGroups;
    const auto ctlFiles = m_arrCtlFiles;
    const bool saved = WriteFileLists() == 0;
    ui::UserPort* user = ui::CurrentUser();
    const bool ok =
        user != nullptr && user->RunDbFilesDialog(m_pOwner, m_arrDataFiles, m_arrLogFiles,
                                                  m_arrLogGroups, m_arrCtlFiles);
    if (!ok) {
        if (saved) {
            ReadFileLists();
        } else {
            m_arrDataFiles = dataFiles;
            m_arrLogFiles = logFiles;
            m_arrLogGroups = logGroups;
            m_arrCtlFiles = ctlFiles;
        }
        return false;
    }
    if (const int rc = WriteFileLists(); rc != 0) {
        // The file is as it was; the edited lists serve this run.
        ShowFileListsNotStored(rc);
        return false;
    }
    return true;
}

void CDbInstance::ShowFileListsNotStored(int cause) const {
    ui::UserPort* user = ui::CurrentUser();
    if (user == nullptr) return;
    const ui::AppContext* app = ui::CurrentApp();
    user->ShowMessage(m_pOwner, ids::kMsgFileListsNotStored, ui::kMbIconExclamation,
                      {app != nullptr ? app->SettingsFile() : std::string(), std::strerror(cause)});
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
