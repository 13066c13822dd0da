// A session over the client library's C interface, as the recovery program
// drives it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zanclnt.h"

namespace zantir::testing {

using TextRow = std::vector<std::optional<std::string>>;

class TestSession {
 public:
  TestSession() = default;
  ~TestSession();
  TestSession(const TestSession&) = delete;
  TestSession& operator=(const TestSession&) = delete;

  // Logs on as user@connect (connect "" leaves it out). Returns the code.
  int LogOn(const std::string& user, const std::string& password, int flag, const std::string& connect = "");
  // Logs off. Returns the code.
  int LogOff();
  // Parses and executes sql on the session's cursor. Returns the code.
  int Exec(const std::string& sql);
  // Runs a query and fetches every row as text. Returns the code.
  int Query(const std::string& sql, std::vector<TextRow>* rows);
  // Returns the text of code from the library.
  std::string ErrorText(int code);
  // Starts the instance with text (operation 12). Returns the code.
  int Startup(const std::string& text);
  // Operation 13. Returns the code.
  int Shutdown(int mode);
  // The orderly shut-down as the program runs it: 2, close, dismount, 8.
  int StopOrderly(const std::string& dbName = "zantir");
  // Logs on with flag 1, starts with text, logs on again and mounts (stage
  // >= 1) and opens (stage 2). Returns the first non-zero code.
  int Start(const std::string& text, int stage, const std::string& password = "");

  unsigned char* Cda() { return m_cda; }
  unsigned char* Lda() { return m_lda; }
  unsigned char* Hda() { return m_hda; }
  // Returns the return code field of an area.
  static int CodeOf(const unsigned char* area);

 private:
  int OpenCursor();
  alignas(8) unsigned char m_lda[ZAN_LDA_SIZE] = {};
  alignas(8) unsigned char m_cda[ZAN_CDA_SIZE] = {};
  alignas(8) unsigned char m_hda[ZAN_HDA_SIZE] = {};
  bool m_bLoggedOn = false;
  bool m_bCursorOpen = false;
};

}  // namespace zantir::testing
