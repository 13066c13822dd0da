// The thirteen operations of the client library over the caller's areas.
#include "zanclnt.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "client_registry.h"
#include "connection.h"
#include "server_launcher.h"
#include "value_convert.h"
#include "zancommon/error_stack.h"
#include "zancommon/install.h"
#include "zancommon/installation_owner.h"
#include "zancommon/param_text.h"
#include "zancommon/password_file.h"
#include "zancommon/statement_kind.h"

namespace zantir::client {
namespace {

constexpr size_t kLdaTag = 16;
constexpr size_t kCdaTag = 16;
constexpr size_t kHdaTag = 0;
// Longest statement text accepted; the catalogue's texts are far shorter.
constexpr size_t kMaxSqlBytes = 1u << 20;

struct Library {
    std::mutex mutex;
    SlotTable<Session> sessions;
    SlotTable<Cursor> cursors;
    ErrorMemory errors;
};

Library& Lib() {
    static Library* lib = new Library();  // lives to process end, never torn down under a caller
    return *lib;
}

void SetCode(unsigned char* area, uint16_t c) {
    if (area) std::memcpy(area + ZAN_RC_OFFSET, &c, sizeof c);
}

void SetKind(unsigned char* cda, uint16_t kind) {
    std::memcpy(cda + ZAN_KIND_OFFSET, &kind, sizeof kind);
}

std::string Text(const char* s, int len) {
    if (s == nullptr) return {};
    if (len < 0) return std::string(s);
    return std::string(s, static_cast<size_t>(len));
}

// Overwrites the whole storage of a text that held a password and empties it.
void WipeText(std::string& text) {
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size());
    text.clear();
}

// Wipes a password text when it goes out of scope, on every way out.
class PasswordWipe {
  public:
    explicit PasswordWipe(std::string& text) : m_text(text) {}
    ~PasswordWipe() { WipeText(m_text); }
    PasswordWipe(const PasswordWipe&) = delete;
    PasswordWipe& operator=(const PasswordWipe&) = delete;

  private:
    std::string& m_text;
};

// Records stack as the latest error of the session's logon area and returns its code.
int Fail(unsigned char* area, const unsigned char* lda, const ErrorStack& stack) {
    Lib().errors.Remember(lda, stack);
    SetCode(area, stack.code);
    return stack.code;
}

int Succeed(unsigned char* area) {
    SetCode(area, 0);
    return 0;
}

Session* FindSession(const unsigned char* area, size_t offset, uint32_t* slotOut = nullptr) {
    if (area == nullptr) return nullptr;
    auto tag = ReadTag(area, offset);
    if (!tag) return nullptr;
    if (slotOut) *slotOut = tag->slot;
    return Lib().sessions.Find(tag->slot, tag->generation);
}

Cursor* FindCursor(const unsigned char* cda, Session** sessionOut) {
    if (cda == nullptr) return nullptr;
    auto tag = ReadTag(cda, kCdaTag);
    if (!tag) return nullptr;
    Cursor* c = Lib().cursors.Find(tag->slot, tag->generation);
    if (c == nullptr) return nullptr;
    Session* s = Lib().sessions.Find(c->sessionSlot, c->sessionGeneration);
    if (s == nullptr) return nullptr;  // the session was logged off under it
    *sessionOut = s;
    return c;
}

// Sends msg on the session; a lost channel leaves the session without one.
common::ReplyMsg Call(Session& s, const common::RequestMsg& msg) {
    if (!s.connection) {
        common::ReplyMsg r;
        r.error =
            s.idleAttached ? CatalogError(err::kNotAvailable) : CatalogError(err::kEndOfChannel);
        return r;
    }
    common::ReplyMsg r = s.connection->Call(msg);
    if (!s.connection->IsOpen()) s.connection.reset();
    return r;
}

// The checks of an INTERNAL logon made here while no instance runs: the same
// ones the server makes.
ErrorStack CheckInternalLocally(const Session& s, const std::string& password) {
    std::string pwfile = common::PasswordFilePath(s.dbFolder, s.sid);
    switch (common::CheckPasswordFile(pwfile, password)) {
        case common::PasswordCheck::Match:
            return {};
        case common::PasswordCheck::Mismatch:
        case common::PasswordCheck::Unreadable:
            return password.empty() ? CatalogError(err::kEmptyPassword)
                                    : CatalogError(err::kInsufficientPrivileges);
        case common::PasswordCheck::NoFile:
            break;
    }
    struct stat st {};
    if (s.dbFolder.empty() || ::stat(s.dbFolder.c_str(), &st) != 0 || st.st_uid != ::geteuid())
        return CatalogError(err::kInsufficientPrivileges);
    return {};
}

// Returns an error when the listener at the session's socket may not be the
// installation's instance: the run folder or the socket belongs to another
// user or others can write it, or the process listening runs as another
// user. The instance runs as the installation's owner, which is the caller
// itself, or, for root, the owner of the database folder. Nothing has been
// sent when this is asked.
ErrorStack CheckListener(const Session& s, const Connection& conn) {
    const uid_t self = ::geteuid();
    uid_t owner = self;
    struct stat st {};
    if (self == 0 && !s.dbFolder.empty() && ::stat(s.dbFolder.c_str(), &st) == 0) owner = st.st_uid;
    const auto trusted = [&](uid_t uid) { return uid == self || uid == owner; };
    const auto refuse = [](std::string why) {
        ErrorStack e = CatalogError(err::kCannotStart);
        e.lines.push_back(FormatZanLine(err::kRunFolder, why + "; nothing was sent to it"));
        return e;
    };
    const std::string run = common::RunFolder(s.home);
    const std::string socket = common::SocketPath(s.home, s.sid);
    for (const std::string& path : {run, socket}) {
        if (::lstat(path.c_str(), &st) != 0) return refuse("'" + path + "' cannot be examined");
        if (!trusted(st.st_uid))
            return refuse("'" + path + "' belongs to " + common::AccountName(st.st_uid) +
                          ", not to the installation's owner " + common::AccountName(owner));
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return refuse("'" + path + "' can be written by users other than its owner");
    }
    const std::optional<uid_t> peer = conn.PeerUser();
    if (!peer) return refuse("the user serving '" + socket + "' cannot be learnt");
    if (!trusted(*peer))
        return refuse("'" + socket + "' is served by " + common::AccountName(*peer) +
                      ", not by the installation's owner " + common::AccountName(owner));
    return {};
}

// Asks the server for the kind and columns of the cursor's statement; the
// server keeps its parse for the execute. Returns the server's error.
ErrorStack Describe(Session& s, Cursor& c) {
    common::RequestMsg msg;
    msg.type = common::Request::Parse;
    msg.sql = c.sql;
    auto reply = Call(s, msg);
    if (!reply.error.ok()) return reply.error;
    c.kind = reply.kind;
    c.columns = std::move(reply.columns);
    c.bindings.assign(c.columns.size(), OutputBinding{});
    c.described = true;
    return {};
}

// Describes a parsed query the first time its columns are asked for; other
// statements have none. Returns the server's error.
ErrorStack EnsureDescribed(Session& s, Cursor& c) {
    if (!c.parsed || c.described || c.kind != ZAN_KIND_QUERY) return {};
    // A describe the server refused is not asked again before the next parse.
    if (!c.describeFailure.ok()) return c.describeFailure;
    c.describeFailure = Describe(s, c);
    return c.describeFailure;
}

void DropCursorResults(Cursor& c) {
    c.rows.clear();
    c.nextRow = 0;
    c.currentRow.reset();
    c.executed = false;
}

// Runs the cursor's statement with a request of the given type; returns the
// operation's code.
int ExecuteCursor(unsigned char* cda, common::Request type) {
    if (cda == nullptr) return err::kInvalidCursor;
    std::lock_guard lock(Lib().mutex);
    Session* s = nullptr;
    Cursor* c = FindCursor(cda, &s);
    if (c == nullptr) return Fail(cda, nullptr, CatalogError(err::kInvalidCursor));
    if (!c->parsed) return Fail(cda, s->lda, CatalogError(err::kNoStatementParsed));
    DropCursorResults(*c);
    common::RequestMsg msg;
    msg.type = type;
    msg.sql = c->sql;
    auto reply = Call(*s, msg);
    if (!reply.error.ok()) return Fail(cda, s->lda, reply.error);
    // The server's parse has the last word on the kind.
    c->kind = reply.kind;
    SetKind(cda, c->kind);
    if (!c->described || reply.columns.size() != c->columns.size()) {
        // Not described before, or the table changed since: these columns from here on.
        c->columns = std::move(reply.columns);
        c->bindings.resize(c->columns.size());
        c->described = true;
    }
    c->rows = std::move(reply.rows);
    for (auto& row : c->rows) row.resize(c->columns.size());
    c->executed = true;
    return Succeed(cda);
}

// Finds the cursor of cda, described, with a column at pos (from 1); returns
// 0, or the code of what is missing with the cursor area set as Fail sets it.
// The caller holds the library's mutex.
int FindDescribedColumn(unsigned char* cda, int pos, Session** s, Cursor** c) {
    *c = FindCursor(cda, s);
    if (*c == nullptr) return Fail(cda, nullptr, CatalogError(err::kInvalidCursor));
    if (ErrorStack e = EnsureDescribed(**s, **c); !e.ok()) return Fail(cda, (*s)->lda, e);
    if (pos < 1 || static_cast<size_t>(pos) > (*c)->columns.size())
        return Fail(cda, (*s)->lda, CatalogError(err::kNoSuchColumn));
    return 0;
}

}  // namespace
}  // namespace zantir::client

using namespace zantir::client;
using zantir::CatalogError;
using zantir::ErrorStack;
namespace err = zantir::err;
using zantir::common::Request;
using zantir::common::RequestMsg;

extern "C" {

int zan_logon(unsigned char* lda, unsigned char* hda, const char* user, int user_len,
              const char* password, int password_len, int startup_flag) {
    if (lda == nullptr) return err::kNotLoggedOn;
    std::lock_guard lock(Lib().mutex);
    // A new logon on an area replaces whatever session it held.
    uint32_t oldSlot = 0;
    if (FindSession(lda, kLdaTag, &oldSlot)) Lib().sessions.Remove(oldSlot);
    ClearTag(lda, kLdaTag);

    std::string text = Text(user, user_len);
    std::string pw = Text(password, password_len);
    PasswordWipe wipePw(pw);
    std::string name = text, connect;
    if (auto at = text.find('@'); at != std::string::npos) {
        name = text.substr(0, at);
        connect = text.substr(at + 1);
    }
    auto session = std::make_unique<Session>();
    session->lda = lda;
    session->internal = zantir::common::EqualsNoCase(name, "internal");
    auto sid = zantir::common::SidFromConnect(connect);
    if (!sid) return Fail(lda, lda, CatalogError(err::kBadConnect));
    session->sid = *sid;
    session->home = zantir::common::InstallHome().value_or("");
    session->dbFolder = zantir::common::DatabaseFolder().value_or("");

    auto conn = std::make_unique<Connection>();
    ConnectResult cr = session->home.empty()
                           ? ConnectResult::NoInstance
                           : conn->Connect(zantir::common::SocketPath(session->home, session->sid));
    if (cr == ConnectResult::Refused)
        return Fail(lda, lda, CatalogError(err::kInsufficientPrivileges));
    if (cr == ConnectResult::Failed) return Fail(lda, lda, CatalogError(err::kEndOfChannel));
    if (cr == ConnectResult::NoInstance) {
        if (startup_flag != 1 || !session->internal)
            return Fail(lda, lda, CatalogError(err::kNotAvailable));
        ErrorStack check = CheckInternalLocally(*session, pw);
        if (!check.ok()) return Fail(lda, lda, check);
        session->idleAttached = true;
    } else {
        // The password goes only to the installation's own instance.
        ErrorStack listener = CheckListener(*session, *conn);
        if (!listener.ok()) return Fail(lda, lda, listener);
        RequestMsg msg;
        msg.type = Request::Logon;
        msg.user = name;
        msg.password.swap(pw);
        auto reply = conn->Call(msg);
        WipeText(msg.password);
        if (!reply.error.ok()) return Fail(lda, lda, reply.error);
        session->connection = std::move(conn);
    }
    auto [slot, generation] = Lib().sessions.Add(std::move(session));
    WriteTag(lda, kLdaTag, {slot, generation});
    if (hda) WriteTag(hda, kHdaTag, {slot, generation});
    return Succeed(lda);
}

int zan_logoff(unsigned char* lda) {
    if (lda == nullptr) return err::kNotLoggedOn;
    std::lock_guard lock(Lib().mutex);
    uint32_t slot = 0;
    Session* s = FindSession(lda, kLdaTag, &slot);
    if (s == nullptr) return Fail(lda, lda, CatalogError(err::kNotLoggedOn));
    // A session whose server is gone is over all the same: logging off succeeds.
    if (s->connection) {
        RequestMsg msg;
        msg.type = Request::Logoff;
        s->connection->Call(msg);
    }
    Lib().sessions.Remove(slot);
    ClearTag(lda, kLdaTag);
    return Succeed(lda);
}

int zan_open(unsigned char* cda, unsigned char* lda, const char*, int, int, const char*, int) {
    if (cda == nullptr) return err::kInvalidCursor;
    std::lock_guard lock(Lib().mutex);
    uint32_t slot = 0;
    Session* s = FindSession(lda, kLdaTag, &slot);
    if (s == nullptr) return Fail(cda, lda, CatalogError(err::kNotLoggedOn));
    if (!s->connection) {
        return Fail(cda, lda,
                    CatalogError(s->idleAttached ? err::kNotAvailable : err::kEndOfChannel));
    }
    auto cursor = std::make_unique<Cursor>();
    cursor->sessionSlot = slot;
    cursor->sessionGeneration = ReadTag(lda, kLdaTag)->generation;
    auto [cslot, cgen] = Lib().cursors.Add(std::move(cursor));
    WriteTag(cda, kCdaTag, {cslot, cgen});
    SetKind(cda, 0);
    return Succeed(cda);
}

int zan_close(unsigned char* cda) {
    if (cda == nullptr) return err::kInvalidCursor;
    std::lock_guard lock(Lib().mutex);
    auto tag = ReadTag(cda, kCdaTag);
    if (!tag || Lib().cursors.Find(tag->slot, tag->generation) == nullptr) {
        SetCode(cda, err::kInvalidCursor);
        return err::kInvalidCursor;
    }
    Lib().cursors.Remove(tag->slot);
    ClearTag(cda, kCdaTag);
    return Succeed(cda);
}

int zan_parse(unsigned char* cda, const char* sql, int sql_len, int defer, int) {
    if (cda == nullptr) return err::kInvalidCursor;
    std::lock_guard lock(Lib().mutex);
    Session* s = nullptr;
    Cursor* c = FindCursor(cda, &s);
    if (c == nullptr) return Fail(cda, nullptr, CatalogError(err::kInvalidCursor));
    c->parsed = false;
    c->described = false;
    c->describeFailure = {};
    c->kind = 0;
    c->columns.clear();
    c->bindings.clear();
    DropCursorResults(*c);
    SetKind(cda, 0);
    if (sql == nullptr) return Fail(cda, s->lda, CatalogError(err::kSyntax));
    c->sql = Text(sql, sql_len);
    if (c->sql.size() > kMaxSqlBytes) return Fail(cda, s->lda, CatalogError(err::kSyntax));
    c->parsed = true;
    c->kind = zantir::common::StatementKindOf(c->sql);
    // A deferred parse costs no exchange: the server parses at the describe or
    // the execute, and a fault of the text is reported there.
    if (defer != 0) {
        SetKind(cda, c->kind);
        return Succeed(cda);
    }
    ErrorStack described = Describe(*s, *c);
    if (!described.ok()) {
        c->parsed = false;
        c->kind = 0;
        return Fail(cda, s->lda, described);
    }
    SetKind(cda, c->kind);
    return Succeed(cda);
}

int zan_describe(unsigned char* cda, int pos, int32_t* declared_size, int16_t* type, char* name,
                 int32_t* name_len, int32_t* display_size, int16_t* precision, int16_t* scale,
                 int16_t* nullable) {
    if (cda == nullptr) return err::kInvalidCursor;
    std::lock_guard lock(Lib().mutex);
    Session* s = nullptr;
    Cursor* c = nullptr;
    if (int rc = FindDescribedColumn(cda, pos, &s, &c); rc != 0) return rc;
    const auto& col = c->columns[static_cast<size_t>(pos) - 1];
    if (declared_size) *declared_size = col.size;
    if (type) *type = col.type;
    if (name_len) {
        size_t room = *name_len > 0 ? static_cast<size_t>(*name_len) : 0;
        size_t n = std::min(room, col.name.size());
        if (name) {
            std::memcpy(name, col.name.data(), n);
            if (n < room) name[n] = '\0';
        }
        *name_len = static_cast<int32_t>(n);
    }
    if (display_size) *display_size = col.displaySize;
    if (precision) *precision = col.precision;
    if (scale) *scale = col.scale;
    if (nullable) *nullable = col.nullable ? 1 : 0;
    return Succeed(cda);
}

int zan_define(unsigned char* cda, int pos, void* buffer, int buffer_len, int ext_type, int,
               int16_t* indicator, const char*, int, int, uint16_t* returned_len,
               uint16_t* column_rc) {
    if (cda == nullptr) return err::kInvalidCursor;
    std::lock_guard lock(Lib().mutex);
    Session* s = nullptr;
    Cursor* c = nullptr;
    if (int rc = FindDescribedColumn(cda, pos, &s, &c); rc != 0) return rc;
    if (!IsSupportedExtType(ext_type) || buffer_len < 0)
        return Fail(cda, s->lda, CatalogError(err::kInconsistentDatatypes));
    c->bindings[static_cast<size_t>(pos) - 1] =
        OutputBinding{buffer, buffer_len, ext_type, indicator, returned_len, column_rc};
    return Succeed(cda);
}

int zan_exec(unsigned char* cda) { return ExecuteCursor(cda, Request::Execute); }

int zan_exec_commit(unsigned char* cda) { return ExecuteCursor(cda, Request::ExecuteCommit); }

int zan_fetch(unsigned char* cda) {
    if (cda == nullptr) return err::kInvalidCursor;
    std::lock_guard lock(Lib().mutex);
    Session* s = nullptr;
    Cursor* c = FindCursor(cda, &s);
    if (c == nullptr) return Fail(cda, nullptr, CatalogError(err::kInvalidCursor));
    if (!c->executed || c->kind != ZAN_KIND_QUERY)
        return Fail(cda, s->lda, CatalogError(err::kFetchOutOfSequence));
    if (c->nextRow >= c->rows.size()) {
        c->currentRow.reset();
        return Fail(cda, s->lda, CatalogError(err::kNoMoreRows));
    }
    size_t index = c->nextRow++;
    c->currentRow = index;
    const auto& row = c->rows[index];
    uint16_t result = 0;
    for (size_t i = 0; i < c->bindings.size() && i < row.size(); ++i) {
        if (c->bindings[i].buffer == nullptr && c->bindings[i].indicator == nullptr) continue;
        uint16_t rc = FillBinding(row[i], c->bindings[i]);
        if (rc == err::kNullValue && result == 0) result = rc;
        if (rc == err::kInvalidNumber) result = rc;
    }
    if (result != 0) return Fail(cda, s->lda, CatalogError(result));
    return Succeed(cda);
}

int zan_flng(unsigned char* cda, int pos, void* buffer, int buffer_len, int, uint32_t* returned_len,
             int32_t offset) {
    if (cda == nullptr) return err::kInvalidCursor;
    std::lock_guard lock(Lib().mutex);
    Session* s = nullptr;
    Cursor* c = FindCursor(cda, &s);
    if (c == nullptr) return Fail(cda, nullptr, CatalogError(err::kInvalidCursor));
    if (returned_len) *returned_len = 0;
    if (!c->currentRow) return Fail(cda, s->lda, CatalogError(err::kFetchOutOfSequence));
    if (pos < 1 || static_cast<size_t>(pos) > c->columns.size())
        return Fail(cda, s->lda, CatalogError(err::kNoSuchColumn));
    const auto& value = c->rows[*c->currentRow][static_cast<size_t>(pos) - 1];
    if (!value) return Fail(cda, s->lda, CatalogError(err::kNullValue));
    if (offset < 0 || buffer_len < 0 || (buffer == nullptr && buffer_len > 0))
        return Fail(cda, s->lda, CatalogError(err::kFetchOutOfSequence));
    size_t from = std::min(static_cast<size_t>(offset), value->size());
    size_t n = std::min(static_cast<size_t>(buffer_len), value->size() - from);
    if (n > 0) std::memcpy(buffer, value->data() + from, n);
    if (returned_len) *returned_len = static_cast<uint32_t>(n);
    return Succeed(cda);
}

int zan_errtext(unsigned char* lda, int code_, char* buffer, int size) {
    std::lock_guard lock(Lib().mutex);
    if (code_ < 0 || code_ > 0xFFFF) return code_;
    auto c = static_cast<uint16_t>(code_);
    std::string text;
    const ErrorStack* latest = lda ? Lib().errors.Latest(lda) : nullptr;
    bool known = true;
    if (latest && latest->code == c && !latest->lines.empty()) {
        text = latest->Text();
    } else {
        known = zantir::CatalogText(c).has_value();
        text = zantir::CatalogLine(c);
    }
    if (buffer && size > 0) {
        size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return known ? 0 : code_;
}

int zan_startup(unsigned char* hda, const char* params, int, const ZanStartRoutines*) {
    std::lock_guard lock(Lib().mutex);
    Session* s = FindSession(hda, kHdaTag);
    if (s == nullptr) return err::kNotLoggedOn;
    ErrorStack result;
    if (!s->internal) {
        result = CatalogError(err::kInsufficientPrivileges);
    } else if (s->connection) {
        result = CatalogError(err::kAlreadyRunning);
    } else {
        LaunchOptions options{s->sid, s->home, s->dbFolder,
                              params ? std::string(params) : std::string()};
        result = LaunchServer(options);
    }
    if (!result.ok()) Lib().errors.Remember(s->lda, result);
    return result.code;
}

int zan_shutdown(unsigned char* hda, int mode) {
    std::lock_guard lock(Lib().mutex);
    Session* s = FindSession(hda, kHdaTag);
    if (s == nullptr) return err::kNotLoggedOn;
    ErrorStack result;
    if (!s->internal) {
        result = CatalogError(err::kInsufficientPrivileges);
    } else if (!s->connection) {
        result = CatalogError(s->idleAttached ? err::kNotAvailable : err::kEndOfChannel);
    } else if (mode != ZAN_SHUTDOWN_BEGIN && mode != ZAN_SHUTDOWN_END &&
               mode != ZAN_SHUTDOWN_ABORT) {
        result = CatalogError(err::kInvalidShutdownMode);
    } else {
        RequestMsg msg;
        msg.type = Request::Shutdown;
        msg.mode = static_cast<uint16_t>(mode);
        Connection* conn = s->connection.get();
        result = conn->Call(msg).error;
        if (result.ok() && mode != ZAN_SHUTDOWN_BEGIN) {
            // The server ends after this answer; once its end closes, its socket
            // and lock are gone and a new start may follow at once.
            conn->WaitForClose();
            s->connection.reset();
        } else if (!conn->IsOpen()) {
            s->connection.reset();
        }
    }
    if (!result.ok()) Lib().errors.Remember(s->lda, result);
    return result.code;
}

}  // extern "C"
