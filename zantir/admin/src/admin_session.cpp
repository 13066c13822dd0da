/*
 * Runs SQL and instance control through the client library, whose raw byte areas hold the session
 * state. Run needs an earlier successful LogOn; it opens the one cursor on first use and keeps it
 * for later statements, until LogOff or Shutdown closes it. Error codes are read out of the area
 * that the failed call used.
 */
#include "admin_session.h"

#include <cstdint>
#include <cstring>

#include "zancommon/error_codes.h"

namespace zantir::admin {
namespace {

constexpr int kMaxColumns = 64;
constexpr int kTextBuffer = 4001;

uint16_t CodeAt(const unsigned char* area) {
  uint16_t c = 0;
  // Copied bytewise because the area is plain bytes, not a uint16_t object.
  std::memcpy(&c, area + ZAN_RC_OFFSET, sizeof c);
  return c;
}

}  // namespace

AdminSession::~AdminSession() { LogOff(); }

int AdminSession::CursorCode() const { return CodeAt(m_cda); }

int AdminSession::LogOn(const std::string& user, const std::string& password, const std::string& sid,
                        int startupFlag) {
  // A second logon first closes the earlier cursor and session, so a failed one leaves the object
  // logged off.
  LogOff();
  std::string text = user + "@2:" + sid;
  if (zan_logon(m_lda, m_hda, text.c_str(), -1, password.c_str(), -1, startupFlag) != 0) return CodeAt(m_lda);
  m_bLoggedOn = true;
  return 0;
}

int AdminSession::LogOff() {
  if (m_bCursorOpen) {
    zan_close(m_cda);
    m_bCursorOpen = false;
  }
  if (!m_bLoggedOn) return 0;
  // Cleared before the call, so a failed logoff is not tried again by the destructor.
  m_bLoggedOn = false;
  return zan_logoff(m_lda) != 0 ? CodeAt(m_lda) : 0;
}

int AdminSession::Run(const std::string& sql, QueryResult* out) {
  *out = QueryResult{};
  if (!m_bCursorOpen) {
    if (zan_open(m_cda, m_lda, nullptr, -1, -1, nullptr, -1) != 0) return CodeAt(m_cda);
    m_bCursorOpen = true;
  }
  // The length goes along, so a NUL inside the text reaches the server (which
  // refuses it) instead of silently ending the statement there.
  if (sql.size() > static_cast<size_t>(INT32_MAX)) return err::kSyntax;
  if (zan_parse(m_cda, sql.data(), static_cast<int>(sql.size()), 1, 1) != 0) return CursorCode();
  uint16_t kind = 0;
  std::memcpy(&kind, m_cda + ZAN_KIND_OFFSET, sizeof kind);
  out->isQuery = kind == ZAN_KIND_QUERY;
  struct Out {
    std::vector<char> data;
    int16_t indicator = 0;
    uint16_t length = 0, rc = 0;
    bool isLong = false;
  };
  std::vector<Out> outs;
  if (out->isQuery) {
    // The column count is not known beforehand: with three columns, describing position 4 gives
    // kNoSuchColumn and ends the loop.
    for (int pos = 1; pos <= kMaxColumns; ++pos) {
      int32_t size = 0, nameLen = 255, display = 0;
      int16_t type = 0, precision = 0, scale = 0, nullable = 0;
      char name[256] = {};
      if (zan_describe(m_cda, pos, &size, &type, name, &nameLen, &display, &precision, &scale, &nullable) != 0) {
        if (CursorCode() == err::kNoSuchColumn) break;
        return CursorCode();
      }
      out->columns.emplace_back(name, static_cast<size_t>(nameLen));
      outs.emplace_back();
      outs.back().data.assign(kTextBuffer, 0);
      outs.back().isLong = type == ZAN_TYPE_LONG;
    }
    // Defined only after outs has stopped growing, because the library keeps these addresses for
    // the fetches and growth could move the elements.
    for (size_t i = 0; i < outs.size(); ++i) {
      Out& o = outs[i];
      if (zan_define(m_cda, static_cast<int>(i + 1), o.data.data(), kTextBuffer, ZAN_EXT_STRING, -1, &o.indicator,
                     nullptr, -1, -1, &o.length, &o.rc) != 0)
        return CursorCode();
    }
  }
  if (zan_exec(m_cda) != 0) return CursorCode();
  if (!out->isQuery) return 0;
  for (;;) {
    // A null value in the row is no failure: the row is kept and the indicator marks the null
    // column.
    if (zan_fetch(m_cda) != 0 && CursorCode() != err::kNullValue) {
      if (CursorCode() == err::kNoMoreRows) return 0;
      return CursorCode();
    }
    std::vector<std::optional<std::string>> row;
    for (size_t i = 0; i < outs.size(); ++i) {
      Out& o = outs[i];
      if (o.indicator == -1) {
        row.emplace_back();
      } else if (o.isLong) {
        std::string text;
        // A LONG of 10000 bytes arrives as 4096, 4096 and 1808; the short piece ends the loop.
        for (int32_t offset = 0;; offset += 4096) {
          char piece[4096];
          uint32_t got = 0;
          if (zan_flng(m_cda, static_cast<int>(i + 1), piece, sizeof piece, ZAN_EXT_LONG, &got, offset) != 0) break;
          text.append(piece, got);
          if (got < sizeof piece) break;
        }
        row.emplace_back(std::move(text));
      } else {
        row.emplace_back(std::string(o.data.data()));
      }
    }
    out->rows.push_back(std::move(row));
  }
}

int AdminSession::Startup(const std::string& params) { return zan_startup(m_hda, params.c_str(), 0, nullptr); }

int AdminSession::Shutdown(int mode) {
  // The cleared flag makes the next Run open a new cursor.
  if (m_bCursorOpen && mode != ZAN_SHUTDOWN_BEGIN) {
    zan_close(m_cda);
    m_bCursorOpen = false;
  }
  return zan_shutdown(m_hda, mode);
}

std::string AdminSession::ErrorText(int code) {
  char buf[4096] = {};
  zan_errtext(m_lda, code, buf, sizeof buf);
  return buf;
}

}  // namespace zantir::admin
