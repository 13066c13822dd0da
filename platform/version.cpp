/*
 * Builds the version record from the kernel release that uname reports, taking three numbers in
 * turn off the front of the text.
 */
#include "platform/version.h"

#include <sys/utsname.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "platform/env.h"

namespace platform {
namespace {

// Reads the next decimal number of a release text such as "6.1.0-18-amd64";
// 0 when none stands there.
uint32_t NextNumber(std::string_view& text) {
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc()) value = 0;
    // With no digits, end is the start of the text and nothing is removed, so "-18-amd64" gives 0
    // on every further call.
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    if (!text.empty() && text.front() == '.') text.remove_prefix(1);
    return value;
}

}  // namespace

std::optional<VersionInfo> GetVersionInfo() { return CurrentEnv().GetVersionInfo(); }

std::optional<VersionInfo> PosixEnv::GetVersionInfo() {
    utsname names{};
    if (uname(&names) != 0) return std::nullopt;
    return VersionFromRelease(names.release);
}

VersionInfo VersionFromRelease(std::string_view release) {
    VersionInfo info{};
    // The calls must stay in this order, as each consumes its number: "2.6.32" gives 4, 6, 32.
    info.major = std::max<uint32_t>(NextNumber(release), 4);
    info.minor = NextNumber(release);
    info.build = NextNumber(release);
    info.platformId = kPlatformNt;
    return info;
}

}  // namespace platform
