// The statements the server understands, as the parser hands them on.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zancommon/statement_kind.h"
#include "zanengine/instance.h"
#include "zanengine/schema.h"

namespace zantir::server {

// A literal of a statement; nullopt text = NULL.
struct Literal {
    std::optional<std::string> text;
    bool quoted = false;
    bool operator==(const Literal&) const = default;
};

struct AlterDatabaseStmt {
    enum class Action {
        Mount,
        Open,
        OpenResetLogs,
        OpenNoResetLogs,
        OpenCheck,  // the open's checks only: nothing opened or written
        Close,
        Dismount,
        ArchiveLog,
        NoArchiveLog,
        Recover,
        RecoverUntilCancel,
        RecoverLogFile,
        RecoverCancel,
        CreateDataFile,
        BackupControlFile
    };
    std::string name;  // may be empty: the instance's db_name
    Action action = Action::Mount;
    std::string file;  // RECOVER LOGFILE, CREATE DATAFILE, BACKUP CONTROLFILE TO
    bool reuse = false;
    bool operator==(const AlterDatabaseStmt&) const = default;
};

struct AlterSystemStmt {
    enum class Action { Checkpoint, SwitchLogfile };
    Action action = Action::Checkpoint;
    bool operator==(const AlterSystemStmt&) const = default;
};

struct CreateTableStmt {
    std::string table;            // upper case
    std::vector<Column> columns;  // names upper case
};

struct InsertStmt {
    std::string table;  // upper case
    std::vector<Literal> values;
    bool operator==(const InsertStmt&) const = default;
};

struct SelectItem {
    enum class Kind { Column, ToChar, CountStar, Star };
    Kind kind = Kind::Column;
    std::string column;  // lower case
    bool operator==(const SelectItem&) const = default;
};

struct Condition {
    enum class Op { Equal, NotEqual, IsNull, IsNotNull };
    std::string column;  // lower case
    Op op = Op::Equal;
    Literal value;
    bool operator==(const Condition&) const = default;
};

struct SelectStmt {
    std::vector<SelectItem> items;
    std::string from;              // lower case, "sys." kept when written
    std::vector<Condition> where;  // all must hold
    bool operator==(const SelectStmt&) const = default;
};

struct AlterTablespaceStmt {
    std::string tablespace;  // upper case
    bool begin = true;       // BEGIN BACKUP, else END BACKUP
    bool operator==(const AlterTablespaceStmt&) const = default;
};

struct CreateControlFileStmt {
    zantir::ControlFileLayout layout;
};

struct CommitStmt {
    bool operator==(const CommitStmt&) const = default;
};
struct RollbackStmt {
    bool operator==(const RollbackStmt&) const = default;
};

struct CreateUserStmt {
    std::string user;  // upper case
    std::string password;
    bool operator==(const CreateUserStmt&) const = default;
};

using Statement = std::variant<AlterDatabaseStmt, AlterSystemStmt, CreateTableStmt, InsertStmt,
                               SelectStmt, CommitStmt, RollbackStmt, CreateUserStmt,
                               AlterTablespaceStmt, CreateControlFileStmt>;

// Statement kinds reported to the client (4: a query).
namespace kind = common::kind;

// Returns the kind of stmt.
uint16_t StatementKind(const Statement& stmt);

}  // namespace zantir::server
