// Comparison of parameter names and words without regard to letter case.
// Names are UTF-8; letters outside ASCII compare by their Unicode case too.
#pragma once

#include <string_view>

namespace config {

// Returns true when a and b are equal without regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace config
