#include "config/db_file_lists.h"

#include <array>
#include <cerrno>
#include <span>

#include "config/database_folder.h"
#include "platform/profile.h"
#include "platform/profile_document.h"
#include "ui/resource_ids.h"

namespace config {
namespace {

// The key names of one section are read through 512 bytes, of which 511 are offered.
constexpr size_t kKeyListBuffer = 512;
constexpr size_t kKeyListOffered = 511;
constexpr size_t kGroupValueBuffer = 32;

// Returns the key names of section in file order, cut as the key-list buffer cuts them.
std::vector<std::string> SectionKeys(const char* section, const std::string& file) {
    std::array<char, kKeyListBuffer> buffer{};
    const std::span<char> offered(buffer.data(), kKeyListOffered);
    const size_t length = platform::GetProfileKeyNames(section, offered, file);
    return platform::SplitKeyNames(offered, length);
}

// Returns the section holding each storable path of paths, with values(i) as its value.
template <typename ValueOf>
platform::ProfileSection SectionOf(const char* section, const std::vector<std::string>& paths,
                                   ValueOf values) {
    platform::ProfileSection out{section, {}};
    out.entries.reserve(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        // A key that the file's syntax cannot hold would corrupt the file; it is left out.
        if (!CDbFileLists::IsStorableKey(paths[i])) continue;
        out.entries.emplace_back(paths[i], values(i));
    }
    return out;
}

const std::string* SettingsFile() {
    ui::AppContext* app = ui::CurrentApp();
    return app != nullptr ? &app->SettingsFile() : nullptr;
}

}  // namespace

uint32_t ReadLogGroup(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    uint64_t value = 0;
    const size_t first = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        if (value > UINT32_MAX) return 0;
    }
    return i == first ? 0 : static_cast<uint32_t>(value);
}

bool CDbFileLists::IsStorableKey(std::string_view path) {
    if (path.empty() || path.front() == '[' || path.front() == ';') return false;
    if (path.find_first_of(std::string_view("=\r\n\0", 4)) != std::string_view::npos) return false;
    // What the profile service refuses would fail the write of all three lists.
    return platform::ProfileDocument::IsValidKeyName(path);
}

bool CDbFileLists::ReadFileLists() {
    m_arrDataFiles.clear();
    m_arrLogFiles.clear();
    m_arrLogGroups.clear();
    m_arrCtlFiles.clear();

    if (const std::string* file = SettingsFile()) {
        m_arrDataFiles = SectionKeys(kSectionDataFiles, *file);
        for (std::string& key : SectionKeys(kSectionLogFiles, *file)) {
            std::array<char, kGroupValueBuffer> value{};
            const size_t length =
                platform::GetProfileString(kSectionLogFiles, key, "", value, *file);
            m_arrLogGroups.push_back(ReadLogGroup(std::string_view(value.data(), length)));
            m_arrLogFiles.push_back(std::move(key));
        }
        m_arrCtlFiles = SectionKeys(kSectionCtlFiles, *file);
    }

    const std::string folder = DefaultDatabaseFolder();
    bool usedDefault = false;
    if (m_arrDataFiles.empty()) {
        m_arrDataFiles = DefaultDataFiles(folder);
        usedDefault = true;
    }
    if (m_arrLogFiles.empty()) {
        m_arrLogFiles = DefaultLogFiles(folder);
        m_arrLogGroups = DefaultLogGroups();
        usedDefault = true;
    }
    if (m_arrCtlFiles.empty()) {
        m_arrCtlFiles = DefaultCtlFiles(folder);
        usedDefault = true;
    }
    if (usedDefault) {
        if (ui::UserPort* user = ui::CurrentUser())
            user->ShowMessage(FileListsOwner(), ids::kMsgDefaultFileLists, ui::kMbIconExclamation);
    }
    return true;
}

int CDbFileLists::WriteFileLists() const {
    const std::string* file = SettingsFile();
    if (file == nullptr) return ENOENT;
    const platform::ProfileSection sections[] = {
        SectionOf(kSectionDataFiles, m_arrDataFiles, [](size_t) { return std::string(); }),
        SectionOf(kSectionLogFiles, m_arrLogFiles,
                  [this](size_t i) {
                      return i < m_arrLogGroups.size() ? std::to_string(m_arrLogGroups[i])
                                                       : std::string("0");
                  }),
        SectionOf(kSectionCtlFiles, m_arrCtlFiles, [](size_t) { return std::string(); }),
    };
    // All three in one replace: a failure half-way can leave no list emptied.
    return platform::WriteProfileSections(sections, *file);
}

}  // namespace config
