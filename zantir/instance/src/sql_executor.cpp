/*
 * Carries out parsed statements for a session, turning each into calls on the engine and filling
 * the reply. A select is resolved in stages: source columns, source rows, conditions, select list,
 * filter, projection, with limits checked between them. Inserted rows do not go to the engine at
 * once: they wait in the session's pending list, with their byte total and the count of rows the
 * engine has promised room for, until a commit hands them over together. These three must change
 * in step. Execute leaves inserted rows pending, while ExecuteAndCommit commits after the
 * statement and restores the earlier transaction when that commit fails.
 */
#include "sql_executor.h"

#include <algorithm>
#include <charconv>

#include "views.h"
#include "zancommon/file_util.h"
#include "zancommon/known_parameters.h"
#include "zancommon/password_file.h"
#include "zancommon/wire.h"

namespace zantir::server {
namespace {
using common::ColumnDesc;
using common::WireRow;
using zantir::InstanceState;

// The accounts other than INTERNAL; the "$" keeps it out of users' reach.
constexpr std::string_view kUserTable = "ZAN$USERS";

// Gives the states an order, so that "at least mounted" can be tested with a plain comparison: an
// open instance (2) meets a need for Mounted (1), a started one (0) does not.
int Rank(InstanceState s) {
    switch (s) {
        case InstanceState::Started:
            return 0;
        case InstanceState::Mounted:
            return 1;
        case InstanceState::Open:
            return 2;
    }
    // Reached only for a value outside the enumerators; it then counts as the lowest state.
    return 0;
}

std::string Num(uint64_t v) { return std::to_string(v); }

// Succeeds only when the whole text is a number: "12" and "+12" do, "12a", "12 " and the empty
// text do not.
bool AsNumber(const std::string& s, double* out) {
    const char* b = s.data();
    const char* e = s.data() + s.size();
    // std::from_chars takes a minus sign but no leading plus, so the plus is stepped over here.
    if (b < e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, *out);
    return ec == std::errc() && p == e;
}

// With numeric set, "1.0" equals "1" and "+5" equals "5". When either side does not parse, the
// texts are compared byte by byte, so case and trailing blanks count.
bool ValuesEqual(const std::string& a, const std::string& b, bool numeric) {
    double x = 0, y = 0;
    if (numeric && AsNumber(a, &x) && AsNumber(b, &y)) return x == y;
    return a == b;
}

// Returns the position of the first column of that name, ignoring case, or -1. The position also
// indexes the source's rows, whose values stand in column order.
int FindColumn(const std::vector<ColumnDesc>& cols, const std::string& lowerName) {
    for (size_t i = 0; i < cols.size(); ++i)
        if (common::EqualsNoCase(cols[i].name, lowerName)) return static_cast<int>(i);
    return -1;
}

// SourceColumns, RunInsert and the CREATE TABLE branch of Run each ask this, so a table with "$"
// in its name can be neither read, filled nor created through those statements.
bool IsUserTableName(std::string_view name) { return name.find('$') == std::string_view::npos; }

// What a row takes in its block: the row's own encoding and its length slot.
uint64_t StoredBytes(const zantir::Row& row) {
    // A row holding 'AB' and a null counts 4 + (3 + 2) + 3 = 12 bytes: a null still costs its 3
    // bytes of overhead.
    uint64_t n = 2 + 2;
    for (const auto& v : row) n += 3 + (v ? v->size() : 0);
    return n;
}

// What a value adds to the answer on the wire.
uint64_t WireBytes(const common::WireValue& v) { return 1 + (v ? 4 + v->size() : 0); }

// Room of one answer for its rows: a frame, less what the error stack and the
// column descriptions of the largest select list may take.
constexpr uint64_t kMaxAnswerBytes = common::kMaxFrameBytes - (256u << 10);

// Puts a second line under the catalog's message, with the same code, to tell the user which limit
// was met and by how much.
ErrorStack QueryTooLarge(const std::string& why) {
    ErrorStack e = CatalogError(err::kQueryTooLarge);
    e.lines.push_back(FormatZanLine(err::kQueryTooLarge, why));
    return e;
}

// An empty stack means success, so callers test ok() and go on.
ErrorStack RequireInternal(const SessionContext& s) {
    return s.internal ? ErrorStack{} : CatalogError(err::kInsufficientPrivileges);
}

// A condition of a where clause and the index of the source column it names.
using BoundCondition = std::pair<int, const Condition*>;

// Binds every condition to the source column it names into *out; kInvalidIdentifier for a
// column the source does not have.
ErrorStack BindConditions(const std::vector<Condition>& where,
                          const std::vector<ColumnDesc>& columns,
                          std::vector<BoundCondition>* out) {
    // The bound conditions point into where rather than copy it, so the statement has to outlive
    // *out. On an unknown column *out keeps the conditions bound so far.
    for (const auto& c : where) {
        int i = FindColumn(columns, c.column);
        if (i < 0) return CatalogError(err::kInvalidIdentifier);
        out->emplace_back(i, &c);
    }
    return {};
}

// Returns true when row meets every condition.
bool Matches(const WireRow& row, const std::vector<ColumnDesc>& columns,
             const std::vector<BoundCondition>& conds) {
    // The conditions are joined by AND: the first one that fails decides, and a row with no
    // conditions to meet is kept.
    for (auto [i, c] : conds) {
        const auto& v = row[static_cast<size_t>(i)];
        bool numeric = columns[static_cast<size_t>(i)].type == 2;
        bool keep = true;
        switch (c->op) {
            case Condition::Op::IsNull:
                keep = !v.has_value();
                break;
            case Condition::Op::IsNotNull:
                keep = v.has_value();
                break;
            case Condition::Op::Equal:
                // A null in the row satisfies neither = nor <>, as SQL has it; has_value() also
                // guards the dereference. The condition's own text is read unchecked, so these two
                // operators need a condition that carries a value.
                keep = v.has_value() && ValuesEqual(*v, *c->value.text, numeric);
                break;
            case Condition::Op::NotEqual:
                keep = v.has_value() && !ValuesEqual(*v, *c->value.text, numeric);
                break;
        }
        if (!keep) return false;
    }
    return true;
}

// What a select list takes from its source: for each answer column the source column (-1 for
// COUNT(*)), and whether it counts.
struct SelectList {
    // Stands parallel to the answer's columns: sources[k] feeds answer column k.
    std::vector<int> sources;
    bool counting = false;
};

// Returns the description of the answer column that item makes of its source column.
ColumnDesc AnswerColumn(const SelectItem& item, const ColumnDesc& source) {
    // TO_CHAR changes the description alone. Row values are already text, so ProjectRows copies
    // them the same way with or without it.
    ColumnDesc d = source;
    if (item.kind == SelectItem::Kind::ToChar) {
        d.name = "TO_CHAR(" + d.name + ")";
        // A column that is already of type 1 keeps its own sizes; other types get 40 for the text
        // form.
        if (d.type != 1) d.size = d.displaySize = 40;
        d.type = 1;
        d.precision = d.scale = 0;
    }
    return d;
}

// Resolves items against the source's columns into *list and the answer's columns into
// *columns. Returns kInvalidIdentifier for an unknown column, kTooManyColumns beyond what one
// answer describes, kNotSingleGroup for COUNT(*) beside columns.
ErrorStack ResolveSelectList(const std::vector<SelectItem>& items,
                             const std::vector<ColumnDesc>& source, SelectList* list,
                             std::vector<ColumnDesc>* columns) {
    // Set once an item names real columns, to catch a mix with COUNT(*) after the loop. *list is
    // not cleared here, unlike *columns, so the caller passes a fresh one.
    bool plain = false;
    columns->clear();
    for (const auto& item : items) {
        switch (item.kind) {
            case SelectItem::Kind::Star:
                plain = true;
                for (size_t i = 0; i < source.size(); ++i) {
                    list->sources.push_back(static_cast<int>(i));
                    columns->push_back(source[i]);
                }
                break;
            case SelectItem::Kind::CountStar:
                list->counting = true;
                // The -1 must not reach ProjectRows, which uses sources as an index. RunSelect
                // answers a counting list before it gets there.
                list->sources.push_back(-1);
                columns->push_back(ColumnDesc{"COUNT(*)", 2, 22, 40, 0, 0, false});
                break;
            case SelectItem::Kind::Column:
            case SelectItem::Kind::ToChar: {
                plain = true;
                int i = FindColumn(source, item.column);
                if (i < 0) return CatalogError(err::kInvalidIdentifier);
                list->sources.push_back(i);
                columns->push_back(AnswerColumn(item, source[static_cast<size_t>(i)]));
                break;
            }
        }
        // Checked after each item, so a long list such as "*, *, *" stops growing soon after it
        // passes the limit.
        if (columns->size() > common::kMaxReplyColumns) return CatalogError(err::kTooManyColumns);
    }
    // Several COUNT(*) items together are allowed. An unknown column beside COUNT(*) is reported
    // as kInvalidIdentifier, since the loop returns first.
    if (list->counting && plain) return CatalogError(err::kNotSingleGroup);
    return {};
}

// Takes the source columns of every kept row into *out, in order. Returns kQueryTooLarge, with
// *out empty, when the answer would exceed what one call returns.
ErrorStack ProjectRows(const std::vector<WireRow>& kept, const std::vector<int>& sources,
                       std::vector<WireRow>* out) {
    // Grows by the wire size of each value: a 3-byte text adds 1 + 4 + 3 = 8, a null adds 1.
    uint64_t answerBytes = 0;
    for (const auto& row : kept) {
        WireRow r;
        r.reserve(sources.size());
        for (int i : sources) {
            const auto& v = row[static_cast<size_t>(i)];
            answerBytes += WireBytes(v);
            r.push_back(v);
        }
        // Tested before the row is added, so *out never holds more than the limit allows and at
        // most one row is built in vain. A total equal to the limit still passes.
        if (answerBytes > kMaxAnswerBytes) {
            out->clear();
            return QueryTooLarge("the answer would take more than " + Num(kMaxAnswerBytes) +
                                 " bytes, the most one call returns");
        }
        out->push_back(std::move(r));
    }
    return {};
}

}  // namespace

SqlExecutor::SqlExecutor(zantir::Instance& engine, common::ParamList startParams,
                         std::string instanceName,
                         std::function<std::vector<SessionInfo>()> sessions, ServerLimits limits,
                         std::string dbFolder)
    : m_engine(engine),
      m_arrStartParams(std::move(startParams)),
      m_strInstanceName(std::move(instanceName)),
      m_fnSessions(std::move(sessions)),
      m_limits(limits),
      m_strDbFolder(std::move(dbFolder)) {}

// A value here is one cell that a query compares or returns. RunSelect calls this twice, first for
// the comparisons and then for the comparisons plus the answer's cells; a count equal to the limit
// is accepted.
ErrorStack SqlExecutor::CheckWork(uint64_t values) const {
    if (values <= m_limits.maxQueryValues) return {};
    return QueryTooLarge("the query needs " + Num(values) + " values; one query may take at most " +
                         Num(m_limits.maxQueryValues) + " (max_query_values)");
}

// Views are looked up first and described in whatever state the instance is; a table needs an open
// database, because its columns come from the engine.
ErrorStack SqlExecutor::SourceColumns(const std::string& from, std::vector<ColumnDesc>* out) const {
    if (const ViewDef* view = FindView(from)) {
        *out = view->columns;
        return {};
    }
    std::string table = common::UpperAscii(from);
    // This refusal comes before the state check, so such a name gets kNoSuchTable even while the
    // database is closed.
    if (!IsUserTableName(table) || table.find('.') != std::string::npos)
        return CatalogError(err::kNoSuchTable);
    if (m_engine.State() != InstanceState::Open) return CatalogError(err::kDatabaseNotOpen);
    std::vector<zantir::Column> cols;
    if (auto st = m_engine.TableColumns(table, &cols); !st.ok()) return st;
    out->clear();
    for (const auto& c : cols) out->push_back(DescribeColumn(c));
    return {};
}

// Lists the known parameters first, with the given value or else the default, then the given ones
// that are not known. The numbering runs on through both parts.
std::vector<WireRow> SqlExecutor::ParameterRows() const {
    std::vector<WireRow> rows;
    // When a name was given twice, the first one wins. A null pointer means it was not given,
    // which is different from given as an empty text: the latter replaces the default and shows as
    // null.
    auto given = [&](std::string_view name) -> const std::string* {
        for (const auto& [n, v] : m_arrStartParams)
            if (common::EqualsNoCase(n, name)) return &v;
        return nullptr;
    };
    uint32_t num = 0;
    for (const auto& p : common::KnownParameters()) {
        const std::string* v = given(p.name);
        std::string value = v ? *v : std::string(p.defaultValue);
        rows.push_back({Num(++num), std::string(p.name), Num(static_cast<uint64_t>(p.type)),
                        value.empty() ? common::WireValue{} : common::WireValue{value},
                        v ? "FALSE" : "TRUE"});
    }
    for (const auto& [n, v] : m_arrStartParams) {
        // Already listed by the loop above; without this it would appear twice.
        if (common::FindKnownParameter(n)) continue;
        rows.push_back({Num(++num), common::LowerAscii(n), Num(2),
                        v.empty() ? common::WireValue{} : common::WireValue{v}, "FALSE"});
    }
    return rows;
}

// Fills both columns and rows. SourceColumns runs first and so vets the name and the state before
// a table is scanned; with a null session no pending rows are added.
ErrorStack SqlExecutor::SourceRows(const std::string& from, const SessionContext* session,
                                   Relation* out) const {
    if (auto e = SourceColumns(from, &out->columns); !e.ok()) return e;
    out->rows.clear();
    const ViewDef* view = FindView(from);
    if (view == nullptr) {
        std::string table = common::UpperAscii(from);
        std::vector<zantir::Row> rows;
        if (auto st = m_engine.Scan(table, &rows); !st.ok()) return st;
        for (auto& r : rows) out->rows.push_back(std::move(r));
        if (session) {
            // A session sees its own work before it commits.
            for (const auto& ins : session->pending)
                if (ins.table == table) out->rows.push_back(ins.row);
        }
        return {};
    }
    // The state a view needs is tested here and not in SourceColumns, so a view can be described
    // before its rows can be read.
    if (Rank(m_engine.State()) < Rank(view->needs)) {
        return CatalogError(view->needs == InstanceState::Open ? err::kDatabaseNotOpen
                                                               : err::kNotMounted);
    }
    auto& rows = out->rows;
    switch (view->id) {
        case ViewId::Session: {
            static constexpr std::string_view kBackground[] = {"PMON", "DBWR", "LGWR", "SMON"};
            // The four background rows take sids 1 to 4 and have no user; the sids of user
            // sessions come as reported by m_fnSessions.
            uint32_t sid = 0;
            for (auto name : kBackground)
                rows.push_back({Num(++sid), "1", std::nullopt, "ACTIVE", "BACKGROUND",
                                "zantird (" + std::string(name) + ")"});
            for (const auto& s : m_fnSessions())
                rows.push_back({Num(s.sid), Num(s.serial), s.user, s.active ? "ACTIVE" : "INACTIVE",
                                "USER", "libzanclnt"});
            break;
        }
        case ViewId::Parameter:
            rows = ParameterRows();
            break;
        case ViewId::SysStat:
            rows.push_back({"redo size", Num(m_engine.RedoBytesWritten())});
            // Counts the successful commits made through Commit and ExecuteAndCommit. The commit
            // inside RunCreateUser goes straight to the engine and is not in this number.
            rows.push_back({"user commits", Num(m_nCommits)});
            rows.push_back({"user calls", Num(m_stats.calls)});
            rows.push_back({"parse count (hard)", Num(m_stats.parses)});
            break;
        case ViewId::Instance: {
            const char* status = m_engine.State() == InstanceState::Open      ? "OPEN"
                                 : m_engine.State() == InstanceState::Mounted ? "MOUNTED"
                                                                              : "STARTED";
            rows.push_back({m_strInstanceName, status});
            break;
        }
        case ViewId::Database: {
            auto db = m_engine.Database();
            rows.push_back({Num(db.dbId), db.name, db.logMode, Num(db.checkpointScn),
                            Num(db.currentScn), Num(db.resetLogsCount)});
            break;
        }
        case ViewId::LogFile:
            for (const auto& m : m_engine.LogMembers())
                rows.push_back(
                    {Num(m.group),
                     m.status.empty() ? common::WireValue{} : common::WireValue{m.status},
                     m.member});
            break;
        case ViewId::Log:
            for (const auto& g : m_engine.LogGroups())
                rows.push_back({Num(g.group), "1", Num(g.sequence), Num(g.bytes), Num(g.members),
                                g.archived ? "YES" : "NO", g.status, Num(g.firstScn)});
            break;
        case ViewId::DataFiles:
            for (const auto& f : m_engine.DataFiles())
                rows.push_back({f.path, Num(f.number), f.tablespace, Num(f.bytes), f.status});
            break;
        case ViewId::Tables:
            for (const std::string& table : m_engine.Tables()) rows.push_back({"SYS", table});
            break;
    }
    return {};
}

// With a null session this is a dry run: the columns, conditions and select list are resolved
// against a source without rows, so a describe fails on an unknown column just as the execution
// would.
ErrorStack SqlExecutor::RunSelect(const SelectStmt& stmt, const SessionContext* session,
                                  Relation* out) const {
    Relation src;
    if (session) {
        if (auto e = SourceRows(stmt.from, session, &src); !e.ok()) return e;
    } else if (auto e = SourceColumns(stmt.from, &src.columns); !e.ok()) {
        return e;
    }
    // The conditions first: they name source columns.
    std::vector<BoundCondition> conds;
    if (auto e = BindConditions(stmt.where, src.columns, &conds); !e.ok()) return e;
    // Then the select list, so that a query too large for an answer is refused
    // before any work is done for it.
    SelectList list;
    if (auto e = ResolveSelectList(stmt.items, src.columns, &list, &out->columns); !e.ok())
        return e;

    // Two conditions over 1000 rows make 2000 values. If 100 rows are kept and three columns
    // selected, the later check sees 2000 + 300. A query without conditions starts from 0.
    const uint64_t examined = static_cast<uint64_t>(conds.size()) * src.rows.size();
    if (auto e = CheckWork(examined); !e.ok()) return e;
    std::vector<WireRow> kept;
    // Kept rows are moved out of src.rows, which must not be read for values afterwards.
    for (auto& row : src.rows)
        if (Matches(row, src.columns, conds)) kept.push_back(std::move(row));

    out->rows.clear();
    if (list.counting) {
        // Exactly one row, even when nothing matched, with the same count under each COUNT(*)
        // column: "COUNT(*), COUNT(*)" over 7 kept rows gives 7 and 7.
        out->rows.push_back(WireRow(list.sources.size(), Num(kept.size())));
        return {};
    }
    // The kept count is known only after filtering, so this part of the work is checked
    // separately, before any value is copied.
    const uint64_t projected = static_cast<uint64_t>(list.sources.size()) * kept.size();
    if (auto e = CheckWork(examined + projected); !e.ok()) return e;
    return ProjectRows(kept, list.sources, &out->rows);
}

// Statements other than a select succeed with no columns. A select's rows are discarded; a
// COUNT(*) makes one even in the dry run.
ErrorStack SqlExecutor::Describe(const Statement& stmt, std::vector<ColumnDesc>* columns) const {
    columns->clear();
    if (const auto* select = std::get_if<SelectStmt>(&stmt)) {
        Relation r;
        if (auto e = RunSelect(*select, nullptr, &r); !e.ok()) return e;
        *columns = std::move(r.columns);
    }
    return {};
}

// Adds one row to the session's transaction without writing it. On failure the pending rows and
// their byte total are as before the call.
ErrorStack SqlExecutor::RunInsert(const InsertStmt& stmt, SessionContext& session,
                                  bool commitFollows) {
    if (!IsUserTableName(stmt.table)) return CatalogError(err::kNoSuchTable);
    if (m_engine.State() != InstanceState::Open) return CatalogError(err::kNotOpen);
    // SourceRows matches pending rows against an upper-cased table name, so a session sees this
    // row in its own selects only if stmt.table is already in upper case.
    zantir::Insert ins{stmt.table, {}};
    ins.row.reserve(stmt.values.size());
    for (const auto& v : stmt.values) ins.row.push_back(v.text);
    const uint64_t bytes = StoredBytes(ins.row);
    if (commitFollows) {
        // The commit right after checks the row and measures the transaction
        // itself, with the same codes, and takes nothing when they fail.
        if (session.pendingBytes + bytes > m_limits.maxTransactionBytes)
            return CheckTransactionRoom(session, bytes);
        session.pending.push_back(std::move(ins));
        session.pendingBytes += bytes;
        return {};
    }
    // The engine's own checks, so that what INSERT accepts COMMIT accepts too.
    if (auto st = m_engine.ValidateInsert(ins); !st.ok()) return st;
    // The row goes in before the check because the engine measures the pending list as a whole,
    // this row included; a refusal takes it out again.
    session.pending.push_back(std::move(ins));
    if (auto e = CheckTransactionRoom(session, bytes); !e.ok()) {
        session.pending.pop_back();
        return e;
    }
    // Added last, since CheckTransactionRoom adds bytes to pendingBytes itself and would otherwise
    // count the row twice.
    session.pendingBytes += bytes;
    return {};
}

// A transaction that its COMMIT could not take is refused while it grows,
// and is never held in memory beyond that; the rows before stay pending.
ErrorStack SqlExecutor::CheckTransactionRoom(SessionContext& session, uint64_t bytes) {
    // Keeps the code of the original error and adds a line saying why, and that the earlier rows
    // are untouched.
    auto refuse = [](ErrorStack e, const std::string& why) {
        e.lines.push_back(
            FormatZanLine(e.code, why + "; the rows before this one are kept, not committed"));
        return e;
    };
    if (session.pendingBytes + bytes > m_limits.maxTransactionBytes)
        return refuse(CatalogError(zantir::err::kTransactionTooLarge),
                      "the uncommitted rows would take " + Num(session.pendingBytes + bytes) +
                          " bytes, more than max_transaction_bytes (" +
                          Num(m_limits.maxTransactionBytes) + ")");
    // The engine measures the whole transaction only once the rows it last
    // promised to take are used up, so a long transaction is measured a few times.
    if (session.safeRows > 0) {
        // Uses up one promised row. If the engine last answered 50, the next 50 inserts pass here
        // without a measurement and the 51st is measured again.
        --session.safeRows;
        return {};
    }
    uint64_t more = 0;
    zantir::ErrorStack st = m_engine.MeasureTransaction(session.pending, &more);
    if (!st.ok()) return refuse(st, "its COMMIT could not take this row");
    session.safeRows = more;
    return {};
}

// With group commit on, the rows go through CommitUnsynced and SyncCommits has to follow, which
// lets several commits share one sync.
ErrorStack SqlExecutor::CommitRows(const std::vector<zantir::Insert>& rows) {
    return m_bGroupCommit ? m_engine.CommitUnsynced(rows) : m_engine.Commit(rows);
}

ErrorStack SqlExecutor::SyncCommits() { return m_engine.SyncCommits(); }

// With nothing pending this succeeds without calling the engine and is not counted as a commit.
ErrorStack SqlExecutor::Commit(SessionContext& session) {
    if (session.pending.empty()) return {};
    auto e = CommitRows(session.pending);
    // Done whatever the outcome: a commit that fails here ends the transaction and its rows are
    // gone, whereas ExecuteAndCommit keeps the earlier ones.
    session.pending.clear();
    session.pendingBytes = 0;
    // The rows the engine last promised beyond the committed ones still fit
    // a transaction: the log's room counts whole blocks whatever was
    // written, and the committed rows' blocks were counted as taken.
    if (e.ok()) {
        ++m_nCommits;
    } else {
        // After a failure the old promise is not relied on; the next insert has the engine measure
        // afresh.
        session.safeRows = 0;
    }
    return e;
}

// Maps each action to one engine call and returns the engine's answer as it is. The right to do so
// is checked by Run beforehand.
ErrorStack SqlExecutor::RunAlterDatabase(const AlterDatabaseStmt& stmt) {
    using A = AlterDatabaseStmt::Action;
    switch (stmt.action) {
        case A::Mount:
            return m_engine.Mount(stmt.name);
        case A::Open:
        case A::OpenNoResetLogs:
            return m_engine.Open(false);
        case A::OpenResetLogs:
            return m_engine.Open(true);
        case A::OpenCheck:
            return m_engine.CheckOpen();
        case A::Close:
            return m_engine.Close();
        case A::Dismount:
            return m_engine.Dismount();
        case A::ArchiveLog:
            return m_engine.SetLogMode(true);
        case A::NoArchiveLog:
            return m_engine.SetLogMode(false);
        case A::Recover:
            return m_engine.Recover({zantir::RecoverRequest::Kind::Complete, {}});
        case A::RecoverUntilCancel:
            return m_engine.Recover({zantir::RecoverRequest::Kind::UntilCancel, {}});
        case A::RecoverLogFile:
            return m_engine.Recover({zantir::RecoverRequest::Kind::LogFile, stmt.file});
        case A::RecoverCancel:
            return m_engine.Recover({zantir::RecoverRequest::Kind::Cancel, {}});
        case A::CreateDataFile:
            return m_engine.CreateDataFile(stmt.file);
        case A::BackupControlFile: {
            // A relative name is taken in the database folder, never in the server's working
            // folder.
            std::string target = stmt.file;
            // With the folder "/db", "ctl.bak" becomes "/db/ctl.bak"; an absolute path or an empty
            // name goes to the engine unchanged.
            if (!target.empty() && target.front() != '/' && !m_strDbFolder.empty())
                target = common::JoinPath(m_strDbFolder, target);
            return m_engine.BackupControlFile(target, stmt.reuse);
        }
    }
    return CatalogError(err::kSyntax);
}

// Stores the account as a row of kUserTable, which is created the first time it is needed.
ErrorStack SqlExecutor::RunCreateUser(const CreateUserStmt& stmt) {
    if (m_engine.State() != InstanceState::Open) return CatalogError(err::kNotOpen);
    // INTERNAL has no row in the table, so the duplicate check below would not find it.
    if (common::EqualsNoCase(stmt.user, "internal")) return CatalogError(err::kUserExists);
    std::vector<zantir::Column> cols;
    // Only kNoSuchTable leads to creation. Another error from this call is not returned here; the
    // scan that follows reports its own.
    if (m_engine.TableColumns(kUserTable, &cols).code == err::kNoSuchTable) {
        std::vector<zantir::Column> def = {
            {"NAME", zantir::ColumnType::Varchar2, 30, 0, 0, false},
            {"HASH", zantir::ColumnType::Varchar2, 200, 0, 0, false}};
        if (auto st = m_engine.CreateTable(kUserTable, def); !st.ok()) return st;
    }
    std::vector<zantir::Row> rows;
    if (auto st = m_engine.Scan(kUserTable, &rows); !st.ok()) return st;
    for (const auto& r : rows)
        if (!r.empty() && r[0] && *r[0] == stmt.user) return CatalogError(err::kUserExists);
    std::string hash = common::HashPassword(stmt.password);
    // An empty hash means that hashing failed; storing it would leave an account with no usable
    // password.
    if (hash.empty()) return CatalogError(err::kOsError);
    // Commits this one row by itself, apart from session.pending, so the session's own uncommitted
    // inserts are not carried along with it.
    return m_engine.Commit({zantir::Insert{std::string(kUserTable), {stmt.user, hash}}});
}

// A missing account table, an unknown user and a wrong password give the same kBadLogon, so the
// answer does not tell which it was. A database that is not open gives kShutdownInProgress.
ErrorStack SqlExecutor::CheckUser(const std::string& user, const std::string& password) const {
    if (m_engine.State() != InstanceState::Open) return CatalogError(err::kShutdownInProgress);
    std::vector<zantir::Row> rows;
    if (!m_engine.Scan(kUserTable, &rows).ok()) return CatalogError(err::kBadLogon);
    // The stored name is compared exactly, so a logon as "scott" matches the row "SCOTT".
    std::string name = common::UpperAscii(user);
    for (const auto& r : rows) {
        if (r.size() >= 2 && r[0] && r[1] && *r[0] == name)
            return common::VerifyPassword(*r[1], password) ? ErrorStack{}
                                                           : CatalogError(err::kBadLogon);
    }
    return CatalogError(err::kBadLogon);
}

ErrorStack SqlExecutor::Execute(const Statement& stmt, SessionContext& session,
                                common::ReplyMsg* out) {
    return Run(stmt, session, out, false);
}

// Commits whatever is pending once the statement succeeds, including rows from earlier statements.
// If the statement itself fails, nothing is committed and the error is returned.
ErrorStack SqlExecutor::ExecuteAndCommit(const Statement& stmt, SessionContext& session,
                                         common::ReplyMsg* out) {
    // Kept for the way back: with 3 rows pending, an insert makes 4, and a failed commit cuts the
    // list to 3 again and restores the byte total.
    const size_t rowsBefore = session.pending.size();
    const uint64_t bytesBefore = session.pendingBytes;
    if (auto e = Run(stmt, session, out, true); !e.ok()) return e;
    // Also the case after COMMIT, ROLLBACK and CREATE TABLE, which have emptied the list
    // themselves, so no second commit is made.
    if (session.pending.empty()) return {};
    auto e = CommitRows(session.pending);
    if (e.ok()) {
        ++m_nCommits;
        session.pending.clear();
        session.pendingBytes = 0;
        // The row inserted on this path was not counted against the engine's promise, so the
        // number is dropped rather than carried over.
        session.safeRows = 0;
        return {};
    }
    // Nothing reached the log: the transaction is as it was before the statement.
    session.pending.resize(std::min(rowsBefore, session.pending.size()));
    session.pendingBytes = bytesBefore;
    session.safeRows = 0;
    return e;
}

// Dispatches on the statement's type. The order matters: the branches above RequireInternal are
// open to any session, those below it to internal sessions alone, so a new statement's place
// decides who may run it.
ErrorStack SqlExecutor::Run(const Statement& stmt, SessionContext& session, common::ReplyMsg* out,
                            bool commitFollows) {
    // Set before anything can fail, so the reply names the kind of statement even beside an error.
    out->kind = StatementKind(stmt);
    if (const auto* s = std::get_if<SelectStmt>(&stmt)) {
        Relation r;
        if (auto e = RunSelect(*s, &session, &r); !e.ok()) return e;
        out->columns = std::move(r.columns);
        out->rows = std::move(r.rows);
        out->rowsProcessed = static_cast<uint32_t>(out->rows.size());
        return {};
    }
    if (const auto* s = std::get_if<InsertStmt>(&stmt)) {
        auto e = RunInsert(*s, session, commitFollows);
        if (e.ok()) out->rowsProcessed = 1;
        return e;
    }
    if (std::holds_alternative<CommitStmt>(stmt)) return Commit(session);
    if (std::holds_alternative<RollbackStmt>(stmt)) {
        session.pending.clear();
        session.pendingBytes = 0;
        session.safeRows = 0;
        return {};
    }
    if (const auto* s = std::get_if<CreateTableStmt>(&stmt)) {
        // Both name checks come before the commit below, so a CREATE TABLE refused for its name
        // leaves the pending rows uncommitted.
        if (!IsUserTableName(s->table)) return CatalogError(err::kInvalidTableName);
        if (FindView(common::LowerAscii(s->table))) return CatalogError(err::kNameInUse);
        // DDL commits the work before it, as it does everywhere.
        if (auto e = Commit(session); !e.ok()) return e;
        return m_engine.CreateTable(s->table, s->columns);
    }
    if (auto e = RequireInternal(session); !e.ok()) return e;
    if (const auto* s = std::get_if<AlterDatabaseStmt>(&stmt)) return RunAlterDatabase(*s);
    if (const auto* s = std::get_if<AlterSystemStmt>(&stmt)) {
        return s->action == AlterSystemStmt::Action::Checkpoint ? m_engine.Checkpoint()
                                                                : m_engine.SwitchLogfile();
    }
    if (const auto* s = std::get_if<CreateUserStmt>(&stmt)) return RunCreateUser(*s);
    if (const auto* s = std::get_if<AlterTablespaceStmt>(&stmt))
        return m_engine.TablespaceBackup(s->tablespace, s->begin);
    if (const auto* s = std::get_if<CreateControlFileStmt>(&stmt))
        return m_engine.CreateControlFile(s->layout);
    // A statement type that has no branch above ends here.
    return CatalogError(err::kSyntax);
}

}  // namespace zantir::server
