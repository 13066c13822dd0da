// Running parsed statements against the engine: the views, user tables,
// transactions, database and system commands, users.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "server_limits.h"
#include "sql_statement.h"
#include "zancommon/error_stack.h"
#include "zancommon/param_text.h"
#include "zancommon/protocol.h"
#include "zanengine/instance.h"

namespace zantir::server {

// One row of v$session.
struct SessionInfo {
    uint32_t sid = 0;
    uint32_t serial = 0;
    std::string user;
    bool active = false;
};

// What one session brings to a statement.
struct SessionContext {
    std::string user;  // upper case
    bool internal = false;
    uint32_t sid = 0;
    std::vector<zantir::Insert> pending;  // inserts not committed yet
    uint64_t pendingBytes = 0;            // what the pending rows take in their blocks
    uint64_t safeRows = 0;                // rows the engine said the transaction can still take
};

// What the server counts of its sessions' work, for v$sysstat.
struct CallStats {
    uint64_t calls = 0;   // requests answered after logon
    uint64_t parses = 0;  // statement texts parsed
};

class SqlExecutor {
  public:
    // startParams: the start-up settings as given; sessions: lists the sessions
    // for v$session; limits: the bounds of one query and one transaction;
    // dbFolder: where a relative file name of BACKUP CONTROLFILE is taken.
    SqlExecutor(zantir::Instance& engine, common::ParamList startParams, std::string instanceName,
                std::function<std::vector<SessionInfo>()> sessions, ServerLimits limits = {},
                std::string dbFolder = {});

    // Returns 0 and the select-list columns of stmt (none for other statements), or the error that
    // stops it before it runs (kNoSuchTable, kInvalidIdentifier, kDatabaseNotOpen).
    ErrorStack Describe(const Statement& stmt, std::vector<common::ColumnDesc>* columns) const;
    // Runs stmt for the session. Returns 0 with the columns and rows of a query in *out, or the
    // error (kTooManyColumns for a select list over 1000 columns, kQueryTooLarge for a query past
    // max_query_values or an answer past one reply; for an insert that its COMMIT could not take,
    // kTransactionTooLarge (past max_transaction_bytes or the room of one online log) or
    // kCannotExtend (data file full): the rows before it stay pending).
    ErrorStack Execute(const Statement& stmt, SessionContext& session, common::ReplyMsg* out);
    // Runs stmt as Execute does and, when it succeeds, commits the session's
    // transaction with it. Returns 0 once both are done and durable, or the
    // error of either; on an error nothing of stmt is committed or kept and
    // the rows pending before it are still pending.
    ErrorStack ExecuteAndCommit(const Statement& stmt, SessionContext& session,
                                common::ReplyMsg* out);
    // Commits the session's pending inserts. Returns 0 or the engine's error
    // (the pending inserts are dropped either way).
    ErrorStack Commit(SessionContext& session);
    // With on, commits of sessions are written and not yet synced: they are
    // durable, and may be answered, once SyncCommits has returned 0.
    void SetGroupCommit(bool on) { m_bGroupCommit = on; }
    // Makes the commits written since the last sync durable (one sync for all
    // of them). Returns 0, or the engine's error: the instance is then
    // aborted and none of those commits may be answered as done.
    ErrorStack SyncCommits();
    // Returns true while written commits wait for SyncCommits.
    bool CommitsUnsynced() const { return m_engine.HasUnsyncedCommits(); }
    // Returns the counters that v$sysstat shows, for the request handler to raise.
    CallStats& Stats() { return m_stats; }
    // Returns 0 when user/password names an account of the database; kBadLogon when not;
    // kShutdownInProgress while the database is not open.
    ErrorStack CheckUser(const std::string& user, const std::string& password) const;

  private:
    struct Relation {
        std::vector<common::ColumnDesc> columns;
        std::vector<common::WireRow> rows;
    };
    ErrorStack SourceColumns(const std::string& from, std::vector<common::ColumnDesc>* out) const;
    ErrorStack SourceRows(const std::string& from, const SessionContext* session,
                          Relation* out) const;
    ErrorStack RunSelect(const SelectStmt& stmt, const SessionContext* session,
                         Relation* out) const;
    ErrorStack RunInsert(const InsertStmt& stmt, SessionContext& session, bool commitFollows);
    ErrorStack Run(const Statement& stmt, SessionContext& session, common::ReplyMsg* out,
                   bool commitFollows);
    ErrorStack RunAlterDatabase(const AlterDatabaseStmt& stmt);
    ErrorStack CheckWork(uint64_t values) const;
    ErrorStack CheckTransactionRoom(SessionContext& session, uint64_t bytes);
    // Commits rows through the engine, synced unless group commit is on.
    ErrorStack CommitRows(const std::vector<zantir::Insert>& rows);
    ErrorStack RunCreateUser(const CreateUserStmt& stmt);
    std::vector<common::WireRow> ParameterRows() const;

    zantir::Instance& m_engine;
    common::ParamList m_arrStartParams;
    std::string m_strInstanceName;
    std::function<std::vector<SessionInfo>()> m_fnSessions;
    ServerLimits m_limits;
    std::string m_strDbFolder;
    uint64_t m_nCommits = 0;
    bool m_bGroupCommit = false;
    CallStats m_stats;
};

}  // namespace zantir::server
