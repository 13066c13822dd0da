// Cutting a statement text into words, numbers, quoted texts and symbols.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zantir::server {

enum class TokenKind { Word, Number, Text, Symbol, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string
        text;  // Word: as written; Text: the value, quotes undoubled; Symbol: "(", "!=", ...
};

// Cuts sql into tokens ending with one End token. Returns false for a text
// without its closing quote or a character no statement uses.
bool Tokenize(std::string_view sql, std::vector<Token>* out);

}  // namespace zantir::server
