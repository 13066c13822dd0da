// One backup offered from a backup folder's catalog.
#pragma once

#include <string>
#include <vector>

namespace media {

class CBackupEntry {
  public:
    std::string m_strKey;                      // the entry's key in section "BACKUP"
    std::string m_strDescription;              // the description, date first
    std::vector<std::string> m_arrSavedFiles;  // saved-copy paths, as the selection rule says
};

}  // namespace media
