// What the server does with each request of a session: logon checks, parse,
// execute, logoff, the shut-down modes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "server_limits.h"
#include "sql_executor.h"
#include "statement_cache.h"
#include "zancommon/protocol.h"
#include "zanengine/instance.h"

namespace zantir::server {

struct ServerConfig {
    std::string sid;
    std::string home;
    std::string dbFolder;
};

// What the server loop does after sending a reply.
enum class AfterReply { Continue, EndSession, EndServer };

// Returns how long the answer to a failed logon waits after failures failed
// logons in a row (this one included): 100 ms, doubled each time, at most 5 s.
// Guessing a password then takes seconds a guess instead of milliseconds.
std::chrono::milliseconds LogonFailureDelay(uint32_t failures);

class RequestHandler {
  public:
    // limits.maxSessions: the logged-on sessions served at once (processes),
    // the last of them kept for INTERNAL.
    RequestHandler(ServerConfig config, zantir::Instance& engine, common::ParamList startParams,
                   ServerLimits limits = {});

    // Registers a new connection whose peer runs as uid.
    void OpenSession(int id, uid_t peerUid);
    // Forgets a connection; its uncommitted work is dropped, and a shut-down it
    // began and did not end is given up.
    void CloseSession(int id);
    // Returns true when connection id has logged on.
    bool IsLoggedOn(int id) const;
    // Returns the reply to msg on connection id and what to do after sending it.
    common::ReplyMsg Handle(int id, const common::RequestMsg& msg, AfterReply* after);
    // Returns how long the latest reply on connection id is to be held back:
    // after a failed logon, longer the more logons of its peer's user failed
    // in a row; zero otherwise.
    std::chrono::milliseconds ReplyHold(int id) const;
    // With on, commits are written unsynced and are durable once SyncCommits
    // returns 0: the caller holds back every answer until then.
    void SetGroupCommit(bool on) { m_executor.SetGroupCommit(on); }
    // Returns true while written commits wait for SyncCommits.
    bool CommitsUnsynced() const { return m_executor.CommitsUnsynced(); }
    // Makes the written commits durable with one sync. Returns 0, or the error
    // with the instance aborted: the answers held for them must not be sent.
    ErrorStack SyncCommits() { return m_executor.SyncCommits(); }
    // Returns the number of connections known.
    size_t SessionCount() const { return m_mapSessions.size(); }

  private:
    struct Session {
        uid_t peerUid = 0;
        std::chrono::milliseconds hold{0};  // for the latest reply
        bool loggedOn = false;
        bool shutdownOnly = false;  // logged on while a shut-down was pending
        uint32_t serial = 0;
        SessionContext context;
        StatementCache statements;
    };
    ErrorStack Logon(Session& s, const common::RequestMsg& msg);
    ErrorStack CheckInternal(const Session& s, const std::string& password) const;
    common::ReplyMsg Shutdown(int id, Session& s, uint16_t mode, AfterReply* after);
    std::vector<SessionInfo> ListSessions() const;

    // Failed logons in a row of each peer user; a logon that succeeds forgets them.
    std::map<uid_t, uint32_t> m_mapFailedLogons;
    ServerConfig m_config;
    zantir::Instance& m_engine;
    SqlExecutor m_executor;
    std::map<int, Session> m_mapSessions;
    int m_nActive = -1;       // connection whose request runs now
    uint32_t m_nNextSid = 5;  // 1 to 4 are the background processes
    uint32_t m_nNextSerial = 1;
    // Between shut-down steps 2 and 8: only INTERNAL logs on, and such a late
    // session may only shut down. Held by the session that began it.
    bool m_bShutdownPending = false;
    int m_nShutdownSession = -1;
    size_t m_nMaxSessions;
};

}  // namespace zantir::server
