// Puts values into the insertion marks of a format text from the string table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Returns format with each %s or %d replaced by the next insertion (empty when
// they run out) and %% by one percent sign; any other % stays as written.
// The values are copied as they stand: they never act as format marks.
std::string FormatText(std::string_view format, const std::vector<std::string>& insertions);

}  // namespace ui
