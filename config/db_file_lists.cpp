#include "config/db_file_lists.h"

#include <array>
#include <span>

#include "config/config_messages.h"
#include "config/database_folder.h"
#include "platform/profile.h"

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

// Writes each storable path of paths as a key of section, with values(i) as its value.
template <typename ValueOf>
void WriteSection(const char* section, const std::vector<std::string>& paths, ValueOf values,
                  const std::string& file) {
    platform::ClearProfileSection(section, file);
    for (size_t i = 0; i < paths.size(); ++i) {
        // A key that the file's syntax cannot hold would corrupt the file; it is left out.
        if (!CDbFileLists::IsStorableKey(paths[i])) continue;
        platform::WriteProfileString(section, paths[i], values(i), file);
    }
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
    return path.find_first_of(std::string_view("=\r\n\0", 4)) == std::string_view::npos;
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
        if (ui::AppContext* app = ui::CurrentApp()) {
            app->User().ShowMessage(FileListsOwner(), kMsgDefaultFileLists, ui::kMbIconExclamation);
        }
    }
    return true;
}

void CDbFileLists::WriteFileLists() const {
    const std::string* file = SettingsFile();
    if (file == nullptr) return;
    WriteSection(
        kSectionDataFiles, m_arrDataFiles, [](size_t) { return std::string(); }, *file);
    WriteSection(
        kSectionLogFiles, m_arrLogFiles,
        [this](size_t i) {
            return i < m_arrLogGroups.size() ? std::to_string(m_arrLogGroups[i]) : std::string("0");
        },
        *file);
    WriteSection(
        kSectionCtlFiles, m_arrCtlFiles, [](size_t) { return std::string(); }, *file);
}

}  // namespace config
