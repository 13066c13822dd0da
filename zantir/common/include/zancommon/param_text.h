// Instance parameters as text: the start-up text of operation 12
// ("name=value " ...) and the init<SID>.zan parameter file.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zancommon/error_stack.h"

namespace zantir::common {

using ParamList = std::vector<std::pair<std::string, std::string>>;

// Parses a start-up text: settings "name=value" separated by blanks; a value that begins with "("
// runs to the next ")", one that begins with a double quote to the next double quote, blanks
// included. A name set twice keeps its first place and its last value. Returns 0, or
// kParameterError with the cause.
ErrorStack ParseParameterText(std::string_view text, ParamList* out);
// Returns the start-up text of params: "name=value " for each non-empty value.
std::string FormatParameterText(const ParamList& params);

// One problem found while reading a parameter file (an unclosed list).
struct ParamFileProblem {
    std::string name;
    int line = 0;
};

// Parses the content of a parameter file the way the recovery program reads
// it: "#" comments, name/value token pairs separated by blanks, "=" and tabs,
// lists "(a, b)" and double-quoted texts continued up to their closing
// character on the same line. Names and values are kept as written.
ParamList ParseParameterFile(std::string_view content, std::vector<ParamFileProblem>* problems);

// Sets name to value in list: in place when a name equal without regard to
// ASCII case is there, appended otherwise.
void SetParam(ParamList* list, std::string name, std::string value);
// Returns true when a and b are equal without regard to ASCII case.
bool EqualsNoCase(std::string_view a, std::string_view b);
// Returns s in ASCII lower case.
std::string LowerAscii(std::string_view s);
// Returns s in ASCII upper case.
std::string UpperAscii(std::string_view s);

}  // namespace zantir::common
