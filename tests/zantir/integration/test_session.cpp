#include "test_session.h"

#include <cstring>

namespace zantir::testing {

TestSession::~TestSession() { LogOff(); }

int TestSession::CodeOf(const unsigned char* area) {
  uint16_t c = 0;
  std::memcpy(&c, area + ZAN_RC_OFFSET, sizeof c);
  return c;
}

int TestSession::LogOn(const std::string& user, const std::string& password, int flag, const std::string& connect) {
  LogOff();
  std::string text = connect.empty() ? user : user + "@" + connect;
  if (zan_logon(m_lda, m_hda, text.c_str(), -1, password.c_str(), -1, flag) != 0) return CodeOf(m_lda);
  m_bLoggedOn = true;
  return 0;
}

int TestSession::LogOff() {
  if (m_bCursorOpen) zan_close(m_cda);
  m_bCursorOpen = false;
  if (!m_bLoggedOn) return 0;
  m_bLoggedOn = false;
  return zan_logoff(m_lda) != 0 ? CodeOf(m_lda) : 0;
}

int TestSession::OpenCursor() {
  if (m_bCursorOpen) return 0;
  if (zan_open(m_cda, m_lda, nullptr, -1, -1, nullptr, -1) != 0) return CodeOf(m_cda);
  m_bCursorOpen = true;
  return 0;
}

int TestSession::Exec(const std::string& sql) {
  if (int rc = OpenCursor(); rc != 0) return rc;
  if (zan_parse(m_cda, sql.c_str(), -1, 1, 1) != 0) return CodeOf(m_cda);
  if (zan_exec(m_cda) != 0) return CodeOf(m_cda);
  return 0;
}

int TestSession::Query(const std::string& sql, std::vector<TextRow>* rows) {
  rows->clear();
  if (int rc = OpenCursor(); rc != 0) return rc;
  if (zan_parse(m_cda, sql.c_str(), -1, 1, 1) != 0) return CodeOf(m_cda);
  struct Out {
    char data[1024];
    int16_t ind;
    uint16_t len, rc;
  };
  std::vector<Out> outs(32);
  int n = 0;
  for (int pos = 1; pos <= 32; ++pos) {
    int32_t size = 0, nameLen = 255, display = 0;
    int16_t type = 0, precision = 0, scale = 0, nullable = 0;
    char name[256];
    if (zan_describe(m_cda, pos, &size, &type, name, &nameLen, &display, &precision, &scale, &nullable) != 0) break;
    Out& o = outs[static_cast<size_t>(pos - 1)];
    if (zan_define(m_cda, pos, o.data, sizeof o.data, ZAN_EXT_STRING, -1, &o.ind, nullptr, -1, -1, &o.len, &o.rc) !=
        0)
      return CodeOf(m_cda);
    n = pos;
  }
  if (zan_exec(m_cda) != 0) return CodeOf(m_cda);
  for (;;) {
    if (zan_fetch(m_cda) != 0) {
      int rc = CodeOf(m_cda);
      if (rc == 1403) return 0;
      if (rc != 1405) return rc;
    }
    TextRow row;
    for (int i = 0; i < n; ++i) {
      const Out& o = outs[static_cast<size_t>(i)];
      row.push_back(o.ind == -1 ? std::nullopt : std::optional<std::string>(o.data));
    }
    rows->push_back(std::move(row));
  }
}

std::string TestSession::ErrorText(int code) {
  char buf[2000] = {};
  zan_errtext(m_lda, code, buf, 1999);
  return buf;
}

int TestSession::Startup(const std::string& text) {
  if (m_bCursorOpen) zan_close(m_cda);
  m_bCursorOpen = false;
  return zan_startup(m_hda, text.c_str(), 0, nullptr);
}

int TestSession::Shutdown(int mode) {
  if (m_bCursorOpen && mode != ZAN_SHUTDOWN_BEGIN) {
    zan_close(m_cda);
    m_bCursorOpen = false;
  }
  return zan_shutdown(m_hda, mode);
}

int TestSession::StopOrderly(const std::string& dbName) {
  if (int rc = Shutdown(ZAN_SHUTDOWN_BEGIN); rc != 0) return rc;
  Exec("ALTER DATABASE " + dbName + " CLOSE NORMAL");
  int rc = Exec("ALTER DATABASE " + dbName + " DISMOUNT");
  if (rc != 0) return rc;
  rc = Shutdown(ZAN_SHUTDOWN_END);
  if (rc == 0) LogOff();
  return rc;
}

int TestSession::Start(const std::string& text, int stage, const std::string& password) {
  if (int rc = LogOn("internal", password, 1); rc != 0) return rc;
  if (int rc = Startup(text); rc != 0) return rc;
  if (int rc = LogOn("internal", password, 0); rc != 0) return rc;
  if (stage >= 1)
    if (int rc = Exec("ALTER DATABASE zantir MOUNT"); rc != 0) return rc;
  if (stage >= 2)
    if (int rc = Exec("ALTER DATABASE zantir OPEN "); rc != 0) return rc;
  return 0;
}

}  // namespace zantir::testing
