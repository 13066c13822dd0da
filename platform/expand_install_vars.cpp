/*
 * Replaces names between percent signs by their InstallVariable values, pass after pass, until a
 * pass finds nothing left to replace; a value may therefore quote further variables. All work is
 * done on a copy, and the caller's buffer is written only when the whole result is known to fit.
 */
#include "platform/expand_install_vars.h"

#include <cstring>

#include "platform/install_vars.h"

namespace platform {
namespace {

enum class PassResult { kUnchanged, kSubstituted, kFailed };

// One pass over text from the left; the output replaces text.
PassResult ExpandPass(std::string& text) {
    std::string out;
    bool substituted = false;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        const size_t close = c == '%' ? text.find('%', i + 1) : std::string::npos;
        if (close == std::string::npos) {  // plain character, or a '%' without a partner
            if (out.size() + 1 > kExpandMaxText) return PassResult::kFailed;
            out.push_back(c);
            ++i;
            continue;
        }
        // In "a%X%b" i is 1 and close is 3: the name is the one character at 2, and reading goes
        // on at 4. The value itself is not searched until the next pass.
        const auto value = InstallVariable(std::string_view(text).substr(i + 1, close - i - 1));
        if (!value || out.size() + value->size() > kExpandMaxText) return PassResult::kFailed;
        out += *value;
        substituted = true;
        i = close + 1;
    }
    text = std::move(out);
    return substituted ? PassResult::kSubstituted : PassResult::kUnchanged;
}

}  // namespace

std::optional<std::string> ExpandInstallVars(std::string_view source, size_t destSize) {
    if (source.size() > kExpandMaxText) return std::nullopt;
    std::string work(source);
    for (int pass = 0;; ++pass) {
        // The pass that finds nothing counts too, so at most 31 passes may substitute.
        if (pass == kExpandMaxPasses) return std::nullopt;  // still substituting: a loop
        const PassResult r = ExpandPass(work);
        if (r == PassResult::kFailed) return std::nullopt;
        if (r == PassResult::kUnchanged) break;
    }
    // The terminator needs a place of its own in the destination.
    if (work.size() >= destSize) return std::nullopt;
    return work;
}

int ExpandInstallVars(std::string_view source, char* dest, size_t destSize) {
    if (dest == nullptr) return 1;
    const auto result = ExpandInstallVars(source, destSize);
    if (!result) return 1;
    std::memcpy(dest, result->c_str(), result->size() + 1);
    return 0;
}

}  // namespace platform
