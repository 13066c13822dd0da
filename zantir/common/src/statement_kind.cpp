/*
 * Tells the kind of an SQL statement from its first word, or its first two for ALTER and CREATE,
 * without parsing the rest. NextWord cuts the words, Match looks them up without regard to case,
 * and whatever is not in the tables is kUnknown.
 */
#include "zancommon/statement_kind.h"

#include "zancommon/param_text.h"

namespace zantir::common {
namespace {

// The words and blanks as the server's lexer cuts them.
bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsWordChar(char c) {
    return IsWordStart(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
}
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Takes the next word off the front of text; empty when none comes next.
std::string_view NextWord(std::string_view* text) {
    size_t i = 0;
    while (i < text->size() && IsSpace((*text)[i])) ++i;
    size_t start = i;
    if (i < text->size() && IsWordStart((*text)[i]))
        while (i < text->size() && IsWordChar((*text)[i])) ++i;
    // Anything but a letter in front leaves start equal to i and the word empty, which matches no
    // lead: "(SELECT" is kUnknown, while "select*" gives the word "select".
    std::string_view word = text->substr(start, i - start);
    text->remove_prefix(i);
    return word;
}

struct Lead {
    std::string_view word;
    uint16_t kind;
};

constexpr Lead kSingle[] = {{"SELECT", kind::kQuery},
                            {"INSERT", kind::kInsert},
                            {"COMMIT", kind::kCommit},
                            {"ROLLBACK", kind::kRollback}};
constexpr Lead kAlter[] = {{"DATABASE", kind::kAlterDatabase},
                           {"SYSTEM", kind::kAlterSystem},
                           {"TABLESPACE", kind::kAlterTablespace}};
constexpr Lead kCreate[] = {{"TABLE", kind::kCreateTable},
                            {"CONTROLFILE", kind::kCreateControlFile},
                            {"USER", kind::kCreateUser}};

// N is taken from the argument, so tables of different lengths share one lookup.
template <size_t N>
uint16_t Match(const Lead (&leads)[N], std::string_view word) {
    for (const Lead& l : leads)
        if (EqualsNoCase(word, l.word)) return l.kind;
    return kind::kUnknown;
}

}  // namespace

uint16_t StatementKindOf(std::string_view sql) {
    std::string_view first = NextWord(&sql);
    // NextWord has moved sql past the first word, so this call reads the one after ALTER: "alter
    // system x" gives kAlterSystem.
    if (EqualsNoCase(first, "ALTER")) return Match(kAlter, NextWord(&sql));
    if (EqualsNoCase(first, "CREATE")) return Match(kCreate, NextWord(&sql));
    return Match(kSingle, first);
}

}  // namespace zantir::common
