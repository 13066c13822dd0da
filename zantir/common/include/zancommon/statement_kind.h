// The kinds of statement a cursor reports after its parse (4: a query), and
// how a statement's kind is told from its leading words alone, without the
// parse the server makes.
#pragma once

#include <cstdint>
#include <string_view>

namespace zantir::common {

namespace kind {
inline constexpr uint16_t kUnknown = 0;
inline constexpr uint16_t kCreateTable = 1;
inline constexpr uint16_t kInsert = 2;
inline constexpr uint16_t kQuery = 4;
inline constexpr uint16_t kCreateUser = 7;
inline constexpr uint16_t kAlterDatabase = 35;
inline constexpr uint16_t kAlterTablespace = 40;
inline constexpr uint16_t kCreateControlFile = 57;
inline constexpr uint16_t kCommit = 44;
inline constexpr uint16_t kRollback = 45;
inline constexpr uint16_t kAlterSystem = 49;
}  // namespace kind

// Returns the kind that sql has when it parses, read from its first words
// (the second too after ALTER and CREATE); kUnknown when they name no
// statement. Nothing beyond those words is checked.
uint16_t StatementKindOf(std::string_view sql);

}  // namespace zantir::common
