/*
 * Builds the server's limits from the start-up parameters: defaults first, then the given values
 * over them. ReadBounded refuses a bad value with a message naming the range, whereas processes is
 * read separately and never refused. The first refusal ends the reading, so *out is complete only
 * when the result is ok.
 */
#include "server_limits.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace zantir::server {
namespace {

struct Bound {
    const char* name;
    uint64_t low, high;
};

constexpr Bound kLogonTimeout{"inbound_connect_timeout", 1, 3600};
constexpr Bound kQueryValues{"max_query_values", 1000, 100000000};
constexpr Bound kTransactionBytes{"max_transaction_bytes", 65536, 1ull << 32};

// Of a name given twice the first value counts; the pointer leads into params and is good only
// while that stands unchanged.
const std::string* Find(const common::ParamList& params, std::string_view name) {
    for (const auto& [n, v] : params)
        if (common::EqualsNoCase(n, name)) return &v;
    return nullptr;
}

// Reads the value of bound's parameter into *out when it is given.
ErrorStack ReadBounded(const common::ParamList& params, const Bound& bound, uint64_t* out) {
    const std::string* text = Find(params, bound.name);
    if (text == nullptr) return {};
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    // For 60s from_chars stops at the s, short of the end, and a number beyond 64 bits sets ec;
    // both are refused.
    if (ec != std::errc() || end != text->data() + text->size() || v < bound.low ||
        v > bound.high) {
        ErrorStack e = CatalogError(err::kParameterError);
        e.lines.push_back(FormatZanLine(err::kParameterError,
                                        std::string("the value of ") + bound.name +
                                            " must be a number from " + std::to_string(bound.low) +
                                            " to " + std::to_string(bound.high)));
        return e;
    }
    *out = v;
    return {};
}

}  // namespace

ErrorStack ReadServerLimits(const common::ParamList& params, ServerLimits* out) {
    *out = ServerLimits{};
    // processes keeps its old leniency: a value out of range means the default.
    if (const std::string* p = Find(params, "processes")) {
        // Text without a number gives 0 and so keeps the default; 80x counts as 80.
        long n = std::strtol(p->c_str(), nullptr, 10);
        if (n >= 1 && n <= 10000) out->maxSessions = static_cast<size_t>(n);
    }
    uint64_t seconds = static_cast<uint64_t>(out->logonTimeoutMs / 1000);
    if (auto e = ReadBounded(params, kLogonTimeout, &seconds); !e.ok()) return e;
    // The most allowed, 3600 seconds, becomes 3600000 ms, which fits an int.
    out->logonTimeoutMs = static_cast<int>(seconds * 1000);
    if (auto e = ReadBounded(params, kQueryValues, &out->maxQueryValues); !e.ok()) return e;
    return ReadBounded(params, kTransactionBytes, &out->maxTransactionBytes);
}

}  // namespace zantir::server
