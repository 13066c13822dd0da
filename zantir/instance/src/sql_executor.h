// Running parsed statements against the engine: the views, user tables,
// transactions, database and system commands, users.
#pragma once

#include <functional>
#include <string>
#include <vector>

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
  std::string user;                  // upper case
  bool internal = false;
  uint32_t sid = 0;
  std::vector<zantir::Insert> pending;   // inserts not committed yet
};

class SqlExecutor {
 public:
  // startParams: the start-up settings as given; sessions: lists the sessions
  // for v$session.
  SqlExecutor(zantir::Instance& engine, common::ParamList startParams, std::string instanceName,
              std::function<std::vector<SessionInfo>()> sessions);

  // Returns 0 and the select-list columns of stmt (none for other statements),
  // or the error that stops it before it runs (942, 904, 1219).
  common::ErrorStack Describe(const Statement& stmt, std::vector<common::ColumnDesc>* columns) const;
  // Runs stmt for the session. Returns 0 with the columns and rows of a query
  // in *out, or the error.
  common::ErrorStack Execute(const Statement& stmt, SessionContext& session, common::ReplyMsg* out);
  // Commits the session's pending inserts. Returns 0 or the engine's error
  // (the pending inserts are dropped either way).
  common::ErrorStack Commit(SessionContext& session);
  // Returns 0 when user/password names an account of the database; 1017 when
  // not; 1033 while the database is not open.
  common::ErrorStack CheckUser(const std::string& user, const std::string& password) const;

 private:
  struct Relation {
    std::vector<common::ColumnDesc> columns;
    std::vector<common::WireRow> rows;
  };
  common::ErrorStack SourceColumns(const std::string& from, std::vector<common::ColumnDesc>* out) const;
  common::ErrorStack SourceRows(const std::string& from, const SessionContext* session, Relation* out) const;
  common::ErrorStack RunSelect(const SelectStmt& stmt, const SessionContext* session, Relation* out) const;
  common::ErrorStack RunInsert(const InsertStmt& stmt, SessionContext& session);
  common::ErrorStack RunAlterDatabase(const AlterDatabaseStmt& stmt);
  common::ErrorStack RunCreateUser(const CreateUserStmt& stmt);
  std::vector<common::WireRow> ParameterRows() const;

  zantir::Instance& m_engine;
  common::ParamList m_arrStartParams;
  std::string m_strInstanceName;
  std::function<std::vector<SessionInfo>()> m_fnSessions;
  uint64_t m_nCommits = 0;
};

// Returns the engine's status as an error stack.
common::ErrorStack FromStatus(const zantir::Status& s);

}  // namespace zantir::server
