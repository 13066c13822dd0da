/*
 * Cuts a statement text into tokens in one pass from left to right; the first character of a token
 * picks the branch that reads the rest of it. Spaces, tabs and line ends only separate tokens and
 * leave nothing in the list. Words keep the case they were written in, and numbers stay text, so
 * the reader of the tokens does the folding and conversion. A false return leaves the tokens cut
 * so far in the list, without an End token, so the list is of use only after true.
 */
#include "sql_lexer.h"

namespace zantir::server {
namespace {

// Compares with ASCII ranges, so the result does not depend on the locale; a byte above 127
// outside quotes fits no branch of Tokenize and fails the text.
bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsWordStart(c) || IsDigit(c) || c == '_' || c == '$' || c == '#'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool Tokenize(std::string_view sql, std::vector<Token>* out) {
    out->clear();
    out->reserve(16);  // a typical statement's tokens, without regrowing
    size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        if (IsSpace(c)) {
            ++i;
        } else if (IsWordStart(c)) {
            size_t start = i;
            while (i < sql.size() && IsWordChar(sql[i])) ++i;
            out->push_back({TokenKind::Word, std::string(sql.substr(start, i - start))});
        } else if (IsDigit(c) || (c == '.' && i + 1 < sql.size() && IsDigit(sql[i + 1]))) {
            size_t start = i;
            while (i < sql.size() && IsDigit(sql[i])) ++i;
            // A point may lead or trail: ".5" enters with no digits before it, and "1." is taken
            // with none after it.
            if (i < sql.size() && sql[i] == '.') {
                ++i;
                while (i < sql.size() && IsDigit(sql[i])) ++i;
            }
            if (i < sql.size() && (sql[i] == 'e' || sql[i] == 'E')) {
                // Remembers where the "e" stands. In "1e+" no digit follows, so the position goes
                // back to the "e", and the check for glued word characters below then rejects the
                // text.
                size_t save = i++;
                if (i < sql.size() && (sql[i] == '+' || sql[i] == '-')) ++i;
                if (i < sql.size() && IsDigit(sql[i])) {
                    while (i < sql.size() && IsDigit(sql[i])) ++i;
                } else {
                    i = save;
                }
            }
            // A size may end in K or M ("200K"); any other letter glued on is an error.
            if (i < sql.size() &&
                (sql[i] == 'K' || sql[i] == 'k' || sql[i] == 'M' || sql[i] == 'm') &&
                (i + 1 == sql.size() || !IsWordChar(sql[i + 1])))
                ++i;
            if (i < sql.size() && IsWordChar(sql[i])) return false;  // "12abc"
            out->push_back({TokenKind::Number, std::string(sql.substr(start, i - start))});
        } else if (c == '\'') {
            std::string value;
            ++i;
            // Up to each quote at once; two quotes stand for one.
            for (;;) {
                const size_t quote = sql.find('\'', i);
                if (quote == std::string_view::npos) return false;
                value.append(sql.substr(i, quote - i));
                i = quote + 1;
                // For 'it''s' the first turn appends "it", sees the second quote, adds one quote
                // and goes on; the next turn appends "s" and ends.
                if (i < sql.size() && sql[i] == '\'') {
                    value += '\'';
                    ++i;
                    continue;
                }
                break;
            }
            out->push_back({TokenKind::Text, std::move(value)});
        } else if (c == '!' || c == '<' || c == '>') {
            if (i + 1 < sql.size() && sql[i + 1] == '=') {
                out->push_back({TokenKind::Symbol, std::string(sql.substr(i, 2))});
                i += 2;
            } else if (c == '<' && i + 1 < sql.size() && sql[i + 1] == '>') {
                // Both spellings of "not equal" leave here as "!=", so the parser needs to test
                // for one only.
                out->push_back({TokenKind::Symbol, "!="});
                i += 2;
            } else if (c == '!') {
                return false;
            } else {
                out->push_back({TokenKind::Symbol, std::string(1, c)});
                ++i;
            }
        } else if (c == '(' || c == ')' || c == ',' || c == '=' || c == '*' || c == '.' ||
                   c == ';' || c == '-' || c == '+') {
            out->push_back({TokenKind::Symbol, std::string(1, c)});
            ++i;
        } else {
            return false;
        }
    }
    // An empty text gives this token too, so after success the list has at least one element.
    out->push_back({TokenKind::End, {}});
    return true;
}

}  // namespace zantir::server
