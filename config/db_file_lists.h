// The database's data, log and control file lists, and keeping them in the
// sections TBLFILE, LOGFILE and CTLFILE of the settings file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/user_port.h"

namespace config {

class CDbFileLists {
  public:
    virtual ~CDbFileLists() = default;

    std::vector<std::string> m_arrDataFiles;
    std::vector<std::string> m_arrLogFiles;
    std::vector<std::string> m_arrCtlFiles;
    std::vector<uint32_t> m_arrLogGroups;  // element i is the group of m_arrLogFiles[i]

    // Fills the lists from the settings file, taking the defaults (message 19)
    // for each list it does not hold; returns true.
    bool ReadFileLists();
    // Stores the lists in the settings file, replacing its three sections in
    // one replace of the file. Returns 0, or an errno value when the file was
    // not written (it is then as it was).
    [[nodiscard]] int WriteFileLists() const;

    // Returns true when path can be a key of the settings file: not empty, no
    // "=", line end or NUL, not starting with "[" or ";", and not blanks only
    // or reading as a comment or section once its blanks are trimmed.
    static bool IsStorableKey(std::string_view path);

  protected:
    // Returns the owner window of the default-lists message.
    virtual ui::Window* FileListsOwner() const { return nullptr; }
};

// Settings-file section names of the three lists.
inline constexpr const char* kSectionDataFiles = "TBLFILE";
inline constexpr const char* kSectionLogFiles = "LOGFILE";
inline constexpr const char* kSectionCtlFiles = "CTLFILE";

// Returns a log group value of the settings file read by its leading decimal
// digits (blanks and "+" before them allowed), 0 when it has none, is negative
// or is out of the 32-bit range.
uint32_t ReadLogGroup(std::string_view text);

}  // namespace config
