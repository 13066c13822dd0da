// Parsing a statement text into a Statement.
#pragma once

#include <string_view>

#include "sql_statement.h"
#include "zancommon/error_stack.h"

namespace zantir::server {

// Parses sql. Returns 0 and *out, or kSyntax for anything that is not one of the statements the
// server knows (never more than that: a text is never run), and for any text that holds a NUL.
ErrorStack ParseStatement(std::string_view sql, Statement* out);

}  // namespace zantir::server
