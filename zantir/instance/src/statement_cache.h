// The statements a session parsed lately, kept by their text: a describe
// parses once for the execute that follows, and a statement sent again
// (COMMIT, the same query) is not parsed again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sql_statement.h"
#include "zancommon/error_stack.h"

namespace zantir::server {

class StatementCache {
  public:
    // Most statements kept, and the longest text kept: a session cannot make
    // the server hold more than kMaxEntries * kMaxTextBytes for it.
    static constexpr size_t kMaxEntries = 8;
    static constexpr size_t kMaxTextBytes = 4096;

    // Returns 0 and the parsed statement of sql in *out (valid until the next call), parsing it
    // when it is not kept; or the parse error (kSyntax). *parsed tells whether the text was parsed
    // now.
    ErrorStack Parse(std::string_view sql, const Statement** out, bool* parsed);
    // Returns the number of statements kept.
    size_t Size() const { return m_arrEntries.size(); }

  private:
    struct Entry {
        std::string text;
        Statement statement;
        uint64_t lastUse = 0;
    };
    // Entries stay where they were put (a statement is large to move); the
    // one used longest ago makes room.
    std::vector<Entry> m_arrEntries;
    uint64_t m_nUses = 0;
    Statement m_uncached;  // a statement too long to keep, until the next call
};

}  // namespace zantir::server
