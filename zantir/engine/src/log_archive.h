// Names of archived logs.
#pragma once

#include <cstdint>
#include <string>

namespace zantir {

inline constexpr const char* kDefaultArchiveFormat = "arch%s.zan";

// Returns dest joined with format, in which %s is the sequence, %S the
// sequence in five digits, %t and %T the thread (1) and %% a percent sign.
std::string ArchivePath(const std::string& dest, const std::string& format, uint64_t sequence);

}  // namespace zantir
