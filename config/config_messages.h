// The literal text the configuration code shows where the language library
// has no string for it (its numbered messages are in ui/resource_ids.h).
#pragma once

namespace config {

// Shown as a literal text for a broken type code of the definitions file.
inline constexpr const char* kTextParamDefsError = "Error in params.dat file";

}  // namespace config
