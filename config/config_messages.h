// String numbers of the language library that the configuration code shows.
#pragma once

namespace config {

inline constexpr unsigned kMsgDefaultFileLists = 19;  // built-in default file lists were used
inline constexpr unsigned kMsgParamFileOpen = 54;     // parameter file cannot be opened (path)
inline constexpr unsigned kMsgParamValueUnclosed =
    55;                                              // list or quoted value not closed (name, path)
inline constexpr unsigned kMsgParamDefsOpen = 4007;  // definitions file cannot be opened

// Shown as a literal text for a broken type code of the definitions file.
inline constexpr const char* kTextParamDefsError = "Error in params.dat file";

}  // namespace config
