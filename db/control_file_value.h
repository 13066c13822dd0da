// The control-file value as the instance or the parameter file gives it: the
// default that stands in for a value of exactly 50 characters, and the split
// of the value into the control files it lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace db {

// Length of a control-file value that is taken as the product's default value.
inline constexpr std::size_t kDefaultControlValueLength = 50;

// Returns value, or, when it has exactly 50 characters, the default
// control-file value of the installed database version (its installation
// variables unexpanded), chosen by the first version variable that expands.
std::string ApplyDefaultControlFileRule(std::string value);

// Returns the control files listed in value: parentheses dropped, split at
// each comma after the first character, blanks after a comma dropped and
// blanks before it kept.
std::vector<std::string> SplitControlFiles(std::string_view value);

}  // namespace db
