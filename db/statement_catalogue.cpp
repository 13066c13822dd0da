/*
 * Holds the SQL templates and builds the statement text from them. An id selects a template, its
 * "%s" marks are counted against the arguments given, and the pieces are then copied into the
 * caller's buffer in one pass. The result is either the complete statement or an empty text with
 * an error code, never a shortened statement. Arguments are inserted as they stand, so a value
 * meant to stand between single quotes has to go through QuoteDoubled beforehand.
 */
#include "db/statement_catalogue.h"

#include <array>
#include <cstring>
#include <string>

#include "db/db_error_codes.h"

namespace db {

namespace {

// One template per line, as the catalogue reads.
// clang-format off
constexpr std::array<std::string_view, kStatementCount> kTemplates = {
    /* 0 */ "%s",
    /* 1 */ "ALTER DATABASE %s MOUNT",
    /* 2 */ "ALTER DATABASE %s OPEN %s",
    /* 3 */ "ALTER DATABASE %s CLOSE NORMAL",
    /* 4 */ "ALTER DATABASE %s DISMOUNT",
    /* 5 */ "SELECT username,to_char(sid),to_char(serial#),status FROM v$session WHERE username is not NULL and status != 'KILLED'",
    /* 6 */ "ALTER SYSTEM KILL SESSION '%s,%s'",
    /* 7 */ "SELECT username, to_char(user_id), to_char(created) from all_users",
    /* 8 */ "SELECT role, password_required from sys.dba_roles",
    /* 9 */ "CREATE USER %s IDENTIFIED BY %s DEFAULT TABLESPACE %s TEMPORARY TABLESPACE %s QUOTA UNLIMITED ON %s QUOTA UNLIMITED ON %s",
    /* 10 */ "CREATE USER %s IDENTIFIED BY %s",
    /* 11 */ "DROP USER %s CASCADE",
    /* 12 */ "ALTER USER %s IDENTIFIED BY %s",
    /* 13 */ "CREATE ROLE %s NOT IDENTIFIED",
    /* 14 */ "CREATE ROLE %s IDENTIFIED BY %s",
    /* 15 */ "ALTER ROLE %s NOT IDENTIFIED",
    /* 16 */ "ALTER ROLE %s IDENTIFIED BY %s",
    /* 17 */ "DROP ROLE %s",
    /* 18 */ "SELECT granted_role FROM sys.dba_role_privs WHERE grantee = '%s'",
    /* 19 */ "SELECT privilege FROM sys.dba_sys_privs WHERE grantee = '%s'",
    /* 20 */ "GRANT %s TO %s",
    /* 21 */ "REVOKE %s FROM %s",
    /* 22 */ "SELECT name FROM sys.system_privilege_map",
    /* 23 */ "SELECT owner, table_name FROM all_tables",
    /* 24 */ "SELECT owner, index_name, table_owner, table_name FROM all_indexes WHERE table_type='TABLE'",
    /* 25 */ "SELECT owner, synonym_name, table_owner, table_name FROM all_synonyms",
    /* 26 */ "SELECT granted_role FROM user_role_privs",
    /* 27 */ "SELECT granted_role FROM role_role_privs",
    /* 28 */ "DROP TABLE %s.%s CASCADE CONSTRAINTS",
    /* 29 */ "DROP INDEX %s.%s",
    /* 30 */ "DROP %s SYNONYM %s",
    /* 31 */ "SELECT column_name, data_type, data_length, data_precision, data_scale, nullable, data_default FROM all_tab_columns where owner = '%s' and table_name = '%s'",
    /* 32 */ "SELECT constraint_name, constraint_type, search_condition, r_owner, r_constraint_name, delete_rule FROM all_constraints WHERE owner = '%s' and table_name = '%s'",
    /* 33 */ "SELECT column_name, position, table_name FROM all_cons_columns WHERE owner = '%s' and constraint_name = '%s'",
    /* 34 */ "CREATE TABLE %s.%s %s",
    /* 35 */ "ALTER TABLE %s.%s %s",
    /* 36 */ "ALTER TABLE %s.%s DROP CONSTRAINT %s CASCADE",
    /* 37 */ "SELECT column_name, TO_CHAR(column_position) FROM all_ind_columns WHERE index_owner='%s' AND index_name='%s'",
    /* 38 */ "CREATE INDEX %s.%s ON %s (%s)",
    /* 39 */ "CREATE %s SYNONYM %s FOR %s",
    /* 40 */ "SELECT table_schema, table_name, privilege FROM all_tab_privs",
    /* 41 */ "SELECT privilege FROM all_tab_privs_made WHERE grantee='%s' AND owner='%s' AND table_name='%s'",
    /* 42 */ "GRANT %s ON %s.%s TO %s",
    /* 43 */ "REVOKE %s ON %s.%s FROM %s CASCADE CONSTRAINTS",
    /* 44 */ "SELECT owner, view_name FROM all_views",
    /* 45 */ "DROP VIEW %s.%s",
    /* 46 */ "SELECT text FROM all_views WHERE owner='%s' AND view_name='%s'",
    /* 47 */ "SELECT username,to_char(sid),to_char(serial#),status FROM v$session WHERE username is not NULL",
    /* 48 */ "ALTER DATABASE %s",
    /* 49 */ "SELECT name, value, isdefault FROM v$parameter",
    /* 50 */ "SELECT log_mode from v$database",
    /* 51 */ "SELECT file_name, tablespace_name FROM sys.dba_data_files",
    /* 52 */ "SELECT group#, member FROM v$logfile",
    /* 53 */ "ALTER TABLESPACE %s %s BACKUP",
    /* 54 */ "ALTER DATABASE %s BACKUP CONTROLFILE TO '%s' REUSE",
    /* 55 */ "CREATE CONTROLFILE REUSE DATABASE %s DATAFILE %s LOGFILE %s %s %s",
    /* 56 */ "ALTER DATABASE %s CREATE DATAFILE '%s'",
    /* 57 */ "ALTER DATABASE %s RECOVER AUTOMATIC %s",
    /* 58 */ "SELECT name FROM v$database",
    /* 59 */ "SELECT value FROM v$parameter WHERE name='control_files'",
};
// clang-format on

constexpr std::string_view kConversion = "%s";

}  // namespace

// The range test guards the array index; the empty view for an unknown id lets
// StatementArgumentCount search it like any other text and find nothing.
std::string_view StatementTemplate(int id) {
    if (id < 0 || id >= kStatementCount) return {};
    return kTemplates[static_cast<std::size_t>(id)];
}

// Derives the count from the template itself, so a changed template needs no separate number kept
// in step. Template 9, for example, yields 6.
int StatementArgumentCount(int id) {
    std::string_view text = StatementTemplate(id);
    int count = 0;
    // Each search resumes behind the last match, so a mark is counted once.
    for (std::size_t at = text.find(kConversion); at != std::string_view::npos;
         at = text.find(kConversion, at + kConversion.size()))
        ++count;
    return count;
}

// Copies template text and arguments alternately. Only the template is searched for marks, so a
// "%s" inside an argument is copied as plain text and not filled in.
int FormatStatement(int id, std::span<const std::string_view> args, std::span<char> dest) {
    // Without even one byte there is no room for the terminating zero, so nothing may be written.
    if (dest.empty()) return kDbErrStatementTooLong;
    // Emptied at once, so that the early returns below leave no older statement in the buffer.
    dest[0] = '\0';
    // The id is tested on its own because an unknown one counts 0 marks and would match an empty
    // argument list.
    if (id < 0 || id >= kStatementCount ||
        static_cast<std::size_t>(StatementArgumentCount(id)) != args.size())
        return kDbErrBadStatement;
    // A zero byte would end the text early: the statement would be sent cut short.
    for (std::string_view arg : args)
        if (arg.find('\0') != std::string_view::npos) return kDbErrBadStatement;

    std::string_view text = StatementTemplate(id);
    std::size_t length = 0;
    // One byte is set aside for the terminating zero: a buffer of 2048 takes 2047 characters.
    const std::size_t capacity = dest.size() - 1;
    auto append = [&](std::string_view piece) {
        // Since length never exceeds capacity, the subtraction cannot wrap, whereas adding the two
        // sizes could. A piece that does not fit is not copied at all.
        if (piece.size() > capacity - length) return false;
        // An empty argument may be a view without storage: nothing to copy.
        if (!piece.empty()) std::memcpy(dest.data() + length, piece.data(), piece.size());
        length += piece.size();
        return true;
    };
    // Template 20 with "r1" and "u1" appends "GRANT ", "r1", " TO " and "u1". The search cannot
    // fail here, because the number of marks was matched with the arguments above.
    for (std::string_view arg : args) {
        std::size_t at = text.find(kConversion);
        if (!append(text.substr(0, at)) || !append(arg)) {
            // Earlier pieces may already be in the buffer; the zero in front makes the text empty
            // again.
            dest[0] = '\0';
            return kDbErrStatementTooLong;
        }
        // Drops the part already copied together with its mark, so the next argument meets the
        // next mark.
        text.remove_prefix(at + kConversion.size());
    }
    // What follows the last mark, or the whole template when it takes no arguments.
    if (!append(text)) {
        dest[0] = '\0';
        return kDbErrStatementTooLong;
    }
    dest[length] = '\0';
    return kDbOk;
}

// Turns it's into it''s, which SQL reads as one quote inside a literal. The enclosing quotes are
// not added; they belong to the template.
std::string QuoteDoubled(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

}  // namespace db
