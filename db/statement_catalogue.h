// The fixed catalogue of the 60 SQL statement templates the program may send,
// and the formatting of a template with its text arguments.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace db {

inline constexpr int kStatementCount = 60;
// Capacity of the statement text, its terminating zero included.
inline constexpr std::size_t kStatementTextSize = 2048;

// Statement ids the program runs.
enum StatementId : int {
    kStmtText = 0,
    kStmtMount = 1,
    kStmtOpen = 2,
    kStmtCloseNormal = 3,
    kStmtDismount = 4,
    kStmtTables = 23,
    kStmtSessions = 47,
    kStmtAlterDatabase = 48,
    kStmtParameters = 49,
    kStmtLogMode = 50,
    kStmtDataFiles = 51,
    kStmtLogFiles = 52,
    kStmtCreateControlFile = 55,
    kStmtCreateDataFile = 56,
    kStmtRecover = 57,
    kStmtDatabaseName = 58,
    kStmtControlFiles = 59,
};

// Returns the template of statement id, or an empty view when id is outside 0..59.
std::string_view StatementTemplate(int id);
// Returns how many "%s" the template of statement id holds (0 for an unknown id).
int StatementArgumentCount(int id);

// Formats statement id with args into dest (zero-terminated). Returns 0, or
// kDbErrBadStatement (unknown id, wrong argument count, a zero byte in an
// argument) or kDbErrStatementTooLong; on failure dest holds the empty text.
[[nodiscard]] int FormatStatement(int id, std::span<const std::string_view> args,
                                  std::span<char> dest);

// Returns text with every single quote written twice, for a value placed
// between single quotes in a statement.
std::string QuoteDoubled(std::string_view text);

}  // namespace db
