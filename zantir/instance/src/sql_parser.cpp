/*
 * Turns one statement text into a Statement by recursive descent over the lexer's tokens.
 * ParseStatement at the end cuts the text and hands the tokens to a Parser, which chooses a method
 * by the leading keywords; that method fills a local statement, copies or moves it to the output
 * and calls Finish to check that nothing follows. The methods share one token list and one
 * position that only moves forward, so there is no second try once a clause has failed midway.
 * Failures of any kind come back as the same syntax error. Whether the named tables, columns or
 * files exist is not looked at here.
 */
#include "sql_parser.h"

#include <charconv>

#include "sql_lexer.h"
#include "zancommon/param_text.h"

namespace zantir::server {
namespace {

using common::EqualsNoCase;
using common::LowerAscii;
using common::UpperAscii;

// Longest identifier: table, column and user names.
constexpr size_t kMaxIdentifier = 30;

// The small matching methods (Keyword, Symbol, Identifier, Text, Size, SmallNumber) step over a
// token only when it fits and otherwise leave the position alone, which is what lets callers chain
// them as alternatives. Larger methods may return false with the position already moved, so their
// failure has to end the parse. One object parses one statement, since Value empties the tokens it
// takes.
class Parser {
  public:
    // The list must end with an End token and so must not be empty: Peek takes size() - 1 as its
    // last index.
    explicit Parser(std::vector<Token> tokens) : m_arrTokens(std::move(tokens)) {}

    bool ParseStatement(Statement* out) {
        if (Keyword("ALTER")) {
            if (Keyword("DATABASE")) return AlterDatabase(out);
            if (Keyword("SYSTEM")) return AlterSystem(out);
            if (Keyword("TABLESPACE")) return AlterTablespace(out);
            return false;
        }
        // Once CREATE is taken, an unknown second word fails at once; the tests below would look
        // at the wrong token.
        if (Keyword("CREATE")) {
            if (Keyword("TABLE")) return CreateTable(out);
            if (Keyword("CONTROLFILE")) return CreateControlFile(out);
            if (Keyword("USER")) return CreateUser(out);
            return false;
        }
        if (Keyword("INSERT")) return Insert(out);
        if (Keyword("SELECT")) return Select(out);
        if (Keyword("COMMIT")) {
            // The result is ignored on purpose: WORK is optional and changes nothing.
            Keyword("WORK");
            *out = CommitStmt{};
            return Finish();
        }
        if (Keyword("ROLLBACK")) {
            Keyword("WORK");
            *out = RollbackStmt{};
            return Finish();
        }
        return false;
    }

  private:
    const Token& Peek(size_t ahead = 0) const {
        // Looking past the end gives the End token again. No matching method accepts End, so the
        // position cannot pass it.
        size_t i = std::min(m_nPos + ahead, m_arrTokens.size() - 1);
        return m_arrTokens[i];
    }
    bool IsKeyword(const Token& t, std::string_view word) const {
        // Demands a Word token, so a quoted 'NULL' or 'FROM' is data and does not match as a
        // keyword.
        return t.kind == TokenKind::Word && EqualsNoCase(t.text, word);
    }
    bool Keyword(std::string_view word) {
        if (!IsKeyword(Peek(), word)) return false;
        ++m_nPos;
        return true;
    }
    bool Symbol(std::string_view sym) {
        if (Peek().kind != TokenKind::Symbol || Peek().text != sym) return false;
        ++m_nPos;
        return true;
    }
    bool Identifier(std::string* out) {
        // There are no reserved words: a keyword is accepted as a name wherever a name is
        // expected. A name of 31 characters is a syntax error, not cut short.
        if (Peek().kind != TokenKind::Word || Peek().text.size() > kMaxIdentifier) return false;
        *out = Peek().text;
        ++m_nPos;
        return true;
    }
    // The statement ends here, with an optional semicolon.
    bool Finish() {
        // Takes one semicolon at most, so "COMMIT;;" and a second statement after the semicolon
        // both fail.
        Symbol(";");
        return Peek().kind == TokenKind::End;
    }

    bool AlterDatabase(Statement* out) {
        static constexpr std::string_view kActions[] = {"MOUNT",    "OPEN",       "CLOSE",
                                                        "DISMOUNT", "ARCHIVELOG", "NOARCHIVELOG",
                                                        "RECOVER",  "CREATE",     "BACKUP"};
        AlterDatabaseStmt stmt;
        auto isAction = [&](const Token& t) {
            for (auto a : kActions)
                if (IsKeyword(t, a)) return true;
            return false;
        };
        // "ALTER DATABASE MOUNT" names no database; a name is a word followed by an action.
        if (!isAction(Peek()) || isAction(Peek(1))) {
            // In "ALTER DATABASE OPEN" the first word is an action and the next token is not, so
            // no name is read. In "ALTER DATABASE mount OPEN" both are actions, so "mount" is the
            // name. The name keeps its case, unlike table names.
            if (!Identifier(&stmt.name)) return false;
        }
        using A = AlterDatabaseStmt::Action;
        if (Keyword("MOUNT")) {
            stmt.action = A::Mount;
        } else if (Keyword("OPEN")) {
            // Each test takes its word when it matches, and the first match decides. With plain
            // OPEN nothing more is taken, so an unknown word after it is caught by Finish.
            stmt.action = Keyword("RESETLOGS")     ? A::OpenResetLogs
                          : Keyword("NORESETLOGS") ? A::OpenNoResetLogs
                          : Keyword("CHECK")       ? A::OpenCheck
                                                   : A::Open;
        } else if (Keyword("CLOSE")) {
            Keyword("NORMAL");
            stmt.action = A::Close;
        } else if (Keyword("DISMOUNT")) {
            stmt.action = A::Dismount;
        } else if (Keyword("ARCHIVELOG")) {
            stmt.action = A::ArchiveLog;
        } else if (Keyword("NOARCHIVELOG")) {
            stmt.action = A::NoArchiveLog;
        } else if (Keyword("RECOVER")) {
            if (!Keyword("AUTOMATIC")) return false;
            if (Keyword("LOGFILE")) {
                if (!Text(&stmt.file)) return false;
                stmt.action = A::RecoverLogFile;
            } else if (Keyword("CANCEL")) {
                stmt.action = A::RecoverCancel;
            } else if (Keyword("DATABASE")) {
                // DATABASE may be left out with the same result, but UNTIL is looked for only
                // after it.
                stmt.action = A::Recover;
                if (Keyword("UNTIL")) {
                    // The phrase is accepted only whole: UNTIL CANCEL USING BACKUP CONTROLFILE.
                    // The || stops at the first missing word.
                    if (!Keyword("CANCEL") || !Keyword("USING") || !Keyword("BACKUP") ||
                        !Keyword("CONTROLFILE"))
                        return false;
                    stmt.action = A::RecoverUntilCancel;
                }
            } else {
                stmt.action = A::Recover;
            }
        } else if (Keyword("CREATE")) {
            if (!Keyword("DATAFILE") || !Text(&stmt.file)) return false;
            stmt.action = A::CreateDataFile;
        } else if (Keyword("BACKUP")) {
            if (!Keyword("CONTROLFILE") || !Keyword("TO") || !Text(&stmt.file)) return false;
            // REUSE stands after the file name here, while CREATE CONTROLFILE expects it before
            // DATABASE.
            stmt.reuse = Keyword("REUSE");
            stmt.action = A::BackupControlFile;
        } else {
            return false;
        }
        *out = stmt;
        return Finish();
    }

    bool AlterSystem(Statement* out) {
        AlterSystemStmt stmt;
        if (Keyword("CHECKPOINT")) {
            // Takes one of the two words at most; neither is recorded, so both forms give the same
            // checkpoint action.
            Keyword("GLOBAL") || Keyword("LOCAL");
            stmt.action = AlterSystemStmt::Action::Checkpoint;
        } else if (Keyword("SWITCH")) {
            if (!Keyword("LOGFILE")) return false;
            stmt.action = AlterSystemStmt::Action::SwitchLogfile;
        } else {
            return false;
        }
        *out = stmt;
        return Finish();
    }

    bool AlterTablespace(Statement* out) {
        AlterTablespaceStmt stmt;
        if (!Identifier(&stmt.tablespace)) return false;
        // Folded to upper case so that the spelling in the statement does not matter to later
        // comparisons.
        stmt.tablespace = UpperAscii(stmt.tablespace);
        if (Keyword("BEGIN")) {
            stmt.begin = true;
        } else if (Keyword("END")) {
            stmt.begin = false;
        } else {
            return false;
        }
        if (!Keyword("BACKUP")) return false;
        *out = stmt;
        return Finish();
    }

    // A quoted text, quotes undoubled.
    bool Text(std::string* out) {
        if (Peek().kind != TokenKind::Text) return false;
        *out = Peek().text;
        ++m_nPos;
        return true;
    }

    // "('a', 'b')" or a single 'a'.
    bool FileList(std::vector<std::string>* out) {
        std::string name;
        // Without a parenthesis exactly one name is read. A comma after it is left for
        // CreateControlFile, where it starts the next GROUP.
        if (!Symbol("(")) {
            if (!Text(&name)) return false;
            out->push_back(name);
            return true;
        }
        do {
            if (!Text(&name)) return false;
            out->push_back(name);
        } while (Symbol(","));
        return Symbol(")");
    }

    // A size in bytes with an optional K or M.
    bool Size(uint64_t* out) {
        if (Peek().kind != TokenKind::Number) return false;
        std::string t = Peek().text;
        uint64_t unit = 1;
        // The lexer keeps the unit letter inside the number token, so it is split off here before
        // the digits are converted.
        char last = t.empty() ? '\0' : t.back();
        if (last == 'K' || last == 'k') unit = 1024;
        if (last == 'M' || last == 'm') unit = 1024 * 1024;
        if (unit != 1) t.pop_back();
        uint64_t v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // The whole text must be digits, so "1.5M" and "1e3" fail, as does zero. The upper bound
        // is 2^40 bytes; dividing it by the unit, rather than multiplying v first, keeps the
        // product from overflowing. "200K" gives 200 * 1024 = 204800, and "1048576M" is the
        // largest size in M.
        if (ec != std::errc() || p != t.data() + t.size() || v == 0 ||
            v > (uint64_t{1} << 40) / unit)
            return false;
        ++m_nPos;
        *out = v * unit;
        return true;
    }

    // DATABASE, DATAFILE and LOGFILE must come in this order, with at least one data file and one
    // log group; only the mode words after them may change places.
    bool CreateControlFile(Statement* out) {
        CreateControlFileStmt stmt;
        auto& layout = stmt.layout;
        layout.reuse = Keyword("REUSE");
        if (!Keyword("DATABASE") || !Identifier(&layout.dbName)) return false;
        if (!Keyword("DATAFILE")) return false;
        do {
            std::string name;
            if (!Text(&name)) return false;
            layout.dataFiles.push_back(std::move(name));
        } while (Symbol(","));
        if (!Keyword("LOGFILE")) return false;
        do {
            zantir::ControlFileLayout::Group g;
            int number = 0;
            // SmallNumber lets 0 through, so it is refused here, which leaves group numbers 1 to
            // 9999.
            if (!Keyword("GROUP") || !SmallNumber(&number, 9999) || number == 0) return false;
            g.group = static_cast<uint32_t>(number);
            if (!FileList(&g.members)) return false;
            // SIZE may be left out, and the group then keeps its default sizeBytes; once the word
            // is there, a valid size must follow.
            if (Keyword("SIZE") && !Size(&g.sizeBytes)) return false;
            layout.logGroups.push_back(std::move(g));
        } while (Symbol(","));
        // Each flag allows its pair of words once, in either order. A repeated or contradicting
        // word, as in "RESETLOGS NORESETLOGS", ends the loop and then fails in Finish.
        bool logs = false, mode = false;
        for (;;) {
            // Peeks before taking anything, so that when neither word is given the layout keeps
            // its default instead of being set to false.
            if (!logs && (IsKeyword(Peek(), "RESETLOGS") || IsKeyword(Peek(), "NORESETLOGS"))) {
                layout.resetLogs = Keyword("RESETLOGS");
                // The peek has shown which word is there; this call only steps over it.
                if (!layout.resetLogs) Keyword("NORESETLOGS");
                logs = true;
            } else if (!mode &&
                       (IsKeyword(Peek(), "ARCHIVELOG") || IsKeyword(Peek(), "NOARCHIVELOG"))) {
                layout.archiveLog = Keyword("ARCHIVELOG");
                if (!layout.archiveLog) Keyword("NOARCHIVELOG");
                mode = true;
            } else {
                break;
            }
        }
        *out = std::move(stmt);
        return Finish();
    }

    bool SmallNumber(int* out, int maxValue) {
        if (Peek().kind != TokenKind::Number) return false;
        const std::string& t = Peek().text;
        int v = 0;
        // The whole token must convert, so "10K", "1.5" and "1e2" are refused. A minus sign is a
        // token of its own and fails the Number test above.
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || p != t.data() + t.size() || v < 0 || v > maxValue) return false;
        ++m_nPos;
        *out = v;
        return true;
    }

    bool ColumnType(Column* col) {
        std::string type;
        if (!Identifier(&type)) return false;
        type = UpperAscii(type);
        if (type == "NUMBER" || type == "INTEGER") {
            col->type = zantir::ColumnType::Number;
            if (type == "INTEGER") {
                // INTEGER is a NUMBER with 38 digits and takes no length of its own; a parenthesis
                // after it fails in CreateTable.
                col->precision = 38;
                return true;
            }
            if (Symbol("(")) {
                int p = 0, s = 0;
                if (!SmallNumber(&p, 38)) return false;
                // The scale is optional: NUMBER(10) gives precision 10 and scale 0, NUMBER(10,2)
                // gives 10 and 2. Without parentheses neither field is touched, so the defaults of
                // Column remain.
                if (Symbol(",") && !SmallNumber(&s, 127)) return false;
                if (!Symbol(")")) return false;
                col->precision = static_cast<int16_t>(p);
                col->scale = static_cast<int16_t>(s);
            }
            return true;
        }
        if (type == "VARCHAR2" || type == "VARCHAR" || type == "CHAR") {
            col->type = zantir::ColumnType::Varchar2;
            // The length of a bare CHAR. CHAR and VARCHAR become the same column type as VARCHAR2,
            // so what was written cannot be told apart later.
            int n = 1;
            if (Symbol("(")) {
                if (!SmallNumber(&n, 4000) || !Symbol(")")) return false;
            } else if (type != "CHAR") {
                return false;  // VARCHAR2 needs its length
            }
            col->size = n;
            return true;
        }
        if (type == "DATE") {
            col->type = zantir::ColumnType::Date;
            return true;
        }
        if (type == "LONG") {
            col->type = zantir::ColumnType::Long;
            return true;
        }
        return false;
    }

    bool CreateTable(Statement* out) {
        CreateTableStmt stmt;
        if (!Identifier(&stmt.table) || !Symbol("(")) return false;
        stmt.table = UpperAscii(stmt.table);
        do {
            // A new Column for each turn, so that no precision, size or NOT NULL carries over from
            // the column before.
            Column col;
            if (!Identifier(&col.name) || !ColumnType(&col)) return false;
            col.name = UpperAscii(col.name);
            if (Keyword("NOT")) {
                if (!Keyword("NULL")) return false;
                col.nullable = false;
            } else {
                // An explicit NULL is accepted and changes nothing: nullable keeps its default, as
                // when the word is absent.
                Keyword("NULL");
            }
            stmt.columns.push_back(std::move(col));
        } while (Symbol(","));
        if (!Symbol(")")) return false;
        *out = std::move(stmt);
        return Finish();
    }

    // Reads one literal. NULL gives a Literal without text, which is how ConditionAt tells it from
    // a value; the second member is true for a quoted text and false for a number.
    bool Value(Literal* out) {
        if (Keyword("NULL")) {
            *out = Literal{};
            return true;
        }
        if (Peek().kind == TokenKind::Text) {
            // The tokens are the parser's own: a text (a row's value, mostly) is
            // moved out, not copied.
            *out = Literal{std::move(m_arrTokens[m_nPos].text), true};
            // The token just passed is now empty. That does no harm because the position does not
            // go back.
            ++m_nPos;
            return true;
        }
        // The lexer gives the sign as a separate symbol, so it is joined again here: "-5" and "-
        // 5" both become "-5", while a plus is dropped. The number stays text and is not
        // converted.
        std::string sign;
        if (Symbol("-")) {
            sign = "-";
        } else {
            Symbol("+");
        }
        if (Peek().kind != TokenKind::Number) return false;
        // back() is valid because a number token holds at least one digit.
        const char last = Peek().text.back();
        if (last == 'K' || last == 'k' || last == 'M' || last == 'm')
            return false;  // a size is no value
        *out = Literal{sign + Peek().text, false};
        ++m_nPos;
        return true;
    }

    bool Insert(Statement* out) {
        InsertStmt stmt;
        // The form without a column list is the only one taken, so the values are matched to
        // columns by position alone; their count is not checked here.
        if (!Keyword("INTO") || !Identifier(&stmt.table) || !Keyword("VALUES") || !Symbol("("))
            return false;
        stmt.table = UpperAscii(stmt.table);
        stmt.values.reserve(m_arrTokens.size() / 2);  // at most one value per two tokens
        do {
            Literal v;
            if (!Value(&v)) return false;
            stmt.values.push_back(std::move(v));
        } while (Symbol(","));
        if (!Symbol(")")) return false;
        *out = std::move(stmt);
        return Finish();
    }

    bool SelectItemAt(SelectItem* item) {
        if (Symbol("*")) {
            item->kind = SelectItem::Kind::Star;
            return true;
        }
        // The parenthesis decides: without it COUNT is read as an ordinary column name. Peeking at
        // both tokens first matters, as the position could not be put back.
        if (IsKeyword(Peek(), "COUNT") && Peek(1).kind == TokenKind::Symbol &&
            Peek(1).text == "(") {
            m_nPos += 2;
            if (!Symbol("*") || !Symbol(")")) return false;
            item->kind = SelectItem::Kind::CountStar;
            return true;
        }
        if (IsKeyword(Peek(), "TO_CHAR") && Peek(1).kind == TokenKind::Symbol &&
            Peek(1).text == "(") {
            m_nPos += 2;
            // TO_CHAR takes one plain column; a format or a nested expression fails at the closing
            // parenthesis.
            if (!Identifier(&item->column) || !Symbol(")")) return false;
            item->kind = SelectItem::Kind::ToChar;
            item->column = LowerAscii(item->column);
            return true;
        }
        if (!Identifier(&item->column)) return false;
        item->kind = SelectItem::Kind::Column;
        item->column = LowerAscii(item->column);
        return true;
    }

    bool ConditionAt(Condition* cond) {
        if (!Identifier(&cond->column)) return false;
        cond->column = LowerAscii(cond->column);
        if (Keyword("IS")) {
            // NOT is taken as part of the choice. NULL must follow in both cases, and without it
            // the parse ends, so the operator already set is not used.
            cond->op = Keyword("NOT") ? Condition::Op::IsNotNull : Condition::Op::IsNull;
            return Keyword("NULL");
        }
        if (Symbol("=")) {
            cond->op = Condition::Op::Equal;
        } else if (Symbol("!=")) {
            cond->op = Condition::Op::NotEqual;
        } else {
            return false;
        }
        // A comparison with NULL is refused, since its Literal has no text; IS NULL and IS NOT
        // NULL are the forms for that. The lexer also cuts "<" and ">", but no condition accepts
        // them.
        return Value(&cond->value) && cond->value.text.has_value();
    }

    bool Select(Statement* out) {
        SelectStmt stmt;
        do {
            SelectItem item;
            if (!SelectItemAt(&item)) return false;
            stmt.items.push_back(std::move(item));
        } while (Symbol(","));
        if (!Keyword("FROM") || !Identifier(&stmt.from)) return false;
        // Names in a query go to lower case, while CREATE TABLE and INSERT raise theirs to upper
        // case, so code that compares the two has to allow for it.
        stmt.from = LowerAscii(stmt.from);
        // A qualified name is joined into one string: "SYS.Users" becomes "sys.users". The limit
        // of 30 characters applies to each part, not to the joined name.
        if (Symbol(".")) {
            std::string name;
            if (!Identifier(&name)) return false;
            stmt.from += "." + LowerAscii(name);
        }
        if (Keyword("WHERE")) {
            // Conditions can be linked by AND only; an OR stays unread and makes Finish fail.
            do {
                Condition cond;
                if (!ConditionAt(&cond)) return false;
                stmt.where.push_back(std::move(cond));
            } while (Keyword("AND"));
        }
        *out = std::move(stmt);
        return Finish();
    }

    bool CreateUser(Statement* out) {
        CreateUserStmt stmt;
        if (!Identifier(&stmt.user) || !Keyword("IDENTIFIED") || !Keyword("BY")) return false;
        stmt.user = UpperAscii(stmt.user);
        // The password keeps its case, unlike the user name, and has no length limit here. One
        // that starts with a digit must be quoted, because unquoted it does not reach this test as
        // a Word.
        if (Peek().kind == TokenKind::Text || Peek().kind == TokenKind::Word) {
            stmt.password = Peek().text;
            ++m_nPos;
        } else {
            return false;
        }
        *out = std::move(stmt);
        return Finish();
    }

    std::vector<Token> m_arrTokens;
    // Index of the next unread token.
    size_t m_nPos = 0;
};

}  // namespace

uint16_t StatementKind(const Statement& stmt) {
    // std::visit needs an overload for each alternative of Statement, so a new statement type
    // without a line here does not compile.
    struct Visitor {
        uint16_t operator()(const AlterDatabaseStmt&) const { return kind::kAlterDatabase; }
        uint16_t operator()(const AlterSystemStmt&) const { return kind::kAlterSystem; }
        uint16_t operator()(const CreateTableStmt&) const { return kind::kCreateTable; }
        uint16_t operator()(const InsertStmt&) const { return kind::kInsert; }
        uint16_t operator()(const SelectStmt&) const { return kind::kQuery; }
        uint16_t operator()(const CommitStmt&) const { return kind::kCommit; }
        uint16_t operator()(const RollbackStmt&) const { return kind::kRollback; }
        uint16_t operator()(const CreateUserStmt&) const { return kind::kCreateUser; }
        uint16_t operator()(const AlterTablespaceStmt&) const { return kind::kAlterTablespace; }
        uint16_t operator()(const CreateControlFileStmt&) const { return kind::kCreateControlFile; }
    };
    return std::visit(Visitor{}, stmt);
}

// Returns an empty stack on success. *out counts only then: for "COMMIT x" it already holds a
// CommitStmt when Finish finds the extra word and the error is returned.
ErrorStack ParseStatement(std::string_view sql, Statement* out) {
    // A NUL ends the text for every C caller; a statement that holds one would
    // mean one thing here and another there, quoted or not.
    if (sql.find('\0') != std::string_view::npos) return CatalogError(err::kSyntax);
    std::vector<Token> tokens;
    if (!Tokenize(sql, &tokens)) return CatalogError(err::kSyntax);
    // The tokens are moved in, which makes them the parser's own and lets Value move long texts on
    // into the statement.
    Parser parser(std::move(tokens));
    if (!parser.ParseStatement(out)) return CatalogError(err::kSyntax);
    return {};
}

}  // namespace zantir::server
