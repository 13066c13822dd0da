/*
 * Carries out the requests of all connections one at a time, keeping a Session for each connection
 * id. A connection is opened first, then logs on, and only then do its statements pass through its
 * statement cache to the executor. Besides the reply, Handle hands back whether the session or the
 * whole server ends after sending it. The pending shut-down is shared state: it decides who may
 * log on and what a late session may ask, and CloseSession can lift it. Nothing here locks, so
 * calls must not overlap.
 */
#include "request_handler.h"

#include <sys/stat.h>

#include <algorithm>

#include "zancommon/password_file.h"

namespace zantir::server {
namespace {
using common::ReplyMsg;
using common::Request;

}  // namespace

// The executor keeps a callback that captures this, so the handler must not move while it lives.
// m_config is declared before m_executor and is therefore already filled when its sid and dbFolder
// are read.
RequestHandler::RequestHandler(ServerConfig config, zantir::Instance& engine,
                               common::ParamList startParams, ServerLimits limits)
    : m_config(std::move(config)),
      m_engine(engine),
      m_executor(
          engine, std::move(startParams), m_config.sid, [this] { return ListSessions(); }, limits,
          m_config.dbFolder),
      m_nMaxSessions(limits.maxSessions) {}

void RequestHandler::OpenSession(int id, uid_t peerUid) {
    Session s;
    s.peerUid = peerUid;
    // Replaces whatever stood under id, so a reused descriptor number inherits no logon.
    m_mapSessions[id] = std::move(s);
}

void RequestHandler::CloseSession(int id) {
    m_mapSessions.erase(id);
    // A shut-down whose session went away is abandoned; new logons are served again.
    if (id == m_nShutdownSession) {
        m_bShutdownPending = false;
        m_nShutdownSession = -1;
    }
}

std::chrono::milliseconds LogonFailureDelay(uint32_t failures) {
    constexpr std::chrono::milliseconds kFirst(100), kLongest(5000);
    std::chrono::milliseconds delay = kFirst;
    // One failure gives 100 ms, three give 400, six give 3200; seven reach 6400, which is cut to
    // 5000. Stopping at kLongest also keeps a large count from overflowing the delay.
    for (uint32_t i = 1; i < failures && delay < kLongest; ++i) delay *= 2;
    return failures == 0 ? std::chrono::milliseconds(0) : std::min(delay, kLongest);
}

std::chrono::milliseconds RequestHandler::ReplyHold(int id) const {
    auto it = m_mapSessions.find(id);
    return it == m_mapSessions.end() ? std::chrono::milliseconds(0) : it->second.hold;
}

bool RequestHandler::IsLoggedOn(int id) const {
    auto it = m_mapSessions.find(id);
    return it != m_mapSessions.end() && it->second.loggedOn;
}

// Connections that have not logged on are left out, so the size of this list is also the count
// Logon holds against the session limit.
std::vector<SessionInfo> RequestHandler::ListSessions() const {
    std::vector<SessionInfo> out;
    for (const auto& [id, s] : m_mapSessions) {
        if (!s.loggedOn) continue;
        out.push_back({s.context.sid, s.serial, s.context.user, id == m_nActive});
    }
    return out;
}

// A password file, once there, decides alone: after a mismatch or an unreadable file, owning the
// folder does not help. Only NoFile goes on to the owner check, which does not look at the
// password.
ErrorStack RequestHandler::CheckInternal(const Session& s, const std::string& password) const {
    std::string pwfile = common::PasswordFilePath(m_config.dbFolder, m_config.sid);
    switch (common::CheckPasswordFile(pwfile, password)) {
        case common::PasswordCheck::Match:
            return {};
        case common::PasswordCheck::Mismatch:
        case common::PasswordCheck::Unreadable:
            return CatalogError(password.empty() ? err::kEmptyPassword
                                                 : err::kInsufficientPrivileges);
        case common::PasswordCheck::NoFile:
            break;
    }
    // Without a password file only the owner of the database folder is INTERNAL.
    struct stat st {};
    if (::stat(m_config.dbFolder.c_str(), &st) != 0 || st.st_uid != s.peerUid)
        return CatalogError(err::kInsufficientPrivileges);
    return {};
}

// Changes s only after every check has passed, so a refused logon leaves loggedOn as it was and
// uses up no sid or serial.
ErrorStack RequestHandler::Logon(Session& s, const common::RequestMsg& msg) {
    if (s.loggedOn) return CatalogError(err::kSyntax);
    bool internal = common::EqualsNoCase(msg.user, "internal");
    // INTERNAL still logs on during a shut-down, so that it can always be aborted.
    if (m_bShutdownPending && !internal) return CatalogError(err::kShutdownInProgress);
    // The last session is kept for INTERNAL: others cannot lock the administrator out.
    size_t sessions = ListSessions().size();
    // With a limit of 50, INTERNAL gets in while at most 49 are logged on, others while at most 48
    // are. A limit of 1 admits INTERNAL alone.
    if (sessions >= m_nMaxSessions || (!internal && sessions + 1 >= m_nMaxSessions))
        return CatalogError(err::kTooManySessions);
    ErrorStack result;
    if (internal) {
        result = CheckInternal(s, msg.password);
    } else if (msg.password.empty()) {
        result = CatalogError(err::kNullPassword);
    } else if (msg.user.empty() || msg.user.size() > 30) {
        result = CatalogError(err::kBadLogon);
    } else {
        result = m_executor.CheckUser(msg.user, msg.password);
    }
    if (!result.ok()) return result;
    s.loggedOn = true;
    s.shutdownOnly = m_bShutdownPending;
    s.serial = m_nNextSerial++;
    s.context.user = common::UpperAscii(msg.user);
    s.context.internal = internal;
    s.context.sid = m_nNextSid++;
    return {};
}

// Mode 2 only shuts out new logons and mode 8 does the closing, each as a request of its own; 64
// aborts at once and needs neither before it.
ReplyMsg RequestHandler::Shutdown(int id, Session& s, uint16_t mode, AfterReply* after) {
    ReplyMsg reply;
    if (!s.context.internal) {
        reply.error = CatalogError(err::kInsufficientPrivileges);
        return reply;
    }
    switch (mode) {
        case 2:
            // No new logons but INTERNAL from here on; the caller closes and dismounts next.
            m_bShutdownPending = true;
            // If another INTERNAL session sends mode 2 later, it takes over, and the first one's
            // leaving no longer lifts the shut-down.
            m_nShutdownSession = id;
            break;
        case 8: {
            zantir::ErrorStack st;
            // The state is asked again after Close, so one request also dismounts when Close
            // leaves the instance Mounted. A failed Close skips Dismount, and an instance in
            // neither state succeeds with nothing done.
            if (m_engine.State() == zantir::InstanceState::Open) st = m_engine.Close();
            if (st.ok() && m_engine.State() == zantir::InstanceState::Mounted)
                st = m_engine.Dismount();
            reply.error = st;
            if (st.ok()) {
                m_bShutdownPending = true;
                *after = AfterReply::EndServer;
            } else {
                // The instance goes on; the failed shut-down does not keep it closed to logons.
                m_bShutdownPending = false;
                m_nShutdownSession = -1;
            }
            break;
        }
        case 64:
            m_engine.Abort();
            *after = AfterReply::EndServer;
            break;
        default:
            reply.error = CatalogError(err::kInvalidShutdownMode);
    }
    return reply;
}

ReplyMsg RequestHandler::Handle(int id, const common::RequestMsg& msg, AfterReply* after) {
    *after = AfterReply::Continue;
    ReplyMsg reply;
    auto it = m_mapSessions.find(id);
    if (it == m_mapSessions.end()) {
        *after = AfterReply::EndSession;
        reply.error = CatalogError(err::kNotLoggedOn);
        return reply;
    }
    Session& s = it->second;
    s.hold = std::chrono::milliseconds(0);
    if (msg.type == Request::Logon) {
        reply.error = Logon(s, msg);
        if (!reply.error.ok()) {
            *after = AfterReply::EndSession;
            // Counted by the peer's uid and not by connection, so connecting again does not
            // shorten the wait.
            s.hold = LogonFailureDelay(++m_mapFailedLogons[s.peerUid]);
        } else {
            m_mapFailedLogons.erase(s.peerUid);
        }
        reply.sessionId = s.context.sid;
        return reply;
    }
    if (!s.loggedOn) {
        *after = AfterReply::EndSession;
        reply.error = CatalogError(err::kNotLoggedOn);
        return reply;
    }
    // shutdownOnly stays set for the life of the session; testing the pending flag too lets it run
    // statements once the shut-down is given up.
    if (s.shutdownOnly && m_bShutdownPending && msg.type != Request::Shutdown &&
        msg.type != Request::Logoff) {
        reply.error = CatalogError(err::kShutdownInProgress);
        return reply;
    }
    // Lets ListSessions mark this session while its request runs. The cases below break rather
    // than return, so that the reset at the end is reached.
    m_nActive = id;
    ++m_executor.Stats().calls;
    switch (msg.type) {
        case Request::Logoff:
            // Logging off commits open work, unlike a lost connection; the session ends even when
            // the commit fails.
            reply.error = m_executor.Commit(s.context);
            *after = AfterReply::EndSession;
            break;
        case Request::Parse:
        case Request::Execute:
        case Request::ExecuteCommit: {
            // A describe and the execute after it parse the text once between them.
            const Statement* stmt = nullptr;
            bool parsed = false;
            reply.error = s.statements.Parse(msg.sql, &stmt, &parsed);
            // Stands before the error check so that a parse reported as done counts even if it
            // failed.
            if (parsed) ++m_executor.Stats().parses;
            if (!reply.error.ok()) break;
            reply.kind = StatementKind(*stmt);
            if (msg.type == Request::Parse) {
                reply.error = m_executor.Describe(*stmt, &reply.columns);
            } else if (msg.type == Request::ExecuteCommit) {
                reply.error = m_executor.ExecuteAndCommit(*stmt, s.context, &reply);
            } else {
                reply.error = m_executor.Execute(*stmt, s.context, &reply);
            }
            if (!reply.error.ok()) {
                // Rows gathered before the failure must not go out beside the error.
                reply.columns.clear();
                reply.rows.clear();
            }
            break;
        }
        case Request::Shutdown:
            reply = Shutdown(id, s, msg.mode, after);
            break;
        case Request::Logon:
            break;
    }
    m_nActive = -1;
    return reply;
}

}  // namespace zantir::server
