// Feeds the server's SQL parser: the input is one statement text, cut into
// tokens and parsed; a text the parser refuses gets 900 and nothing else.
#include "sql_parser.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "sql_lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    std::vector<zantir::server::Token> tokens;
    if (zantir::server::Tokenize(sql, &tokens)) {
        FUZZ_CHECK(!tokens.empty());
        FUZZ_CHECK(tokens.back().kind == zantir::server::TokenKind::End);
    }
    zantir::server::Statement statement;
    const zantir::ErrorStack error = zantir::server::ParseStatement(sql, &statement);
    FUZZ_CHECK(error.ok() || error.code == 900);
    if (sql.find('\0') != std::string_view::npos) FUZZ_CHECK(!error.ok());
    return 0;
}
