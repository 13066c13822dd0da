// A session of the administrator's tool, through libzanclnt only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zanclnt.h"

namespace zantir::admin {

struct QueryResult {
  std::vector<std::string> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;
  bool isQuery = false;
};

class AdminSession {
 public:
  AdminSession() = default;
  ~AdminSession();
  AdminSession(const AdminSession&) = delete;
  AdminSession& operator=(const AdminSession&) = delete;

  // Logs on as user@2:sid. Returns 0 or the logon code.
  int LogOn(const std::string& user, const std::string& password, const std::string& sid, int startupFlag);
  // Logs off (when logged on). Returns 0 or the code.
  int LogOff();
  // Runs one statement; a query fills *out with every row. Returns 0 or the code.
  int Run(const std::string& sql, QueryResult* out);
  // Starts the instance with the parameter text. Returns the code.
  int Startup(const std::string& params);
  // Shuts the instance down in mode (2, 8, 64). Returns the code.
  int Shutdown(int mode);
  // Returns the text of code (the whole stack of this session's last error).
  std::string ErrorText(int code);
  // Returns true while logged on.
  bool LoggedOn() const { return m_bLoggedOn; }

 private:
  int CursorCode() const;
  alignas(8) unsigned char m_lda[ZAN_LDA_SIZE] = {};
  alignas(8) unsigned char m_cda[ZAN_CDA_SIZE] = {};
  alignas(8) unsigned char m_hda[ZAN_HDA_SIZE] = {};
  bool m_bLoggedOn = false;
  bool m_bCursorOpen = false;
};

}  // namespace zantir::admin
