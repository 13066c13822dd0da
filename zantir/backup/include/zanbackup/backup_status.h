// The result of a backup step: success, or a message saying what failed.
#pragma once

#include <string>
#include <utility>

namespace zantir::backup {

class [[nodiscard]] BackupStatus {
  public:
    // Returns success.
    static BackupStatus Ok() { return BackupStatus(); }
    // Returns a failure explained by message.
    static BackupStatus Error(std::string message) {
        BackupStatus s;
        s.m_bOk = false;
        s.m_strMessage = std::move(message);
        return s;
    }
    // Returns true on success.
    bool ok() const { return m_bOk; }
    // Returns what failed (empty on success).
    const std::string& message() const { return m_strMessage; }

  private:
    bool m_bOk = true;
    std::string m_strMessage;
};

}  // namespace zantir::backup
