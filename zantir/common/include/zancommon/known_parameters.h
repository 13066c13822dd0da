// The instance parameters the server knows, with their definitions.
#pragma once

#include <span>
#include <string_view>

namespace zantir::common {

// One known parameter: its name, type code (1 boolean, 2 text, 3 number),
// class word and the value used when the start-up text does not set it.
struct KnownParameter {
    std::string_view name;
    int type;
    std::string_view classWord;
    std::string_view defaultValue;
};

// Returns every known parameter, in the order the definitions file lists them.
std::span<const KnownParameter> KnownParameters();
// Returns the known parameter of that name (without regard to case), or null.
const KnownParameter* FindKnownParameter(std::string_view name);

}  // namespace zantir::common
